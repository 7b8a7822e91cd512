#include "platform/posix/HiveRegistry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/File.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr std::uint32_t kKeyQueryValue = 0x1;
constexpr std::uint32_t kKeySetValue = 0x2;
constexpr std::uint32_t kAllAccess = 0xF003F;
constexpr std::size_t kMaxKeyNameLength = 255;
// "%v" is no escape, so no key's directory can have this name.
constexpr const char* kValuesFile = "%values.txt";

const char* RootName(RegKey root) {
  switch (root) {
    case kClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case kCurrentUser:
      return "HKEY_CURRENT_USER";
    case kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    default:
      return nullptr;
  }
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendHex(std::string& out, unsigned value, int digits) {
  static const char* hex = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

// A name as a file name, or as the first field of a value line: "%" escapes for "%", "/",
// control characters, lone surrogates, and a leading ".", "@" or "#" (so that no name is "." or
// "..", and a value line never looks like the default value or a comment). Everything else is
// kept, in UTF-8.
std::string EncodeName(const Text& name) {
  std::string out;
  Text run;
  auto flush = [&] {
    out += ToUtf8(run);
    run.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      run += c;
      run += name[++i];
      continue;
    }
    bool lead = i == 0 && (c == u'.' || c == u'@' || c == u'#');
    if (IsSurrogate(c)) {
      flush();
      out += "%u";
      AppendHex(out, c, 4);
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == u'%' || c == u'/' || lead) {
      flush();
      out += '%';
      AppendHex(out, c, 2);
    } else {
      run += c;
    }
  }
  flush();
  return out;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The name a file name stands for; false when it is not one that EncodeName writes.
bool DecodeName(const std::string& encoded, Text& name) {
  Text t = FromUtf8(encoded);
  name.clear();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'%') {
      name += t[i];
      continue;
    }
    int digits = 2;
    std::size_t at = i + 1;
    if (at < t.size() && t[at] == u'u') digits = 4, ++at;
    if (at + digits > t.size()) return false;
    unsigned v = 0;
    for (int k = 0; k < digits; ++k) {
      int h = HexValue(t[at + k]);
      if (h < 0) return false;
      v = v * 16 + static_cast<unsigned>(h);
    }
    name += static_cast<char16_t>(v);
    i = at + digits - 1;
  }
  return EncodeName(name) == encoded;
}

bool SameName(const Text& a, const Text& b) { return a.size() == b.size() && UCase(a) == UCase(b); }

// A directory that is no symbolic link: a link inside the hive could lead out of it.
bool RealDirectory(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(dir, ec));
}

// Every directory from the hive down to dir is a real one, so that nothing written below dir
// lands outside the hive, whatever was planted since the key was opened.
bool InsideHive(const fs::path& hive, const fs::path& dir) {
  fs::path at = hive;
  for (const fs::path& part : dir.lexically_relative(hive)) {
    if (part == "." || part == "..") return false;
    at /= part;
    if (!RealDirectory(at)) return false;
  }
  return true;
}

// The child directory of dir that holds the key of that name, in any letter case.
bool FindChild(const fs::path& dir, const Text& name, fs::path& child, Text& storedName) {
  std::error_code ec;
  std::string encoded = EncodeName(name);
  fs::path exact = dir / encoded;
  if (fs::is_directory(fs::symlink_status(exact, ec))) {
    child = exact;
    storedName = name;
    return true;
  }
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A link could lead out of the hive: only real directories are keys.
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    Text candidate;
    if (!DecodeName(it->path().filename().string(), candidate)) continue;
    if (SameName(candidate, name)) {
      child = it->path();
      storedName = candidate;
      return true;
    }
  }
  return false;
}

struct Value {
  Text name;
  std::uint32_t type = 0;
  std::string data;
};

const char* TypeName(std::uint32_t type) {
  switch (type) {
    case 0:
      return "REG_NONE";
    case 1:
      return "REG_SZ";
    case 2:
      return "REG_EXPAND_SZ";
    case 3:
      return "REG_BINARY";
    case 4:
      return "REG_DWORD";
    case 5:
      return "REG_DWORD_BIG_ENDIAN";
    case 6:
      return "REG_LINK";
    case 7:
      return "REG_MULTI_SZ";
    case 11:
      return "REG_QWORD";
    default:
      return nullptr;
  }
}

