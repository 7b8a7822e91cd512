// The floor for one file: the least work a search of it cannot avoid. N threads each view their
// part of the file through windows of the memory map, as the search views a large file, and run
// memchr over every window for a byte a text file does not hold (NUL), so that every byte is
// looked at and nothing else is done. Prints the number of those bytes found.
//   floor_scan <file> [threads]   threads: the affinity mask's processors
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
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor_scan <file> [threads]\n");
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
      while ((p = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(stop - p)))))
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
