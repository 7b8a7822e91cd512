#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"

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
    case EEXIST:
      return Err::FileAlreadyExists;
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
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

#ifdef O_PATH
constexpr int kDirectoryOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr mode_t kNoWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// As many links as the kernel follows in one name before it gives up (ELOOP).
constexpr int kMostLinks = 40;

// A world-writable sticky directory, such as /tmp: everyone may put entries there, and only an
// entry's owner (or the directory's) may take it away.
bool Shared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
}

// The kernel's protected_symlinks and protected_regular/protected_fifos, whatever those settings
// are: in a shared directory an entry of another user, other than the directory's owner, is
// neither followed (a link) nor written (a regular file or a FIFO). errno is EACCES when not.
// Whether the last open for writing on this thread was refused by one of the program's rules.
thread_local bool tRefusedByRule = false;

// The kind of file system of /proc, whose links (/proc/self/fd/1, where /dev/stdout leads) stand
// for whatever the process holds there: a terminal, a pipe, a device.
constexpr long kProcFileSystem = 0x9fa0;

bool MayUse(int directory, const struct stat& entry) {
  struct stat about {};
  if (fstat(directory, &about) != 0) return false;
  if (Shared(about) && entry.st_uid != geteuid() && entry.st_uid != about.st_uid) {
    errno = EACCES;
    tRefusedByRule = true;
    return false;
  }
  return true;
}

// MayUse for a link: also never one of the kernel's.
bool MayFollow(int directory, const struct stat& entry) {
  struct statfs where {};
  if (fstatfs(directory, &where) == 0 && where.f_type == kProcFileSystem) {
    errno = EACCES;
    tRefusedByRule = true;
    return false;
  }
  return MayUse(directory, entry);
}

// What a link says; false, with errno, when it cannot be read.
bool ReadLink(int directory, const std::string& leaf, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(directory, leaf.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The directory that path names, looked up from `from` one part at a time, each part held open
// while the next is looked at, so that what is judged is what is used. A link on the way is
// followed only where MayUse allows it; its target is looked up the same way. -1 with errno
// (ENOENT, ENOTDIR, EACCES, ELOOP ...) when a part is missing, no directory or refused.
int OpenDirectory(int from, const std::string& path, int& links) {
  Descriptor current(path.starts_with('/') ? open("/", kDirectoryOnly)
                                           : openat(from, ".", kDirectoryOnly));
  if (current.get() < 0) return -1;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    struct stat entry {};
    if (fstatat(current.get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISLNK(entry.st_mode)) {
      if (!MayFollow(current.get(), entry)) return -1;
      if (++links > kMostLinks) {
        errno = ELOOP;
        return -1;
      }
      std::string target;
      if (!ReadLink(current.get(), part, target)) return -1;
      const int next = OpenDirectory(current.get(), target, links);
      if (next < 0) return -1;
      current.reset(next);
      continue;
    }
    if (!S_ISDIR(entry.st_mode)) {
      errno = ENOTDIR;
      return -1;
    }
    // Replaced by a link since it was looked at: not followed, and no directory (ENOTDIR).
    const int next = openat(current.get(), part.c_str(), kDirectoryOnly | O_NOFOLLOW);
    if (next < 0) return -1;
    current.reset(next);
  }
  return current.release();
}

// Opens for writing the way the kernel with its protected settings would, whatever those
// settings are, in every part of the name: see OpenDirectory and MayUse. A missing file is made
// with O_EXCL, so that nothing planted under its name between the look and the open is opened;
// a name that changes between them is looked at again. With O_EXCL in flags a link is never
// followed. With lookOnly nothing is opened or made: 0 where the open would go ahead. made tells
// whether the open made the file.
int OpenForWriting(const std::string& path, int flags, bool lookOnly = false,
                   bool* made = nullptr) {
  Split split = SplitName(path);
  // A name that ends in a directory opens as one, and is refused as one.
  if (split.leaf.empty() || split.leaf == "." || split.leaf == "..")
    return open(path.c_str(), flags, 0666);
  int links = 0;
  Descriptor dir(OpenDirectory(AT_FDCWD, split.directory, links));
  if (dir.get() < 0) {
    const int err = errno;
    errno = err == ENOENT ? ENOTDIR : err;
    return -1;
  }
  const bool exclusive = flags & O_EXCL;
  for (int look = 0; look <= kMostLinks; ++look) {
    struct stat entry {};
    if (fstatat(dir.get(), split.leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !(flags & O_CREAT)) return -1;
      if (lookOnly) return 0;
      const int fd = openat(dir.get(), split.leaf.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666);
      if (fd >= 0 && made) *made = true;
      if (fd >= 0 || errno != EEXIST || exclusive) return fd;
      continue;  // made by someone else meanwhile
    }
    if (exclusive) {
      errno = EEXIST;
      return -1;
    }
    if (!S_ISLNK(entry.st_mode)) {
      if ((S_ISREG(entry.st_mode) || S_ISFIFO(entry.st_mode)) && !MayUse(dir.get(), entry))
        return -1;
      if (lookOnly) return 0;
      const int fd = openat(dir.get(), split.leaf.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW);
      if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP) continue;  // gone, or now a link
        return -1;
      }
      struct stat opened {};
      if (fstat(fd, &opened) == 0 && opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino)
        return fd;
      close(fd);  // another file by now: judged again
      continue;
    }
    if (!MayFollow(dir.get(), entry)) return -1;
    if (++links > kMostLinks) break;
    std::string target;
    if (!ReadLink(dir.get(), split.leaf, target)) return -1;
    split = SplitName(target);
    if (split.leaf.empty() || split.leaf == "." || split.leaf == "..") {
      errno = EISDIR;
      return -1;
    }
    const int next = OpenDirectory(dir.get(), split.directory, links);
    if (next < 0) return -1;
    dir.reset(next);
  }
  errno = ELOOP;
  return -1;
}

}  // namespace

