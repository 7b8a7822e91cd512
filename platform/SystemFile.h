#pragma once
// The operating system's files as the file table uses them, implemented by platform/File.h's
// File, so that the table makes no system call of its own. Every failure raises the program's
// run-time error for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/Types.h"

enum class OpenMode { Input, Output, Append };

class SystemFile {
 public:
  virtual ~SystemFile() = default;
  // The length in bytes when the file was opened.
  virtual std::uint64_t Length() const = 0;
  // Up to size bytes from the current position; 0 at the end of the file.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // All of the bytes, in one call of the system where it takes them so: a line handed over whole
  // is never torn by another program appending to the same file.
  virtual void Write(std::string_view bytes) = 0;
  // The bytes the writes have put into the file so far, a failed write's first part included.
  virtual std::uint64_t Written() const = 0;
  // Cuts this many bytes off the end of the file (what the last writes put there).
  virtual void CutBack(std::uint64_t bytes) = 0;
  // Between Hold and Let (which may nest) no other program that holds the same file the same way
  // writes into it: a line written in several writes stays whole among other appenders. Every
  // write of an appending file holds it by itself.
  virtual void Hold() {}
  virtual void Let() {}
  // Releases the file; a failure still releases it, and then raises.
  virtual void Close() = 0;
};

// Input opens a regular file only, without waiting for anything; Output empties or creates the
// file, Append creates it or writes at its end whatever else writes there.
std::unique_ptr<SystemFile> OpenSystemFile(const Text& name, OpenMode mode);
// Deletes a file; a read-only one is refused with error 75.
void DeleteSystemFile(const Text& name);
// The length in bytes of the file a name stands for.
std::int64_t SystemFileLength(const Text& name);
