// The floor for many files: the least work a search of a list cannot avoid. N threads take the
// listed files one after another and open, read and close each, and do nothing else: not a byte
// is looked at. Prints the number of bytes read.
//   floor_files <list>... [-j threads]   a list: one name a line (LF or CR LF); threads: the
//                                        affinity mask's processors
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  std::vector<std::string> names;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "-j") && a + 1 < argc) {
      threads = static_cast<unsigned>(std::strtoul(argv[++a], nullptr, 10));
      continue;
    }
    std::ifstream list(argv[a], std::ios::binary);
    if (!list) {
      std::perror(argv[a]);
      return 1;
    }
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) names.push_back(line);
    }
  }
  if (names.empty()) {
    std::fprintf(stderr, "usage: floor_files <list>... [-j threads]\n");
    return 2;
  }
  if (threads == 0) threads = 1;
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> total{0};
  auto work = [&] {
    constexpr std::size_t kBlock = 128 << 10;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    std::uint64_t bytes = 0;
    for (std::size_t i; (i = next++) < names.size();) {
      const int fd = open(names[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      // A read shorter than the buffer ends a regular file.
      for (ssize_t got; (got = read(fd, buffer.get(), kBlock)) > 0;) {
        bytes += static_cast<std::uint64_t>(got);
        if (static_cast<std::size_t>(got) < kBlock) break;
      }
      close(fd);
    }
    total += bytes;
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  std::printf("%llu\n", static_cast<unsigned long long>(total.load()));
  return 0;
}