File::File(const Text& name, Access access) {
  const std::string path = NativeName(name, Err::PathFileAccessError);
  if (Injected(FileOperation::Open)) Raise(OpenErrorNumber(errno, path));
  const int common = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = -1;
  bool made = false;
  tRefusedByRule = false;
  switch (access) {
    case Access::Read:
      fd = open(path.c_str(), O_RDONLY | common);
      break;
    case Access::Output:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | common, false, &made);
      break;
    case Access::Append:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_APPEND | common, false, &made);
      break;
    case Access::CreateNew:
      fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_EXCL | common, false, &made);
      break;
    case Access::Update:
      fd = OpenForWriting(path, O_WRONLY | common);
      break;
  }
  if (fd < 0) {
    if (tRefusedByRule) throw FileRefusal();
    Raise(OpenErrorNumber(errno, path));
  }
  Descriptor held(fd);
  made_ = made;
  appending_ = access == Access::Append;
  // Nobody else has the new file yet: the lock tells RemoveAbandonedFiles that it is in use.
  if (access == Access::CreateNew) flock(fd, LOCK_EX | LOCK_NB);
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
  // the disk ahead of the scan when the file is not in memory. A file within the system's usual
  // read-ahead (128 KiB) is read in one go and gains nothing from it.
  constexpr off_t kUsualReadAhead = 128 << 10;
  if (access == Access::Read && kind_ == FileKind::Regular && st.st_size > kUsualReadAhead)
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Writes may take their time. Reads never wait: a regular file's never do, and one that tells
  // a length of 0 and never ends (/proc/kmsg) is refused where a read would wait for more.
  if (access != Access::Read) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    if (errno == EAGAIN || errno == EWOULDBLOCK) Raise(Err::PathFileAccessError);
    if (errno != EINTR) Raise(Err::DeviceIOError);
  }
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Read)) Raise(Err::DeviceIOError);
  for (;;) {
    const ssize_t got = pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) Raise(Err::PathFileAccessError);
    if (errno != EINTR) Raise(Err::DeviceIOError);
  }
}

namespace {
// A write of an appending file holds it for as long as it takes.
class HeldForWrite {
 public:
  explicit HeldForWrite(File& file) : file_(file) { file_.Hold(); }
  ~HeldForWrite() { file_.Let(); }
  HeldForWrite(const HeldForWrite&) = delete;
  HeldForWrite& operator=(const HeldForWrite&) = delete;

 private:
  File& file_;
};
}  // namespace

void File::Lock(bool take) { flock(static_cast<int>(handle_), take ? LOCK_EX : LOCK_UN); }

