#pragma once
// A file of the system, open for reading or writing, closed when its owner ends. The file table
// of common/ and the search engine reach every file through it.
#include <cstdint>

#include "SystemFile.h"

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
  //   directory does, so a run goes on with its next file.
  // - Output and Append create a missing file with the permissions the user's umask allows and
  //   refuse a read-only file with 75, whoever runs the program. A symbolic link in a
  //   world-writable sticky directory (a shared temporary directory) is followed only when it
  //   belongs to the user or to the directory's owner, the rule of the kernel's
  //   protected_symlinks applied by the program itself; any other gives 75.
  // - Append writes every block at the end of the file as it is at that moment.
  File(const Text& name, OpenMode mode);
  ~File() override;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNoHandle; }
  FileKind Kind() const { return kind_; }
  std::uint64_t Length() const override { return length_; }
  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(std::string_view bytes) override;
  void Close() override;
  // For a memory view of the open file (MappedFile), so a file is opened once however it is read.
  Native NativeHandle() const { return handle_; }

 private:
  static void Release(Native handle);

  Native handle_ = kNoHandle;
  FileKind kind_ = FileKind::Other;
  std::uint64_t length_ = 0;
  bool writable_ = false;
};

// Deletes a file: 53 or 76 when it is missing, 75 when it is read-only or a directory.
void RemoveFile(const Text& name);
// The length of the file a name stands for: 53 or 76 when it is missing, 75 for a directory.
std::int64_t FileLength(const Text& name);

// A test seam in place of a mock of the system's calls: while it lives, the chosen operation on
// files fails with the chosen error of the system, after `after` calls of it that succeed. The
// error goes through the same translation into the program's numbers as a real one.
enum class FileOperation { Open, Read, Write, Close };
enum class SystemFault { DiskFull, TooManyFiles, AccessDenied, DeviceError };

class ScopedFileFault {
 public:
  ScopedFileFault(FileOperation operation, SystemFault fault, int after = 0);
  ~ScopedFileFault();
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;

 private:
  friend bool InjectedFault(FileOperation operation, SystemFault& fault);
  FileOperation operation_;
  SystemFault fault_;
  int remaining_;
  ScopedFileFault* previous_;
};

// The fault that the seam in force gives for this operation now, if any; the implementations ask.
bool InjectedFault(FileOperation operation, SystemFault& fault);

}  // namespace platform
