#include "platform/File.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <utility>

#include "common/RuntimeError.h"
#include "platform/Paths.h"
#include "platform/win32/Names.h"
#include "platform/win32/Win32.h"

namespace platform {
namespace {

// Gives a real system code, so that an injected fault takes the usual translation: DiskFull
// becomes ERROR_DISK_FULL, which WriteErrorNumber turns into Err::DiskFull.
DWORD CodeOf(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull:
      return ERROR_DISK_FULL;
    case SystemFault::TooManyFiles:
      return ERROR_TOO_MANY_OPEN_FILES;
    case SystemFault::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case SystemFault::DeviceError:
      return ERROR_GEN_FAILURE;
  }
  return ERROR_GEN_FAILURE;
}

// Sets the thread's last error to the injected fault's and answers true when the seam makes this
// call fail.
bool Injected(FileOperation operation) {
  SystemFault fault;
  if (!InjectedFault(operation, fault)) return false;
  // The caller must fetch this code before its next system call, which may replace it.
  SetLastError(CodeOf(fault));
  return true;
}

// The caller picks the error for an empty name: opening gives a path/file access error, deleting
// and measuring a bad file name. A null inside is refused because the system would read the name
// only up to it.
std::wstring NativeName(const Text& name, Long ifEmpty) {
  if (name.empty()) Raise(ifEmpty);
  if (name.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
  return win32::Wide(name);
}

Long OpenErrorNumber(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Err::FileNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Err::FileAlreadyExists;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return Err::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return Err::TooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Err::DiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return Err::BadFileNameOrNumber;
    default:
      return Err::PathFileAccessError;  // access denied, sharing violation, ...
  }
}

// Every code other than the two for a full disk becomes a device error, access denied included.
Long WriteErrorNumber(DWORD code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? Err::DiskFull
                                                                   : Err::DeviceIOError;
}

HANDLE HandleOf(File::Native native) { return reinterpret_cast<HANDLE>(native); }

// A name's attributes, or the program's error for a name that stands for nothing.
DWORD AttributesOf(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  // Returns only when data has been filled, so callers can use its size fields without a check of
  // their own.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    Raise(code == ERROR_FILE_NOT_FOUND   ? Err::FileNotFound
          : code == ERROR_PATH_NOT_FOUND ? Err::PathNotFound
                                         : OpenErrorNumber(code));
  }
  return data.dwFileAttributes;
}

}  // namespace

File::File(const Text& name, Access access) {
  const std::wstring path = NativeName(name, Err::PathFileAccessError);
  if (Injected(FileOperation::Open)) Raise(OpenErrorNumber(GetLastError()));
  // Appending with the append right alone makes the system put every write at the end of the
  // file, also when other programs append to it at the same time.
  const DWORD rights = access == Access::Read     ? GENERIC_READ
                       : access == Access::Append ? FILE_APPEND_DATA | SYNCHRONIZE
                                                  : GENERIC_WRITE;
  const DWORD disposition = access == Access::Read || access == Access::Update ? OPEN_EXISTING
                            : access == Access::CreateNew                      ? CREATE_NEW
                                                                               : OPEN_ALWAYS;
  HANDLE h = CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Raise(OpenErrorNumber(GetLastError()));
  const bool existed = disposition == OPEN_ALWAYS && GetLastError() == ERROR_ALREADY_EXISTS;
  File opened;
  opened.handle_ = reinterpret_cast<Native>(h);
  opened.made_ = (disposition == OPEN_ALWAYS || disposition == CREATE_NEW) && !existed;
  opened.appending_ = access == Access::Append;
  opened.kind_ = GetFileType(h) == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
  // A pipe or a device (CON, a serial port) could wait for ever when read, and what is written
  // to one (NUL, COM1, AUX, also spelled nul.txt) is gone: only disk files are taken.
  if (opened.kind_ != FileKind::Regular) throw FileRefusal();
  if (opened.kind_ == FileKind::Regular) {
    // The system refuses to write a read-only file, but not everywhere (Wine run by root): the
    // attribute is looked at here, so that it holds the same for everyone.
    BY_HANDLE_FILE_INFORMATION about{};
    if (access != Access::Read && GetFileInformationByHandle(h, &about) &&
        (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
      Raise(Err::PathFileAccessError);
    LARGE_INTEGER size{};
    if (access == Access::Output) {
      if (!SetEndOfFile(h)) Raise(WriteErrorNumber(GetLastError()));
    } else if (GetFileSizeEx(h, &size)) {
      opened.length_ = static_cast<std::uint64_t>(size.QuadPart);
    }
  }
  opened.writable_ = access != Access::Read;
  *this = std::move(opened);
}

// Closes without reporting a failure, unlike Close.
void File::Release(Native handle) { CloseHandle(HandleOf(handle)); }

std::size_t File::Read(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Read)) Raise(Err::DeviceIOError);
  // The system takes a 32-bit count, so one call reads at most 1 GiB: a request for 3 GiB gets
  // 1073741824 bytes or fewer. Callers must go by the returned count; for a request above zero, 0
  // means the end of the file.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(HandleOf(handle_), buffer, want, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    Raise(Err::DeviceIOError);
  }
  return got;
}

