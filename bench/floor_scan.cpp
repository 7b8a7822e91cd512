// The floor for one file: the least work a search of it cannot avoid. N threads each read their
// part of the file block by block and run memchr over every block for the search text's first
// byte, and nothing more. Prints the number of those bytes found.
//   floor_scan <file> <search text> [threads]   threads: the affinity mask's processors
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || !argv[2][0]) {
    std::fprintf(stderr, "usage: floor_scan <file> <search text> [threads]\n");
    return 2;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (argc > 3) threads = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  if (threads == 0) threads = 1;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto length = static_cast<std::uint64_t>(st.st_size);
  const int first = static_cast<unsigned char>(argv[2][0]);
  constexpr std::size_t kBlock = 128 << 10;
  std::atomic<std::uint64_t> found{0};
  auto scan = [&](std::uint64_t begin, std::uint64_t end) {
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    std::uint64_t count = 0;
    for (std::uint64_t at = begin; at < end;) {
      const ssize_t got = pread(fd, buffer.get(), std::min<std::uint64_t>(kBlock, end - at),
                                static_cast<off_t>(at));
      if (got <= 0) break;
      const char* p = buffer.get();
      const char* stop = p + got;
      while ((p = static_cast<const char*>(std::memchr(p, first, stop - p)))) {
        ++count;
        ++p;
      }
      at += static_cast<std::uint64_t>(got);
    }
    found += count;
  };
  if (threads == 1) {
    scan(0, length);
  } else {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back(scan, length / threads * t,
                           t + 1 == threads ? length : length / threads * (t + 1));
    for (std::thread& w : workers) w.join();
  }
  close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(found.load()));
  return 0;
}
