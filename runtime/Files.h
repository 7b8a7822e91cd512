#pragma once
// Sequential files under file numbers (1 to 255), the way the program reads and writes every
// file. Names are texts; contents are bytes of the code page. Operating-system failures become
// the program's error numbers: 52 bad file name or number, 53 file not found, 55 file already
// open, 57 device I/O error, 61 disk full, 62 input past end of file, 67 too many files,
// 75 path/file access error, 76 path not found.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/Types.h"
#include "platform/SystemFile.h"

// Output empties or creates the file; Append creates it or goes to its end. Input reads only as
// far as the length the file had when it was opened, so a file that grows while it is read (the
// results file among the searched files) still comes to an end. What the system refuses, and
// the names it takes, are the platform's File (platform/File.h): Input takes regular files only.
void FileOpen(int fileNumber, const Text& name, OpenMode mode);
// The same for a file opened already (for appending or output): the number takes it over.
void FileAdopt(int fileNumber, std::unique_ptr<SystemFile> file, OpenMode mode);
// Between FileHold and FileLet (which may nest) what the number writes goes into the file with
// nothing of other programs that hold it the same way in between (SystemFile::Hold); FileLet
// first writes out what the number holds in its buffer.
void FileHold(int fileNumber);
void FileLet(int fileNumber);
// Closing a number that is not open is harmless. A failure to write out what is buffered raises
// 61 or 57 after the number has been released.
void FileClose(int fileNumber);
// An open file number with an owner: the number is closed when its owner goes, and a failure to
// write out what it held is then ignored (an owner goes early after an error that has been
// reported or passes on). Close closes it with its failures raised.
class OwnedFile {
 public:
  // Opens the file under the number (FileOpen); on a failure nothing is owned.
  OwnedFile(int fileNumber, const Text& name, OpenMode mode);
  // Takes over a number that is open already.
  explicit OwnedFile(int fileNumber) : number_(fileNumber) {}
  ~OwnedFile();
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  int Number() const { return number_; }
  // FileClose; the number is let go even when it raises.
  void Close();

 private:
  int number_;
  bool owned_ = true;
};
// Closes every open number, ignoring errors; the program's end calls it.
void FileCloseAll();
bool FileIsOpen(int fileNumber);
// The system's file behind an open number (error 52 when none is open), for a reader that takes
// the bytes in its own way; the length it answers is the one the file had when it was opened.
SystemFile& FileHandleOf(int fileNumber);

bool FileEof(int fileNumber);
// One character; error 62 at the end of the file.
char16_t FileReadChar(int fileNumber);
// One byte; error 62 at the end of the file. Texts whose characters may take several bytes
// (UTF-8) are read as bytes and converted as a whole.
unsigned char FileReadByte(int fileNumber);
// Up to size bytes from the current position; 0 at the end of the file.
std::size_t FileReadBlock(int fileNumber, void* buffer, std::size_t size);

// The text in the code page followed by CR LF.
void FilePrintLine(int fileNumber, const Text& text);
// A write that fails leaves the file at the end of the last line (the last LF) this number
// wrote, so that a full disk tears no line; the failure is raised once, and what is not written
// is dropped.
void FileWriteBytes(int fileNumber, std::string_view bytes);
// Writes out what the open output numbers hold in their buffers. A failure is raised by the
// number's FileClose.
void FileFlushAll();

// Deletes a file. A file that nobody may write to (the read-only attribute) is not deleted:
// error 75, as for any other refusal; 53 when there is no such file.
void FileKill(const Text& name);
// The length in bytes; 53 when there is no such file.
std::int64_t FileLen(const Text& name);
