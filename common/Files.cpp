/*
 * Numbered file access on top of stdio, with failures raised as Err numbers. FileOpen puts an
 * OpenFile into its slot of gFiles, the calls on an open number find it there again, and FileClose
 * empties the slot. Input runs through a private buffer that FileReadByte and FileEof fill and
 * FileReadBlock drains before it reads directly, so the three can be mixed freely. Output waits in
 * stdio's buffer until a flush or the close. The table has no lock.
 */
#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "RuntimeError.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// Numbers run from 1 to this one; slot 0 of gFiles stays unused.
constexpr int kMaxFileNumber = 255;
constexpr std::size_t kReadBuffer = 64 * 1024;

fs::path PathOf(const Text& name) { return NativePath(name); }

std::FILE* OpenNative(const fs::path& path, const char* mode) {
#ifdef _WIN32
  std::wstring wmode(mode, mode + std::strlen(mode));
  return _wfopen(path.c_str(), wmode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// A bare name has no parent part and lies in the current directory, which is never reported
// missing. A parent that cannot be queried counts as missing.
bool ParentMissing(const fs::path& path) {
  fs::path parent = path.parent_path();
  if (parent.empty()) return false;
  std::error_code ec;
  return !fs::is_directory(parent, ec);
}

Long OpenErrorNumber(int err, const fs::path& path) {
  switch (err) {
    // The system reports ENOENT for both cases: "sub/a.txt" gives 76 when sub is no directory and
    // 53 when only a.txt is lacking.
    case ENOENT: return ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound;
    case ENOTDIR: return Err::PathNotFound;
    case EMFILE:
    case ENFILE: return Err::TooManyFiles;
    case ENOSPC: return Err::DiskFull;
    case ENAMETOOLONG:
    case EINVAL: return Err::BadFileNameOrNumber;
    default: return Err::PathFileAccessError;  // EACCES, EPERM, EISDIR, EROFS, ...
  }
}

Long WriteErrorNumber(int err) {
#ifdef EDQUOT
  // A used-up quota counts as a full disk; not every platform defines EDQUOT.
  if (err == EDQUOT) return Err::DiskFull;
#endif
  return err == ENOSPC ? Err::DiskFull : Err::DeviceIOError;
}

// The unread bytes in memory are [pos, end) of buffer, and remaining does not count them.
// Destroying the object does not close the stream; FileClose does.
struct OpenFile {
  std::FILE* file = nullptr;
  OpenMode mode = OpenMode::Input;
  // Input: bytes of the file still to be handed out, counted from the length at opening.
  std::uint64_t remaining = 0;
  std::vector<char> buffer;
  std::size_t pos = 0, end = 0;

  // Makes sure that a byte waits at pos, or answers false at the end. A file of 100,000 bytes
  // gives 65,536 at the first call, leaving remaining at 34,464 for the second.
  bool Fill() {
    if (pos < end) return true;
    if (remaining == 0) return false;
    // Allocated at the first fill, so files being written never pay for it.
    if (buffer.empty()) buffer.resize(kReadBuffer);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
    std::size_t got = std::fread(buffer.data(), 1, want, file);
    if (got == 0) {
      if (std::ferror(file)) Raise(Err::DeviceIOError);
      remaining = 0;  // the file shrank: its end has come early
      return false;
    }
    remaining -= got;
    pos = 0;
    end = got;
    return true;
  }
};

std::unique_ptr<OpenFile> gFiles[kMaxFileNumber + 1];

OpenFile& Get(int n) {
  // The range test comes first because it guards the index; Raise does not return, so the
  // dereference below needs no else.
  if (n < 1 || n > kMaxFileNumber || !gFiles[n]) Raise(Err::BadFileNameOrNumber);
  return *gFiles[n];
}

OpenFile& GetWritable(int n) {
  OpenFile& f = Get(n);
  if (f.mode == OpenMode::Input) Raise(Err::BadFileMode);
  return f;
}

}  // namespace

fs::path NativePath(const Text& name) {
#ifdef _WIN32
  return fs::path(std::wstring(name.begin(), name.end()));
#else
  return fs::path(ToUtf8(name));
#endif
}

void FileOpen(int n, const Text& name, OpenMode mode) {
  if (n < 1 || n > kMaxFileNumber) Raise(Err::BadFileNameOrNumber);
  if (gFiles[n]) Raise(Err::FileAlreadyOpen);
  if (name.empty()) Raise(Err::PathFileAccessError);
  // The C open call would stop at the NUL and open a file of a shorter name.
  if (name.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
  fs::path path = PathOf(name);
  std::error_code ec;
  // Some systems let fopen open a directory for reading, so it is refused beforehand.
  if (fs::is_directory(path, ec)) Raise(Err::PathFileAccessError);
  if (mode == OpenMode::Input) FileFlushAll();  // what was written is what is read
  const char* m = mode == OpenMode::Input ? "rb" : mode == OpenMode::Output ? "wb" : "ab";
  // Cleared so that the number read after a failure cannot stem from an earlier call.
  errno = 0;
  std::FILE* file = OpenNative(path, m);
  if (!file) Raise(OpenErrorNumber(errno, path));
  auto f = std::make_unique<OpenFile>();
  f->file = file;
  f->mode = mode;
  if (mode == OpenMode::Input) {
    std::setvbuf(file, nullptr, _IONBF, 0);  // reads go straight into our own buffers
    // The length is fixed here: what is appended to the file later is not handed out.
    auto size = fs::file_size(path, ec);
    f->remaining = ec ? 0 : size;
  } else {
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
  }
  // The slot is filled last, so an open that raises leaves the number free.
  gFiles[n] = std::move(f);
}

void FileClose(int n) {
  if (n < 1 || n > kMaxFileNumber || !gFiles[n]) return;
  // The slot is emptied before the close, so the number is free again even when an error is raised
  // below.
  std::unique_ptr<OpenFile> f = std::move(gFiles[n]);
  errno = 0;
  // fclose writes out what stdio still holds, so a full disk may show only here. It stands left of
  // the && because it must run for input files too.
  bool failed = std::fclose(f->file) != 0 && f->mode != OpenMode::Input;
  if (failed) Raise(WriteErrorNumber(errno));
}

void FileCloseAll() {
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    // One file that fails to close must not keep the others open.
    try {
      FileClose(n);
    } catch (const RuntimeError&) {
    }
  }
}

bool FileIsOpen(int n) { return n >= 1 && n <= kMaxFileNumber && gFiles[n] != nullptr; }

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

// Returns fewer than size bytes only at the end of the file. With 10 bytes left in the buffer and
// a size of 100, 10 are copied and up to 90 are read straight into the caller's memory.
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
    std::size_t got = std::fread(out + done, 1, want, f.file);
    if (got == 0) {
      if (std::ferror(f.file)) Raise(Err::DeviceIOError);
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
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.file) != bytes.size())
    Raise(WriteErrorNumber(errno));
}

