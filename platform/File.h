#pragma once
// A file of the system, open for reading or writing, closed when its owner ends. The file table
// of runtime/ and the search engine reach every file through it.
#include <cstdint>

#include "common/RuntimeError.h"
#include "platform/SystemFile.h"

namespace platform {

enum class FileKind { Regular, Directory, Other };

class File final : public SystemFile {
 public:
  // A file descriptor on POSIX, a HANDLE on Windows.
  using Native = std::intptr_t;
  static constexpr Native kNoHandle = -1;

  File() = default;
  // Raises the program's error when the file cannot be opened:
  // - Input takes regular files only and never waits: a FIFO, socket or device gives 75, as a
  //   directory does, so a run goes on with its next file. A regular file that would make a
  //   read wait for more (/proc/kmsg) gives 75 at that read.
  // - On Windows every open takes disk files only: a device (NUL, CON, COM1, AUX, nul.txt) or a
  //   pipe, whatever the handle's type that is not a disk file's, gives 75 also for writing.
  // - Output and Append create a missing file with the permissions the user's umask allows, by
  //   the open itself (O_EXCL), and refuse a read-only file with 75, whoever runs the program.
  // - Every write applies the kernel's protected_symlinks, protected_regular and protected_fifos
  //   rules itself, whatever those settings are, in every part of the name: in a world-writable
  //   sticky directory (a shared temporary directory) a symbolic link is followed, and a regular
  //   file or FIFO written, only when it belongs to the user or to the directory's owner; any
  //   other gives 75.
  // - Append writes every block at the end of the file as it is at that moment, holding the
  //   file (Hold) for each write: an advisory lock of the whole file (flock on POSIX, LockFileEx
  //   of a far byte on Windows) that other appenders doing the same wait for.
  // - A refusal by those rules is raised as FileRefusal (below).
  File(const Text& name, OpenMode mode);
  // A file made by this call and no other, for writing: 58 when the name is taken by anything,
  // a symbolic link included, which is never followed. While it is open it counts as in use for
  // RemoveAbandonedFiles.
  static File CreateNew(const Text& name);
  // An existing regular file, written from its start without being emptied first: what it held
  // stays wherever nothing new is written, until Truncate cuts it.
  static File OpenForUpdate(const Text& name);
  ~File() override;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNoHandle; }
  // Whether this open made the file (it did not exist before).
  bool Made() const { return made_; }
  // Closes the file, ignoring errors, and when this open made it removes it again, as long as
  // its name still stands for it: a file opened and then refused leaves nothing behind.
  void Unmake();
  FileKind Kind() const { return kind_; }
  std::uint64_t Length() const override { return length_; }
  std::size_t Read(void* buffer, std::size_t size) override;
  // Up to size bytes from offset on, whatever the current position; threads that read parts of
  // one file may call it at once. 0 at the end of the file. On Windows it moves the position that
  // Read goes on from (POSIX leaves it): a file is read in the one way or the other.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  void Write(std::string_view bytes) override;
  std::uint64_t Written() const override { return written_; }
  void CutBack(std::uint64_t bytes) override;
  void Hold() override;
  void Let() override;
  void Close() override;
  // Where the next Read or Write begins (not for Append, which always writes at the end).
  void SetPosition(std::uint64_t offset);
  void Truncate(std::uint64_t length);
  // For a memory view of the open file (MappedFile), so a file is opened once however it is read.
  Native NativeHandle() const { return handle_; }

 private:
  enum class Access { Read, Output, Append, CreateNew, Update };
  File(const Text& name, Access access);
  static Access AccessOf(OpenMode mode);
  static void Release(Native handle);
  // Takes or gives back the advisory lock of Hold (waiting for it); failures are ignored, as the
  // lock only orders writers that take it.
  void Lock(bool take);

  Native handle_ = kNoHandle;
  FileKind kind_ = FileKind::Other;
  std::uint64_t length_ = 0;
  bool writable_ = false;
  bool appending_ = false;
  bool made_ = false;
  int holds_ = 0;
  std::uint64_t written_ = 0;
};

