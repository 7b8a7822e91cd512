#include "platform/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "common/Text.h"
#include "platform/File.h"

namespace platform {
namespace {

// The view being read, for the bus-error handler: a file cut short while it is mapped makes
// reading its vanished pages raise SIGBUS, which would end the program.
std::atomic<std::uintptr_t> gViewBegin{0};
std::atomic<std::uintptr_t> gViewEnd{0};
std::atomic<bool> gCut{false};
// The file being viewed and where in it the view begins; the first byte that failed to be read.
std::atomic<int> gViewFile{-1};
std::atomic<std::uint64_t> gViewOffset{0};
std::atomic<std::uint64_t> gFailedAt{UINT64_MAX};
std::uintptr_t gPageSize = 4096;
struct sigaction gPrevious;

void Failed(std::uint64_t at) {
  std::uint64_t before = gFailedAt.load();
  while (at < before && !gFailedAt.compare_exchange_weak(before, at)) {
  }
}

// A page of the view that cannot be read: vanished (the file is shorter now) or failed (an I/O
// error). Only calls that may be made in a signal handler.
void OnBusError(int, siginfo_t* info, void*) {
  auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= gViewBegin.load() && at < gViewEnd.load()) {
    // A page of zeros in place of the vanished one; the read is then repeated.
    void* page = reinterpret_cast<void*>(at & ~(gPageSize - 1));
    const std::uint64_t offset =
        gViewOffset.load() + (reinterpret_cast<std::uintptr_t>(page) - gViewBegin.load());
    struct stat st {};
    const bool vanished =
        fstat(gViewFile.load(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= offset;
    if (mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      if (vanished)
        gCut.store(true);
      else
        Failed(offset);
      return;
    }
  }
  // Not ours: the fault repeats under the handling that was there before.
  sigaction(SIGBUS, &gPrevious, nullptr);
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    gPageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPrevious);
  });
}

}  // namespace

// Reads the pages of a view in, without a bus error for one that cannot be read; the offset in
// the view of the first that cannot, or size when all could. Where the system cannot do it
// (MADV_POPULATE_READ, Linux 5.14), every page counts as readable and the handler stands in.
std::size_t Readable(void* view, std::size_t size) {
#ifdef __linux__
  constexpr int kPopulateRead = 22;  // MADV_POPULATE_READ
  if (madvise(view, size, kPopulateRead) == 0 || (errno != EFAULT && errno != EIO)) return size;
  auto* bytes = static_cast<std::uint8_t*>(view);
  for (std::size_t at = 0; at < size; at += gPageSize)
    if (madvise(bytes + at, std::min<std::size_t>(gPageSize, size - at), kPopulateRead) != 0)
      return at;
#else
  (void)view;
#endif
  return size;
}

MappedFile::~MappedFile() {
  gViewBegin = 0;
  gViewEnd = 0;
  gViewFile = -1;
  if (view_) munmap(view_, viewLength_);
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool MappedFile::Open(const Text& name) {
  return Adopt(open(ToUtf8(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

bool MappedFile::Open(const File& file) {
  if (!file.IsOpen()) return false;
  return Adopt(fcntl(static_cast<int>(file.NativeHandle()), F_DUPFD_CLOEXEC, 0));
}

bool MappedFile::Adopt(std::intptr_t handle) {
  const int fd = static_cast<int>(handle);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  InstallHandler();
  gCut = false;
  gFailedAt = UINT64_MAX;
  gViewFile = fd;
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = fd;
  return true;
}

const std::uint8_t* MappedFile::View(std::uint64_t offset, std::size_t length) {
  if (handle_ < 0 || length == 0) return nullptr;
  const std::uint64_t base = offset & ~static_cast<std::uint64_t>(gPageSize - 1);
  const std::size_t size = static_cast<std::size_t>(offset - base) + length;
  void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, static_cast<int>(handle_),
                 static_cast<off_t>(base));
  if (p == MAP_FAILED) return nullptr;
  madvise(p, size, MADV_SEQUENTIAL);
  gViewOffset = base;
  gViewBegin = reinterpret_cast<std::uintptr_t>(p);
  gViewEnd = reinterpret_cast<std::uintptr_t>(p) + size;
  const std::size_t readable = Readable(p, size);
  if (readable < size) {
    // Where the file is shorter by now, the rest has vanished; else it failed.
    struct stat st {};
    if (fstat(static_cast<int>(handle_), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) > base + readable)
      Failed(base + readable);
  }
  if (view_) munmap(view_, viewLength_);
  view_ = p;
  viewLength_ = size;
  return static_cast<const std::uint8_t*>(p) + (offset - base);
}

bool MappedFile::Cut() const { return gCut.load(); }

std::uint64_t MappedFile::FailedAt() const { return gFailedAt.load(); }

}  // namespace platform