// Reads at a given offset, but the handle is a synchronous one, so the system still moves its
// position behind the bytes read. A later Read that must start elsewhere needs SetPosition first.
std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  if (Injected(FileOperation::Read)) Raise(Err::DeviceIOError);
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  // The offset goes in as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(HandleOf(handle_), buffer, want, &got, &where)) {
    // With an explicit offset, starting at or behind the end is reported as this error and not as
    // a successful read of nothing.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    Raise(Err::DeviceIOError);
  }
  return got;
}

void File::Write(std::string_view bytes) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  // An appending write holds the file for as long as it takes (Hold).
  struct Held {
    File& file;
    explicit Held(File& f) : file(f) { file.Hold(); }
    ~Held() { file.Let(); }
  } held(*this);
  if (Injected(FileOperation::Write)) Raise(WriteErrorNumber(GetLastError()));
  const bool cutShort = Injected(FileOperation::ShortWrite);
  const DWORD cutError = GetLastError();
  if (cutShort) bytes = bytes.substr(0, bytes.size() / 2);
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(HandleOf(handle_), bytes.data(), want, &put, nullptr))
      Raise(WriteErrorNumber(GetLastError()));
    if (put == 0) Raise(Err::DiskFull);
    written_ += put;
    bytes.remove_prefix(put);
  }
  if (cutShort) Raise(WriteErrorNumber(cutError));
}

// Takes bytes off the end of the file, measured from its present length: 10 less 4 leaves 6. The
// position of the main handle is not touched.
void File::CutBack(std::uint64_t bytes) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(handle_), &size)) Raise(Err::DeviceIOError);
  // A handle that may only append cannot set the end: a second one of the same file can.
  HANDLE h = ReOpenFile(HandleOf(handle_), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  if (h == INVALID_HANDLE_VALUE) Raise(WriteErrorNumber(GetLastError()));
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  LARGE_INTEGER at{};
  // Asking for more than there is empties the file; the plain unsigned subtraction would wrap
  // round to a huge length.
  at.QuadPart = static_cast<LONGLONG>(length > bytes ? length - bytes : 0);
  const bool cut = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  // Fetched before CloseHandle, which could overwrite it.
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (!cut) Raise(WriteErrorNumber(code));
}

void File::Close() {
  if (handle_ == kNoHandle) return;
  HANDLE h = HandleOf(std::exchange(handle_, kNoHandle));
  holds_ = 0;  // the lock goes with the handle
  const bool injected = Injected(FileOperation::Close);
  const DWORD code = injected ? GetLastError() : 0;
  if ((!CloseHandle(h) || injected) && writable_)
    Raise(WriteErrorNumber(injected ? code : GetLastError()));
}

// Counts from the start of the file. A position behind the end is accepted and does not lengthen
// the file by itself.
void File::SetPosition(std::uint64_t offset) {
  if (handle_ == kNoHandle) Raise(Err::BadFileNameOrNumber);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(HandleOf(handle_), at, nullptr, FILE_BEGIN)) Raise(Err::DeviceIOError);
}

void File::Truncate(std::uint64_t length) {
  // SetEndOfFile cuts at the current position, so the position must be set first. It stays at
  // length afterwards, and a length beyond the end makes the file longer.
  SetPosition(length);
  if (!SetEndOfFile(HandleOf(handle_))) Raise(WriteErrorNumber(GetLastError()));
}

