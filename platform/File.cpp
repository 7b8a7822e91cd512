#include "platform/File.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace platform {
namespace {
// The test seam: a file call looks at one atomic pointer, and takes the lock only while a test
// has a fault in place.
std::mutex gFaultMutex;
std::atomic<ScopedFileFault*> gFault{nullptr};
}  // namespace

ScopedFileFault::ScopedFileFault(FileOperation op, SystemFault f, int after, int times)
    : operation_(op), fault_(f), after_(after), times_(times) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  previous_ = gFault.load(std::memory_order_relaxed);
  gFault.store(this, std::memory_order_release);
}

ScopedFileFault::~ScopedFileFault() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gFault.store(previous_, std::memory_order_release);
}

bool InjectedFault(FileOperation operation, SystemFault& fault) {
  if (!gFault.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(gFaultMutex);
  ScopedFileFault* seam = gFault.load(std::memory_order_relaxed);
  while (seam && seam->operation_ != operation) seam = seam->previous_;
  if (!seam) return false;
  if (seam->after_ > 0) {
    --seam->after_;
    return false;
  }
  if (seam->times_ == 0) return false;
  if (seam->times_ > 0) --seam->times_;
  fault = seam->fault_;
  return true;
}

File::File(const Text& name, OpenMode mode) : File(name, AccessOf(mode)) {}

File::Access File::AccessOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::Input:
      return Access::Read;
    case OpenMode::Output:
      return Access::Output;
    case OpenMode::Append:
      return Access::Append;
  }
  return Access::Read;
}

File File::CreateNew(const Text& name) { return File(name, Access::CreateNew); }

File File::OpenForUpdate(const Text& name) { return File(name, Access::Update); }

File::~File() {
  if (handle_ != kNoHandle) Release(handle_);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      kind_(other.kind_),
      length_(other.length_),
      writable_(other.writable_),
      appending_(other.appending_),
      made_(other.made_),
      holds_(std::exchange(other.holds_, 0)),
      written_(other.written_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) Release(handle_);
    handle_ = std::exchange(other.handle_, kNoHandle);
    kind_ = other.kind_;
    length_ = other.length_;
    writable_ = other.writable_;
    appending_ = other.appending_;
    made_ = other.made_;
    holds_ = std::exchange(other.holds_, 0);
    written_ = other.written_;
  }
  return *this;
}

void File::Hold() {
  if (appending_ && handle_ != kNoHandle && holds_++ == 0) Lock(true);
}

void File::Let() {
  if (appending_ && handle_ != kNoHandle && holds_ > 0 && --holds_ == 0) Lock(false);
}

FileRefusal::FileRefusal() : RuntimeError(Err::PathFileAccessError) {}

}  // namespace platform

std::unique_ptr<SystemFile> OpenSystemFile(const Text& name, OpenMode mode) {
  return std::make_unique<platform::File>(name, mode);
}

void DeleteSystemFile(const Text& name) { platform::RemoveFile(name); }

std::int64_t SystemFileLength(const Text& name) { return platform::FileLength(name); }