bool ParseType(const std::string& s, std::uint32_t& type) {
  for (std::uint32_t t = 0; t <= 11; ++t) {
    const char* n = TypeName(t);
    if (n && s == n) {
      type = t;
      return true;
    }
  }
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  type = static_cast<std::uint32_t>(v);
  return true;
}

std::string EncodeData(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '%') {
      out += static_cast<char>(b);
    } else {
      out += '%';
      AppendHex(out, b, 2);
    }
  }
  return out;
}

bool DecodeData(const std::string& s, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      bytes += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = HexValue(static_cast<unsigned char>(s[i + 1]));
    int lo = HexValue(static_cast<unsigned char>(s[i + 2]));
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The values of a key; lines that do not read as a value are passed over. False when the values
// file is there but cannot be read as a file of the hive (a link, a FIFO, ...).
bool ReadValues(const fs::path& dir, std::vector<Value>& values) {
  values.clear();
  const fs::path file = dir / kValuesFile;
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[16384];
  for (ssize_t got; ok && (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      ok = errno == EINTR;
      continue;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  if (!ok) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    Value v;
    std::string name = line.substr(0, tab1);
    if (name != "@" && !DecodeName(name, v.name)) continue;
    if (!ParseType(line.substr(tab1 + 1, tab2 - tab1 - 1), v.type)) continue;
    if (!DecodeData(line.substr(tab2 + 1), v.data)) continue;
    values.push_back(std::move(v));
  }
  return true;
}

// Replaces the values file as a whole, so that a reader never sees half of it. The new text goes
// into a file that this call creates and no other, never through a link, and is then renamed
// over the old one (a rename replaces a link itself, never what it points to).
bool WriteValues(const fs::path& dir, const Text& keyName, const std::vector<Value>& values) {
  std::ostringstream out;
  out << "# " << ToUtf8(keyName) << "\n";
  for (const Value& v : values) {
    const char* type = TypeName(v.type);
    out << (v.name.empty() ? std::string("@") : EncodeName(v.name)) << '\t'
        << (type ? std::string(type) : std::to_string(v.type)) << '\t' << EncodeData(v.data)
        << '\n';
  }
  static std::mt19937 random(std::random_device{}());
  const fs::path file = dir / kValuesFile;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path temp = dir / ("%values." + std::to_string(getpid()) + "." +
                                 std::to_string(random() % 1000000) + ".tmp");
    std::error_code ec;
    try {
      File f = File::CreateNew(FromUtf8(temp.native()));
      try {
        f.Write(out.str());
        f.Close();
      } catch (const RuntimeError&) {
        f = File();
        fs::remove(temp, ec);
        return false;
      }
    } catch (const RuntimeError& e) {
      if (e.Number() == Err::FileAlreadyExists) continue;
      return false;
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
  }
  return false;
}

std::vector<Text> SplitKeyPath(const Text& path) {
  std::vector<Text> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == Text::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

fs::path UserHive() {
  const char* dir = std::getenv("TOLVA_REGISTRY_DIR");
  if (dir && *dir) return fs::path(dir);
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return fs::path(data) / "tolva" / "registry";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return {};
  return fs::path(home) / ".local" / "share" / "tolva" / "registry";
}

}  // namespace

HiveRegistry::HiveRegistry(fs::path directory) : directory_(std::move(directory)) {}

fs::path HiveRegistry::Directory() const { return directory_.empty() ? UserHive() : directory_; }

bool HiveRegistry::Find(RegKey handle, Key& key) {
  if (const char* root = RootName(handle)) {
    fs::path hive = Directory();
    if (hive.empty()) return false;
    key.dir = hive / root;
    key.name = FromUtf8(root);
    key.access = kAllAccess;
    return true;
  }
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  key = it->second;
  return true;
}

Long HiveRegistry::Resolve(RegKey parent, const Text& subKey, bool create, Key& key) {
  // Without a home there is no hive: nothing can be found or created in it.
  if (!Find(parent, key))
    return !RootName(parent) ? kInvalidHandle : create ? kAccessDenied : kFileNotFound;
  std::vector<Text> parts = SplitKeyPath(subKey);
  for (const Text& part : parts)
    if (part.size() > kMaxKeyNameLength) return kInvalidParameter;
  std::error_code ec;
  if (create) fs::create_directories(key.dir, ec);
  // A root's folder that is a link is no key of the hive.
  if (fs::exists(fs::symlink_status(key.dir, ec)) && !RealDirectory(key.dir)) return kAccessDenied;
  if (create && !RealDirectory(key.dir)) return kAccessDenied;
  for (const Text& part : parts) {
    fs::path child;
    Text stored;
    if (!FindChild(key.dir, part, child, stored)) {
      if (!create) return kFileNotFound;
      child = key.dir / EncodeName(part);
      stored = part;
      if (!fs::create_directory(child, ec) && !fs::is_directory(fs::symlink_status(child, ec)))
        return child.filename().string().size() > 255 ? kInvalidParameter : kAccessDenied;
      if (ec) return kAccessDenied;
    }
    key.dir = child;
    key.name += u'\\';
    key.name += stored;
  }
  return kSuccess;
}

Long HiveRegistry::Open(RegKey root, const Text& subKey, bool create, std::uint32_t access,
                        RegKey& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  Key key;
  Long r = Resolve(root, subKey, create, key);
  if (r != kSuccess) return r;
  key.access = access;
  result = next_++;
  open_[result] = key;
  return kSuccess;
}

Long HiveRegistry::CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t, std::uint32_t access,
                               RegKey& result) {
  return Open(root, subKey, true, access, result);
}

Long HiveRegistry::OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t, std::uint32_t access,
                             RegKey& result) {
  return Open(root, subKey, false, access, result);
}

