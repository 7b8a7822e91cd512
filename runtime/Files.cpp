#include "runtime/Files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"

namespace {

constexpr int kMaxFileNumber = 255;
constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

struct OpenFile {
  std::unique_ptr<SystemFile> file;
  OpenMode mode = OpenMode::Input;
  // Input: bytes of the file still to be handed out, counted from the length at opening.
  std::uint64_t remaining = 0;
  std::vector<char> buffer;
  std::size_t pos = 0, end = 0;
  // Output: whole writes waiting to go out. A write is never split across two calls of the
  // system, so lines handed over whole stay whole among other programs' appends.
  std::string pending;
  // A failure to write out the buffer where nobody could be told (FileFlushAll): the next write
  // or the close says.
  Long deferredError = 0;
  // Output: the bytes written after the last line end, which a failed write cuts off again.
  std::uint64_t afterLineEnd = 0;

  bool Fill() {
    if (pos < end) return true;
    if (remaining == 0) return false;
    if (buffer.empty()) buffer.resize(kReadBuffer);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
    std::size_t got = file->Read(buffer.data(), want);
    if (got == 0) {
      remaining = 0;  // the file shrank: its end has come early
      return false;
    }
    remaining -= got;
    pos = 0;
    end = got;
    return true;
  }

  // What was not written when the system refused it is dropped, so it is reported once.
  void Flush() {
    if (pending.empty()) return;
    std::string out;
    out.swap(pending);
    Put(out);
  }

  // A write the system takes only in part (a full disk) would leave a torn line: the file is cut
  // back to the end of its last whole line, as far as this number wrote it.
  void Put(std::string_view bytes) {
    const std::uint64_t before = file->Written();
    try {
      file->Write(bytes);
    } catch (const RuntimeError&) {
      Wrote(bytes.substr(0, static_cast<std::size_t>(file->Written() - before)));
      if (afterLineEnd > 0) {
        try {
          file->CutBack(afterLineEnd);
          afterLineEnd = 0;
        } catch (const RuntimeError&) {
        }
      }
      throw;
    }
    Wrote(bytes);
  }
  void Wrote(std::string_view bytes) {
    const std::size_t end = bytes.rfind('\n');
    afterLineEnd =
        end == std::string_view::npos ? afterLineEnd + bytes.size() : bytes.size() - end - 1;
  }
};

std::unique_ptr<OpenFile> gFiles[kMaxFileNumber + 1];

OpenFile& Get(int n) {
  if (n < 1 || n > kMaxFileNumber || !gFiles[n]) Raise(Err::BadFileNameOrNumber);
  return *gFiles[n];
}

OpenFile& GetWritable(int n) {
  OpenFile& f = Get(n);
  if (f.mode == OpenMode::Input) Raise(Err::BadFileMode);
  return f;
}

}  // namespace

void FileOpen(int n, const Text& name, OpenMode mode) {
  if (n < 1 || n > kMaxFileNumber) Raise(Err::BadFileNameOrNumber);
  if (gFiles[n]) Raise(Err::FileAlreadyOpen);
  if (mode == OpenMode::Input) FileFlushAll();  // what was written is what is read
  auto f = std::make_unique<OpenFile>();
  f->file = OpenSystemFile(name, mode);
  f->mode = mode;
  // A file that tells a length of 0 (as the system's own files in /proc do, whatever they hold)
  // is read to its end.
  if (mode == OpenMode::Input) {
    const std::uint64_t length = f->file->Length();
    f->remaining = length == 0 ? UINT64_MAX : length;
  }
  gFiles[n] = std::move(f);
}

void FileAdopt(int n, std::unique_ptr<SystemFile> file, OpenMode mode) {
  if (n < 1 || n > kMaxFileNumber || mode == OpenMode::Input) Raise(Err::BadFileNameOrNumber);
  if (gFiles[n]) Raise(Err::FileAlreadyOpen);
  auto f = std::make_unique<OpenFile>();
  f->file = std::move(file);
  f->mode = mode;
  gFiles[n] = std::move(f);
}

