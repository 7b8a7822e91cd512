// The floor for many files: the least work a search of a list cannot avoid. N threads take the
// listed files one after another, and open, read and close each, running memchr over its bytes
// for the search text's first byte, and nothing more. Prints the number of those bytes found.
//   floor_files <list> <search text> [threads]   the list: one name a line (LF or CR LF);
//   threads: the affinity mask's processors
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || !argv[2][0]) {
    std::fprintf(stderr, "usage: floor_files <list> <search text> [threads]\n");
    return 2;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (argc > 3) threads = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  if (threads == 0) threads = 1;
  std::vector<std::string> names;
  std::ifstream list(argv[1], std::ios::binary);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  const int first = static_cast<unsigned char>(argv[2][0]);
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> found{0};
  auto work = [&] {
    constexpr std::size_t kBlock = 128 << 10;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    std::uint64_t count = 0;
    for (std::size_t i; (i = next++) < names.size();) {
      const int fd = open(names[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      // A read shorter than the buffer ends a regular file.
      for (ssize_t got; (got = read(fd, buffer.get(), kBlock)) > 0;) {
        const char* p = buffer.get();
        const char* stop = p + got;
        while ((p = static_cast<const char*>(std::memchr(p, first, stop - p)))) {
          ++count;
          ++p;
        }
        if (static_cast<std::size_t>(got) < kBlock) break;
      }
      close(fd);
    }
    found += count;
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  std::printf("%llu\n", static_cast<unsigned long long>(found.load()));
  return 0;
}