Long HiveRegistry::SetValueEx(RegKey handle, const Text& valueName, std::uint32_t type,
                              const std::vector<std::uint8_t>& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  Key key;
  if (!Find(handle, key)) return kInvalidHandle;
  if (!(key.access & kKeySetValue)) return kAccessDenied;
  std::error_code ec;
  const fs::path hive = Directory();
  if (!fs::exists(fs::symlink_status(key.dir, ec)))
    fs::create_directories(key.dir, ec);  // a root's directory comes with its first value
  std::vector<Value> values;
  if (!InsideHive(hive, key.dir) || !ReadValues(key.dir, values)) return kAccessDenied;
  std::string bytes(data.begin(), data.end());
  bool found = false;
  for (Value& v : values) {
    if (SameName(v.name, valueName)) {
      v.type = type;
      v.data = bytes;
      found = true;
      break;
    }
  }
  if (!found) values.push_back({valueName, type, bytes});
  return WriteValues(key.dir, key.name, values) ? kSuccess : kAccessDenied;
}

Long HiveRegistry::SetValueExW(RegKey handle, const Text& valueName, std::uint32_t type,
                               const std::vector<std::uint8_t>& data) {
  return SetValueEx(handle, valueName, type, data);
}

Long HiveRegistry::QueryValueEx(RegKey handle, const Text& valueName, std::uint32_t& type,
                                std::vector<std::uint8_t>& data, std::uint32_t& size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Key key;
  if (!Find(handle, key)) return kInvalidHandle;
  if (!(key.access & kKeyQueryValue)) return kAccessDenied;
  std::vector<Value> values;
  if (!InsideHive(Directory(), key.dir) || !ReadValues(key.dir, values)) return kAccessDenied;
  for (const Value& v : values) {
    if (!SameName(v.name, valueName)) continue;
    std::uint32_t capacity = size;
    type = v.type;
    size = static_cast<std::uint32_t>(v.data.size());
    if (v.data.size() > capacity) return kMoreData;
    if (data.size() < v.data.size()) data.resize(v.data.size());
    std::copy(v.data.begin(), v.data.end(), data.begin());
    return kSuccess;
  }
  return kFileNotFound;
}

Long HiveRegistry::CloseKey(RegKey handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (RootName(handle)) return kSuccess;
  return open_.erase(handle) ? kSuccess : kInvalidHandle;
}

namespace {
Registry* gRegistry = nullptr;
}

Registry& TheRegistry() {
  static HiveRegistry user;
  return gRegistry ? *gRegistry : user;
}

Registry* SetRegistry(Registry* registry) { return std::exchange(gRegistry, registry); }

}  // namespace platform
