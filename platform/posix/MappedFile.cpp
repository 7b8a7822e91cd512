#include "platform/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
std::uintptr_t gPageSize = 4096;
struct sigaction gPrevious;

void OnBusError(int, siginfo_t* info, void*) {
  auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= gViewBegin.load() && at < gViewEnd.load()) {
    // A page of zeros in place of the vanished one; the read is then repeated.
    void* page = reinterpret_cast<void*>(at & ~(gPageSize - 1));
    if (mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      gCut.store(true);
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

MappedFile::~MappedFile() {
  gViewBegin = 0;
  gViewEnd = 0;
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
  gViewBegin = reinterpret_cast<std::uintptr_t>(p);
  gViewEnd = reinterpret_cast<std::uintptr_t>(p) + size;
  if (view_) munmap(view_, viewLength_);
  view_ = p;
  viewLength_ = size;
  return static_cast<const std::uint8_t*>(p) + (offset - base);
}

bool MappedFile::Cut() const { return gCut.load(); }

}  // namespace platform