void FileHold(int n) { GetWritable(n).file->Hold(); }

void FileLet(int n) {
  OpenFile& f = GetWritable(n);
  try {
    f.Flush();
  } catch (const RuntimeError&) {
    f.file->Let();
    throw;
  }
  f.file->Let();
}

void FileClose(int n) {
  if (n < 1 || n > kMaxFileNumber || !gFiles[n]) return;
  std::unique_ptr<OpenFile> f = std::move(gFiles[n]);
  Long failure = f->deferredError;
  try {
    f->Flush();
  } catch (const RuntimeError& e) {
    if (!failure) failure = e.Number();
  }
  try {
    f->file->Close();
  } catch (const RuntimeError& e) {
    if (!failure) failure = e.Number();
  }
  if (failure) Raise(failure);
}

OwnedFile::OwnedFile(int fileNumber, const Text& name, OpenMode mode) : number_(fileNumber) {
  FileOpen(fileNumber, name, mode);
}

OwnedFile::~OwnedFile() {
  if (!owned_) return;
  try {
    FileClose(number_);
  } catch (const RuntimeError&) {
  }
}

void OwnedFile::Close() {
  owned_ = false;
  FileClose(number_);
}

void FileCloseAll() {
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    try {
      FileClose(n);
    } catch (const RuntimeError&) {
    }
  }
}

bool FileIsOpen(int n) { return n >= 1 && n <= kMaxFileNumber && gFiles[n] != nullptr; }

SystemFile& FileHandleOf(int n) { return *Get(n).file; }

bool FileEof(int n) {
  OpenFile& f = Get(n);
  if (f.mode != OpenMode::Input) return true;
  return !f.Fill();
}

unsigned char FileReadByte(int n) {
  OpenFile& f = Get(n);
  if (f.mode != OpenMode::Input) Raise(Err::BadFileMode);
  if (!f.Fill()) Raise(Err::InputPastEndOfFile);
  return static_cast<unsigned char>(f.buffer[f.pos++]);
}

char16_t FileReadChar(int n) { return CodePage()[FileReadByte(n)]; }

std::size_t FileReadBlock(int n, void* buffer, std::size_t size) {
  OpenFile& f = Get(n);
  if (f.mode != OpenMode::Input) Raise(Err::BadFileMode);
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  if (f.pos < f.end) {  // first what ReadChar left in the buffer
    done = std::min(size, f.end - f.pos);
    std::memcpy(out, f.buffer.data() + f.pos, done);
    f.pos += done;
  }
  while (done < size && f.remaining > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(f.remaining, size - done));
    std::size_t got = f.file->Read(out + done, want);
    if (got == 0) {
      f.remaining = 0;
      break;
    }
    f.remaining -= got;
    done += got;
  }
  return done;
}

void FileWriteBytes(int n, std::string_view bytes) {
  OpenFile& f = GetWritable(n);
  if (f.deferredError) Raise(std::exchange(f.deferredError, 0));
  if (f.pending.size() + bytes.size() > kWriteBuffer) f.Flush();
  if (bytes.size() >= kWriteBuffer)
    f.Put(bytes);
  else
    f.pending.append(bytes);
}

void FilePrintLine(int n, const Text& text) {
  std::string bytes = ToCodePage(text);
  bytes += "\r\n";
  FileWriteBytes(n, bytes);
}

void FileFlushAll() {
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    if (!gFiles[n] || gFiles[n]->mode == OpenMode::Input) continue;
    try {
      gFiles[n]->Flush();
    } catch (const RuntimeError& e) {
      if (!gFiles[n]->deferredError) gFiles[n]->deferredError = e.Number();
    }
  }
}

void FileKill(const Text& name) { DeleteSystemFile(name); }

std::int64_t FileLen(const Text& name) { return SystemFileLength(name); }
