// The floor for one file: the least work a search of it cannot avoid. N threads each view their
// part of the file through windows of the memory map (or, with --read, read it in blocks of
// 128 KiB) and run memchr over every window for a byte a text file does not hold (NUL), so that
// every byte is looked at and nothing else is done. Prints the number of those bytes found.
// Viewing is the cheaper on one processor; on several, the page faults of the views meet in
// the kernel and reading can be the cheaper: the benchmark takes the faster of the two.
// With --byte N the byte looked for is N (a UTF-16 file is full of NULs: 255 is the one it lacks).
//   floor_scan [--read] [--byte N] <file> [threads]   threads: the affinity mask's processors
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const bool read = argc > 1 && !std::strcmp(argv[1], "--read");
  if (read) --argc, ++argv;
  int sought = 0;
  if (argc > 2 && !std::strcmp(argv[1], "--byte")) {
    sought = static_cast<int>(std::strtol(argv[2], nullptr, 10));
    argc -= 2, argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor_scan [--read] [--byte N] <file> [threads]\n");
    return 2;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (argc > 2) threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  if (threads == 0) threads = 1;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto length = static_cast<std::uint64_t>(st.st_size);
  constexpr std::uint64_t kWindow = 4 << 20;  // a multiple of the page size
  std::atomic<std::uint64_t> found{0};
  auto scan = [&](std::uint64_t begin, std::uint64_t end) {
    std::uint64_t count = 0;
    if (read) {
      constexpr std::size_t kBlock = 128 << 10;
      std::vector<char> buffer(kBlock);
      for (std::uint64_t at = begin; at < end;) {
        const ssize_t got = pread(fd, buffer.data(), std::min<std::uint64_t>(kBlock, end - at),
                                  static_cast<off_t>(at));
        if (got <= 0) break;
        const char* p = buffer.data();
        const char* stop = p + got;
        while ((p = static_cast<const char*>(
                    std::memchr(p, sought, static_cast<std::size_t>(stop - p)))))
          ++count, ++p;
        at += static_cast<std::uint64_t>(got);
      }
      found += count;
      return;
    }
    for (std::uint64_t at = begin; at < end; at += kWindow) {
      const std::size_t size = static_cast<std::size_t>(std::min(kWindow, end - at));
      void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
      if (view == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
      }
      madvise(view, size, MADV_SEQUENTIAL | MADV_WILLNEED);
      const char* p = static_cast<const char*>(view);
      const char* stop = p + size;
      while ((
          p = static_cast<const char*>(std::memchr(p, sought, static_cast<std::size_t>(stop - p)))))
        ++count, ++p;
      munmap(view, size);
    }
    found += count;
  };
  // Parts of whole windows, so that every view begins on a page.
  const std::uint64_t windows = (length + kWindow - 1) / kWindow;
  threads =
      static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, windows)));
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t)
    workers.emplace_back(scan, std::min(length, windows * t / threads * kWindow),
                         std::min(length, windows * (t + 1) / threads * kWindow));
  scan(0, std::min(length, windows / threads * kWindow));
  for (std::thread& w : workers) w.join();
  close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(found.load()));
  return 0;
}
