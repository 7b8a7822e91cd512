// An open file judged by its handle on Windows: its type, its volume and index, and its final
// name, so that the results file is judged by what was opened.
#include "platform/OpenedFile.h"

#include <string>

#include "platform/Shell.h"
#include "platform/win32/Names.h"
#include "platform/win32/Win32.h"

namespace platform {
namespace {

HANDLE HandleOf(const File& file) { return reinterpret_cast<HANDLE>(file.NativeHandle()); }

}  // namespace

OpenedFile Describe(const File& file) {
  OpenedFile about;
  if (!file.IsOpen()) return about;
  const HANDLE h = HandleOf(file);
  const DWORD type = GetFileType(h);
  about.kind = file.Kind();
  about.device = type != FILE_TYPE_DISK;
  about.path = win32::FinalName(h);
  return about;
}

bool RunsWhenOpened(const File& file) {
  const Text path = Describe(file).path;
  return !path.empty() && RunsWhenOpened(path);
}

bool ReadAsCommands(const File& file) {
  const Text path = Describe(file).path;
  return !path.empty() && ReadAsCommands(path);
}

FileIdentity::FileIdentity(const File& file) {
  BY_HANDLE_FILE_INFORMATION about{};
  if (!file.IsOpen() || !GetFileInformationByHandle(HandleOf(file), &about)) return;
  exists_ = true;
  device_ = about.dwVolumeSerialNumber;
  number_ = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  size_ = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  time_ = (static_cast<std::uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32) |
          about.ftLastWriteTime.dwLowDateTime;
}

// The lock of appending writers: one byte far beyond any end a file reaches, so that it keeps no
// reader or writer of the file's bytes out.
void File::Lock(bool take) {
  OVERLAPPED beyond{};
  beyond.Offset = 0xFFFFFFFEu;
  beyond.OffsetHigh = 0x7FFFFFFFu;
  if (take)
    LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &beyond);
  else
    UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &beyond);
}

void File::Unmake() {
  if (handle_ == kNoHandle) return;
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER size{};
  Text name;
  if (made_ && GetFileSizeEx(h, &size) && size.QuadPart == 0) name = win32::FinalName(h);
  handle_ = kNoHandle;
  holds_ = 0;
  CloseHandle(h);
  if (!name.empty()) {
    const std::wstring wide(name.begin(), name.end());
    DeleteFileW(wide.c_str());
  }
}

}  // namespace platform