// An open for writing refused by a rule of the program rather than by the system: the rules of
// shared directories (another user's link, file or FIFO, see File), and on POSIX a link of the
// kernel's (/dev/stdout, /dev/fd/1, /proc/self/fd/1), which stands for whatever the process holds
// there. Error 75, raised as this so that a caller can tell it from a file the system refused.
class FileRefusal : public RuntimeError {
 public:
  FileRefusal();
};

// Tells whether names stand for one file, however each is spelled: through links, with "." and
// "..", by a hard link, and on Windows in another letter case or by a short name. It compares
// the device and the file's number on it (on Windows the volume's serial number and the file
// index), links followed.
class FileIdentity {
 public:
  // The file the name stands for now; none when it stands for nothing that can be looked at.
  explicit FileIdentity(const Text& name);
  // The open file itself, whatever its name stands for now.
  explicit FileIdentity(const File& file);
  bool Exists() const { return exists_; }
  // Whether the name stands for this file now; false when this is none.
  bool SameAs(const Text& name) const;
  // Whether both are one file; false when either is none.
  bool SameAs(const FileIdentity& other) const {
    return exists_ && other.exists_ && device_ == other.device_ && number_ == other.number_;
  }
  // The same for a file that has not changed since this was taken, where that is cheaper to ask
  // (Windows): a file of another size or last write time is taken for another file without
  // opening it. For many names looked at in one go, never for a file being written.
  bool SameAsUnchanged(const Text& name) const;

 private:
  bool exists_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t number_ = 0;
  // Only Windows asks for these (SameAsUnchanged).
  [[maybe_unused]] std::uint64_t size_ = 0;
  [[maybe_unused]] std::uint64_t time_ = 0;
};

// Raises what an open for writing would raise for the rules of shared directories (75 for a link,
// file or FIFO of another user, see File), without opening or making anything. POSIX only: on
// Windows it does nothing.
void CheckSharedDirectoryRules(const Text& name);

// The name of the file that writing to a name reaches: a link in its last part followed as the
// opens for writing follow it (on POSIX only where the kernel's protected rule would), the name
// itself when that is no link. 75 for a link that is not to be followed.
Text WrittenFileName(const Text& name);

// Removes what a killed program left in a directory ("" for the current one): the files named
// prefix + one to nine digits + suffix that are the user's own regular files, writable, and not
// in use (made by File::CreateNew and still open, or held open at all on Windows). Whatever
// cannot be looked at or removed stays; nothing is reported.
void RemoveAbandonedFiles(const Text& directory, const Text& prefix, const Text& suffix);

// Deletes a file: 53 or 76 when it is missing, 75 when it is read-only or a directory.
void RemoveFile(const Text& name);
// The length of the file a name stands for: 53 or 76 when it is missing, 75 for a directory.
std::int64_t FileLength(const Text& name);

// A test seam in place of a mock of the system's calls: while it lives, the chosen operation on
// files fails with the chosen error of the system, after `after` calls of it that succeed, for
// `times` calls (kAlways: every one from then on). The error goes through the same translation
// into the program's numbers as a real one. Seams for different operations hold together.
// ShortWrite: a write that puts the first half of its bytes into the file, then fails.
enum class FileOperation { Open, Read, Write, ShortWrite, Close };
enum class SystemFault { DiskFull, TooManyFiles, AccessDenied, DeviceError };

class ScopedFileFault {
 public:
  static constexpr int kAlways = -1;
  ScopedFileFault(FileOperation operation, SystemFault fault, int after = 0, int times = kAlways);
  ~ScopedFileFault();
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;

 private:
  friend bool InjectedFault(FileOperation operation, SystemFault& fault);
  FileOperation operation_;
  SystemFault fault_;
  int after_;
  int times_;
  ScopedFileFault* previous_;
};

// The fault that the seams in force give for this operation now, if any; the implementations ask.
bool InjectedFault(FileOperation operation, SystemFault& fault);

}  // namespace platform