void FilePrintLine(int n, const Text& text) {
  std::string bytes = ToCodePage(text);
  // Files are opened in binary mode, so this pair reaches the disk as it stands on every platform.
  bytes += "\r\n";
  FileWriteBytes(n, bytes);
}

void FileFlushAll() {
  for (int n = 1; n <= kMaxFileNumber; ++n)
    if (gFiles[n] && gFiles[n]->mode != OpenMode::Input) std::fflush(gFiles[n]->file);
}

void FileKill(const Text& name) {
  if (name.empty()) Raise(Err::BadFileNameOrNumber);
  fs::path path = PathOf(name);
  std::error_code ec;
  // Looks at a link itself, not its target: a dangling link can be deleted, and a link to a
  // directory is not taken for one.
  fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st)) Raise(ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound);
  if (fs::is_directory(st)) Raise(Err::PathFileAccessError);
  // POSIX lets a file without write permission be removed if its directory is writable; this test
  // refuses it, as Windows does.
  if ((st.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                           fs::perms::others_write)) == fs::perms::none)
    Raise(Err::PathFileAccessError);
  if (!fs::remove(path, ec) || ec) Raise(Err::PathFileAccessError);
}

// Measures the file on disk; output still held by stdio counts only after a flush.
std::int64_t FileLen(const Text& name) {
  if (name.empty()) Raise(Err::BadFileNameOrNumber);
  fs::path path = PathOf(name);
  std::error_code ec;
  if (fs::is_directory(path, ec)) Raise(Err::PathFileAccessError);
  auto size = fs::file_size(path, ec);
  if (ec) Raise(ParentMissing(path) ? Err::PathNotFound : Err::FileNotFound);
  return static_cast<std::int64_t>(size);
}
