#pragma once
// A read-only view of part of a file in memory, so that a large file can be searched without
// copying it. Where the system cannot map a file, Open fails and the caller reads the file.
#include <cstddef>
#include <cstdint>

#include "common/Types.h"

namespace platform {

class File;

// One view at a time, of one file; the program searches one file at a time.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file cannot be mapped (not a regular file, no such service, any failure).
  bool Open(const Text& name);
  // The same for a file that is open already: the view is of that very file, whatever its name
  // stands for now. The file may be closed while the view lives.
  bool Open(const File& file);
  // Maps [offset, offset + length) in place of the previous view and returns the byte at
  // offset, or nullptr when the view cannot be made. A page that vanishes while it is viewed,
  // because the file was cut short meanwhile, reads as zeros and makes Cut() true.
  const std::uint8_t* View(std::uint64_t offset, std::size_t length);
  bool Cut() const;
  // Where in the file the first byte lies that could not be read (an I/O error of the disk, a
  // share or a FUSE file system), UINT64_MAX while there is none. On POSIX a view is read in
  // before it is handed out, so that the bytes from there on are never looked at; a page that
  // fails later reads as zeros, as a vanished one does.
  std::uint64_t FailedAt() const;

 private:
  // Takes a handle of its own to the file; false (and the handle closed) when it cannot be mapped.
  bool Adopt(std::intptr_t handle);

  std::intptr_t handle_ = -1;
  void* view_ = nullptr;
  std::size_t viewLength_ = 0;
};

}  // namespace platform
