#include "File.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {
std::mutex gFaultMutex;
ScopedFileFault* gFault = nullptr;
}  // namespace

ScopedFileFault::ScopedFileFault(FileOperation op, SystemFault f, int after)
    : operation_(op), fault_(f), remaining_(after) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  previous_ = gFault;
  gFault = this;
}

ScopedFileFault::~ScopedFileFault() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gFault = previous_;
}

bool InjectedFault(FileOperation operation, SystemFault& fault) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  if (!gFault || gFault->operation_ != operation) return false;
  if (gFault->remaining_ > 0) {
    --gFault->remaining_;
    return false;
  }
  fault = gFault->fault_;
  return true;
}

File::~File() {
  if (handle_ != kNoHandle) Release(handle_);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      kind_(other.kind_),
      length_(other.length_),
      writable_(other.writable_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) Release(handle_);
    handle_ = std::exchange(other.handle_, kNoHandle);
    kind_ = other.kind_;
    length_ = other.length_;
    writable_ = other.writable_;
  }
  return *this;
}

}  // namespace platform

std::unique_ptr<SystemFile> OpenSystemFile(const Text& name, OpenMode mode) {
  return std::make_unique<platform::File>(name, mode);
}

void DeleteSystemFile(const Text& name) { platform::RemoveFile(name); }

std::int64_t SystemFileLength(const Text& name) { return platform::FileLength(name); }