void File::Unmake() {
  if (handle_ == kNoHandle) return;
  const int fd = static_cast<int>(handle_);
  struct stat opened {
  }, named{};
  std::string name;
  if (made_ && fstat(fd, &opened) == 0 && opened.st_size == 0) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target;
    if (ReadLink(AT_FDCWD, link, target) && target.starts_with('/') &&
        lstat(target.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      name = target;
  }
  handle_ = kNoHandle;
  holds_ = 0;
  close(fd);
  if (!name.empty()) unlink(name.c_str());
}

void File::Write(std::string_view bytes) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  const HeldForWrite held(*this);
  if (Injected(FileOperation::Write)) Raise(WriteErrorNumber(errno));
  const bool cutShort = Injected(FileOperation::ShortWrite);
  const int cutError = errno;
  if (cutShort) bytes = bytes.substr(0, bytes.size() / 2);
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
  if (cutShort) Raise(WriteErrorNumber(cutError));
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
  holds_ = 0;  // the lock goes with the descriptor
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

namespace platform {

FileIdentity::FileIdentity(const Text& name) {
  if (name.empty() || name.find(u'\0') != Text::npos) return;
  struct stat st {};
  if (stat(ToUtf8(name).c_str(), &st) != 0) return;
  exists_ = true;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  number_ = static_cast<std::uint64_t>(st.st_ino);
}

FileIdentity::FileIdentity(const File& file) {
  struct stat st {};
  if (!file.IsOpen() || fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return;
  exists_ = true;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  number_ = static_cast<std::uint64_t>(st.st_ino);
}

bool FileIdentity::SameAs(const Text& name) const {
  if (!exists_ || name.empty() || name.find(u'\0') != Text::npos) return false;
  struct stat st {};
  return stat(ToUtf8(name).c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device_ &&
         static_cast<std::uint64_t>(st.st_ino) == number_;
}

namespace {

bool NamedLikeAbandoned(const std::string& name, const std::string& prefix,
                        const std::string& suffix) {
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  const std::size_t digits = name.size() - prefix.size() - suffix.size();
  if (digits > 9) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + digits; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

void RemoveAbandonedFiles(const Text& directory, const Text& prefix, const Text& suffix) {
  if (directory.find(u'\0') != Text::npos || prefix.find(u'/') != Text::npos) return;
  // Reached as a write would reach it: not through a link of another user's in a shared directory.
  int links = 0;
  Descriptor found(OpenDirectory(AT_FDCWD, directory.empty() ? "." : ToUtf8(directory), links));
  if (found.get() < 0) return;
  Descriptor dir(openat(found.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  const std::string before = ToUtf8(prefix), after = ToUtf8(suffix);
  std::vector<std::string> names;
  {
    DIR* listing = fdopendir(dup(dir.get()));
    if (!listing) return;
    while (const dirent* entry = readdir(listing))
      if (NamedLikeAbandoned(entry->d_name, before, after)) names.emplace_back(entry->d_name);
    closedir(listing);
  }
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || (st.st_mode & kNoWrite) == 0)
      continue;
    Descriptor file(
        openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    // A save in progress holds its file locked; the lock is held here while the name goes.
    if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
        fstat(file.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
      continue;
    unlinkat(dir.get(), name.c_str(), 0);
  }
}

void CheckSharedDirectoryRules(const Text& name) {
  const std::string path = NativeName(name, Err::PathFileAccessError);
  tRefusedByRule = false;
  if (OpenForWriting(path, O_WRONLY | O_CREAT, true) < 0) {
    if (tRefusedByRule) throw FileRefusal();
    Raise(OpenErrorNumber(errno, path));
  }
}

bool FileIdentity::SameAsUnchanged(const Text& name) const { return SameAs(name); }

Text WrittenFileName(const Text& name) {
  std::string current = NativeName(name, Err::PathFileAccessError);
  int links = 0;
  for (;;) {
    const Split split = SplitName(current);
    if (split.leaf.empty() || split.leaf == "." || split.leaf == "..") break;
    // A directory part that is missing or refused is the open's to report.
    Descriptor dir(OpenDirectory(AT_FDCWD, split.directory, links));
    struct stat entry {};
    if (dir.get() < 0 || fstatat(dir.get(), split.leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(entry.st_mode))
      break;
    std::string target;
    if (!MayUse(dir.get(), entry) || ++links > kMostLinks ||
        !ReadLink(dir.get(), split.leaf, target))
      Raise(Err::PathFileAccessError);
    const bool bare = current.find('/') == std::string::npos;
    current = target.starts_with('/') || bare ? target : split.directory + "/" + target;
  }
  return FromUtf8(current);
}

}  // namespace platform
