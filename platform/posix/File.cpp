#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "RuntimeError.h"
#include "Text.h"

namespace platform {
namespace {

int ErrnoOf(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull:
      return ENOSPC;
    case SystemFault::TooManyFiles:
      return EMFILE;
    case SystemFault::AccessDenied:
      return EACCES;
    case SystemFault::DeviceError:
      return EIO;
  }
  return EIO;
}

// Sets errno to the injected fault's error and answers true when the seam makes this call fail.
bool Injected(FileOperation operation) {
  SystemFault fault;
  if (!InjectedFault(operation, fault)) return false;
  errno = ErrnoOf(fault);
  return true;
}

// Names are converted with the program's own conversion, which takes any code units.
std::string NativeName(const Text& name, Long ifEmpty) {
  if (name.empty()) Raise(ifEmpty);
  if (name.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
  return ToUtf8(name);
}

struct Split {
  std::string directory;  // "." for a bare leaf
  std::string leaf;
};

Split SplitName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool ParentMissing(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

Long OpenErrorNumber(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      return ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound;
    case ENOTDIR:
      return Err::PathNotFound;
    case EMFILE:
    case ENFILE:
      return Err::TooManyFiles;
    case ENOSPC:
      return Err::DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return Err::BadFileNameOrNumber;
    default:
      return Err::PathFileAccessError;  // EACCES, EPERM, EISDIR, EROFS, ELOOP, ENXIO...
  }
}

Long WriteErrorNumber(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return Err::DiskFull;
#endif
  return err == ENOSPC ? Err::DiskFull : Err::DeviceIOError;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

#ifdef O_PATH
constexpr int kDirectoryOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr mode_t kNoWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Opens for writing the way the kernel's protected_symlinks would, whatever that setting is: the
// directory is held open while its entry is looked at, so the entry looked at is the one opened.
int OpenForWriting(const std::string& path, int flags) {
  const Split split = SplitName(path);
  // A name that ends in a directory opens as one, and is refused as one.
  if (split.leaf.empty() || split.leaf == "." || split.leaf == "..")
    return open(path.c_str(), flags, 0666);
  Descriptor dir(open(split.directory.c_str(), kDirectoryOnly));
  if (dir.get() < 0) {
    const int err = errno;
    errno = err == ENOENT ? ENOTDIR : err;
    return -1;
  }
  struct stat entry {};
  if (fstatat(dir.get(), split.leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(entry.st_mode)) {
    struct stat about {};
    if (fstat(dir.get(), &about) != 0) return -1;
    const bool shared = (about.st_mode & S_ISVTX) && (about.st_mode & S_IWOTH);
    if (shared && entry.st_uid != geteuid() && entry.st_uid != about.st_uid) {
      errno = EACCES;
      return -1;
    }
    // In a sticky directory only the link's owner can replace it: it stays the link judged.
    return openat(dir.get(), split.leaf.c_str(), flags, 0666);
  }
  // No link when looked at, so none is followed should one be planted meanwhile (ELOOP).
  return openat(dir.get(), split.leaf.c_str(), flags | O_NOFOLLOW, 0666);
}

}  // namespace

File::File(const Text& name, Access access) {
  const std::string path = NativeName(name, Err::PathFileAccessError);
  if (Injected(FileOperation::Open)) Raise(OpenErrorNumber(errno, path));
  const int common = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = -1;
  switch (access) {
    case Access::Read:
      fd = open(path.c_str(), O_RDONLY | common);
      break;
    case Access::Output:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | common);
      break;
    case Access::Append:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_APPEND | common);
      break;
    case Access::CreateNew:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_EXCL | common);
      break;
    case Access::Update:
      fd = OpenForWriting(path, O_WRONLY | common);
      break;
  }
  if (fd < 0) Raise(OpenErrorNumber(errno, path));
  Descriptor held(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) Raise(Err::PathFileAccessError);
  kind_ = S_ISREG(st.st_mode)   ? FileKind::Regular
          : S_ISDIR(st.st_mode) ? FileKind::Directory
                                : FileKind::Other;
  if (access == Access::Read || access == Access::Update) {
    // Reading a FIFO, socket or device could wait for ever, and a directory has no bytes.
    if (kind_ != FileKind::Regular) Raise(Err::PathFileAccessError);
  }
  if (access != Access::Read && kind_ == FileKind::Regular) {
    // Root may write anything; a read-only file is refused all the same.
    if ((st.st_mode & kNoWrite) == 0) Raise(Err::PathFileAccessError);
    if (access == Access::Output && ftruncate(fd, 0) != 0) Raise(WriteErrorNumber(errno));
  }
  // A searched file is read from its beginning to its end: a larger read-ahead window keeps
  // the disk ahead of the scan when the file is not in memory.
  if (access == Access::Read && kind_ == FileKind::Regular)
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Waiting was only to be avoided while opening; writes and reads now take their time.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  length_ = kind_ == FileKind::Regular && access != Access::Output
                ? static_cast<std::uint64_t>(st.st_size)
                : 0;
  writable_ = access != Access::Read;
  handle_ = held.release();
}

void File::SetPosition(std::uint64_t offset) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
    Raise(Err::DeviceIOError);
}

void File::Truncate(std::uint64_t length) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) != 0)
    Raise(WriteErrorNumber(errno));
}

void File::Release(Native handle) { close(static_cast<int>(handle)); }

std::size_t File::Read(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Read)) Raise(Err::DeviceIOError);
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Raise(Err::DeviceIOError);
  }
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Read)) Raise(Err::DeviceIOError);
  for (;;) {
    const ssize_t got = pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Raise(Err::DeviceIOError);
  }
}

void File::Write(std::string_view bytes) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Write)) Raise(WriteErrorNumber(errno));
  while (!bytes.empty()) {
    const ssize_t put = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      Raise(WriteErrorNumber(errno));
    }
    if (put == 0) Raise(Err::DiskFull);
    written_ += static_cast<std::uint64_t>(put);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void File::CutBack(std::uint64_t bytes) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  struct stat st {};
  if (fstat(static_cast<int>(handle_), &st) != 0) Raise(Err::DeviceIOError);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  Truncate(size > bytes ? size - bytes : 0);
}

void File::Close() {
  if (handle_ == kNoHandle) return;
  const int fd = static_cast<int>(std::exchange(handle_, kNoHandle));
  const bool injected = Injected(FileOperation::Close);
  const int err = injected ? errno : 0;
  // The descriptor is released even when the close reports a failure.
  if ((close(fd) != 0 || injected) && writable_) Raise(WriteErrorNumber(injected ? err : errno));
}

void RemoveFile(const Text& name) {
  const std::string path = NativeName(name, Err::BadFileNameOrNumber);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0)
    Raise(ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound);
  if (S_ISDIR(st.st_mode) || (st.st_mode & kNoWrite) == 0) Raise(Err::PathFileAccessError);
  if (unlink(path.c_str()) != 0) Raise(Err::PathFileAccessError);
}

std::int64_t FileLength(const Text& name) {
  const std::string path = NativeName(name, Err::BadFileNameOrNumber);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    Raise(ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound);
  if (S_ISDIR(st.st_mode)) Raise(Err::PathFileAccessError);
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace platform
