#pragma once
// A small file system of its own for one test (a tmpfs of a given size mounted on a directory of
// the test's), so that a disk really fills up; only root may mount one.
#ifdef __linux__
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"

class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(std::size_t bytes) {
    if (geteuid() != 0) {
      why_ = "needs root to mount a small tmpfs";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tolva-test", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()))
      why_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    else
      mounted_ = true;
  }
  ~ScopedTmpfs() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  // Empty when mounted; else why not, for the skip message.
  const std::string& Unavailable() const { return why_; }
  const TempDir& dir() const { return dir_; }
  // The bytes that still fit.
  std::size_t Free() const {
    struct statvfs about {};
    statvfs(dir_.path().c_str(), &about);
    return static_cast<std::size_t>(about.f_bavail) * about.f_frsize;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};
#endif