void RemoveFile(const Text& name) {
  const std::wstring path = NativeName(name, Err::BadFileNameOrNumber);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const DWORD attributes = AttributesOf(path, data);
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
    Raise(Err::PathFileAccessError);
  // Deleting would remove the file that a link leads to, not the link.
  if (win32::ReachedThroughHiddenLink(name)) Raise(Err::PathFileAccessError);
  if (!DeleteFileW(path.c_str())) Raise(Err::PathFileAccessError);
}

std::int64_t FileLength(const Text& name) {
  const std::wstring path = NativeName(name, Err::BadFileNameOrNumber);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (AttributesOf(path, data) & FILE_ATTRIBUTE_DIRECTORY) Raise(Err::PathFileAccessError);
  // The size comes in two 32-bit halves, and the high one is widened before the shift: high 1 and
  // low 5 give 4294967301.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace platform

namespace platform {
namespace {

// The volume's serial number and the file index of the file a name stands for.
bool IndexOf(const std::wstring& path, std::uint64_t& volume, std::uint64_t& index) {
  // No right to the contents is asked for: a file that another program holds still answers.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The backup flag in the call above is what allows a directory to be opened too.
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION about{};
  const bool known = GetFileInformationByHandle(h, &about) != 0;
  CloseHandle(h);
  if (!known) return false;
  volume = about.dwVolumeSerialNumber;
  // The index is unique only within its volume, so the two numbers have to be compared together.
  index = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return true;
}

bool SizeAndTime(const Text& name, std::uint64_t& size, std::uint64_t& time) {
  if (name.empty() || name.find(u'\0') != Text::npos) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win32::Wide(name).c_str(), GetFileExInfoStandard, &data)) return false;
  size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The two halves form one number, which is only compared for equality here.
  time = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace

FileIdentity::FileIdentity(const Text& name) {
  // The index is asked for only when size and time were found. If either step fails, the identity
  // counts as not existing, and both comparisons then answer false.
  exists_ = SizeAndTime(name, size_, time_) && IndexOf(win32::Wide(name), device_, number_);
}

// Compares the file and not the spelling: two hard links to one file are the same. A name that
// cannot be opened is never the same.
bool FileIdentity::SameAs(const Text& name) const {
  std::uint64_t device = 0, number = 0;
  return exists_ && !name.empty() && name.find(u'\0') == Text::npos &&
         IndexOf(win32::Wide(name), device, number) && device == device_ && number == number_;
}

bool FileIdentity::SameAsUnchanged(const Text& name) const {
  // The attributes come without opening the file: only a file of the same size and time is
  // opened to be told apart.
  std::uint64_t size = 0, time = 0;
  return exists_ && SizeAndTime(name, size, time) && size == size_ && time == time_ && SameAs(name);
}

void RemoveAbandonedFiles(const Text& directory, const Text& prefix, const Text& suffix) {
  if (directory.find(u'\0') != Text::npos || prefix.find_first_of(u"\\/*?") != Text::npos ||
      suffix.find_first_of(u"\\/*?") != Text::npos)
    return;
  Text folder = directory;
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileW(win32::Wide(folder + prefix + u"*" + suffix).c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    const Text name(found.cFileName, found.cFileName + wcslen(found.cFileName));
    const std::size_t digits = name.size() - std::min(name.size(), prefix.size() + suffix.size());
    bool ours =
        digits >= 1 && digits <= 9 && name.size() > prefix.size() + suffix.size() &&
        win32::LowerCase(name.substr(0, prefix.size())) == win32::LowerCase(prefix) &&
        win32::LowerCase(name.substr(name.size() - suffix.size())) == win32::LowerCase(suffix);
    for (std::size_t i = prefix.size(); ours && i < prefix.size() + digits; ++i)
      ours = name[i] >= u'0' && name[i] <= u'9';
    const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SYSTEM;
    // A file that a save still holds open cannot be deleted: it stays.
    if (ours && !(found.dwFileAttributes & kept)) DeleteFileW(win32::Wide(folder + name).c_str());
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
}

// Nothing is checked on this system.
void CheckSharedDirectoryRules(const Text&) {}

// For a link, answers the file at the end of the whole chain. A name that is no link comes back as
// spelled, even if a directory above it is one, and so does a link whose target cannot be
// resolved.
Text WrittenFileName(const Text& name) {
  const std::filesystem::path path = NativePath(name);
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return name;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? name : PathText(real);
}

}  // namespace platform
