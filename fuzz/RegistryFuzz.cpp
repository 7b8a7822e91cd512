// Any sequence of registry calls with any key and value names (lone surrogates, "..", "/", NULs,
// links' names) keeps to the hive: nothing appears outside it, no link is made inside it, no
// temporary file stays, and every value reads back as it was set.
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/posix/HiveRegistry.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void CheckHive(const fs::path& top, const fs::path& hive) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(top, ec))
    if (entry.path() != hive && entry.path().filename() != "outside")
      Finding("something outside the hive: " + entry.path().string());
  if (!fs::is_empty(top / "outside", ec)) Finding("something was made through a link");
  if (!fs::exists(hive, ec)) return;
  for (auto it = fs::recursive_directory_iterator(hive, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    const std::string leaf = it->path().filename().string();
    // The only links are those planted here, all of them pointing outside.
    if (fs::is_symlink(st) && fs::read_symlink(it->path(), ec).parent_path() != top &&
        fs::read_symlink(it->path(), ec).parent_path() != top / "outside")
      Finding("a link in the hive: " + it->path().string());
    if (!fs::is_symlink(st) && fs::is_regular_file(st) && leaf != "%values.txt")
      Finding("a stray file in the hive: " + it->path().string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path top = FuzzDirectory();
  const fs::path hive = top / "hive";
  std::error_code ec;
  fs::remove_all(hive, ec);
  fs::create_directories(top / "outside", ec);
  HiveRegistry registry(hive);
  FuzzInput in(data, size);
  static const RegKey roots[] = {kClassesRoot, kCurrentUser, kLocalMachine, 0x1234};
  std::vector<RegKey> keys;
  // The value set last, through which handle and under which name: another handle may stand
  // for the same key, so only the last one is known for certain.
  std::map<std::pair<RegKey, Text>, std::vector<std::uint8_t>> written;
  for (int step = 0; step < 24; ++step) {
    const unsigned op = in.Pick(6);
    RegKey parent = keys.empty() || in.Pick(2) ? roots[in.Pick(4)] : keys[in.Pick(keys.size())];
    RegKey key = 0;
    if (op == 0 || op == 1) {
      const Text path = in.Units(12);
      Long r = op == 0 ? registry.CreateKeyEx(parent, path, 0, 0x3F, key)
                       : registry.OpenKeyEx(parent, path, 0, 0x3F, key);
      if (r == kSuccess) keys.push_back(key);
    } else if (op == 2) {
      const Text name = in.Units(6);
      const std::string bytes = in.Bytes(16);
      std::vector<std::uint8_t> value(bytes.begin(), bytes.end());
      written.clear();
      if (registry.SetValueEx(parent, name, kRegSz, value) == kSuccess)
        written[{parent, UCase(name)}] = value;
    } else if (op == 3) {
      std::uint32_t type = 0, length = 64;
      std::vector<std::uint8_t> value(64);
      const Text name = in.Units(6);
      if (registry.QueryValueEx(parent, name, type, value, length) == kSuccess) {
        auto it = written.find({parent, UCase(name)});
        if (it != written.end() &&
            (length != it->second.size() ||
             !std::equal(it->second.begin(), it->second.end(), value.begin())))
          Finding("a value reads back other than it was set");
      }
    } else if (op == 4 && !keys.empty()) {
      registry.CloseKey(keys.back());
      keys.pop_back();
    } else {
      // A link planted among the keys, pointing out of the hive.
      fs::path dir = hive;
      for (const auto& e : fs::recursive_directory_iterator(hive, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec) && in.Pick(3) == 0) dir = e.path();
      fs::create_directory_symlink(top / "outside", dir / "trap", ec);
      fs::create_symlink(top / "outside" / "planted", dir / "%values.txt", ec);
    }
    if (op == 5) written.clear();
    CheckHive(top, hive);
  }
  for (RegKey k : keys) registry.CloseKey(k);
  return 0;
}
