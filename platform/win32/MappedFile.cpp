// Views of a file through file mappings. Each view has a mapping object of its own, made at the
// file's size of the moment and closed at once (the view keeps it alive), so that a file that
// changed between views is mapped as it is now.
#include "platform/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/File.h"
#include "platform/win32/Win32.h"

namespace platform {
namespace {

// The view being read, for the exception handler: a view whose pages can no longer be read (a
// file on a share that went away) raises an in-page error, which would end the program.
std::atomic<std::uintptr_t> gViewBegin{0};
std::atomic<std::uintptr_t> gViewEnd{0};
std::atomic<bool> gCut{false};

// A page of the view that can no longer be read: an in-page error, or under Wine, whose host
// programs can cut a file short while it is viewed, a read access violation (a read of a view
// can fail in no other way). A view is mapped in one piece: no single page of it can be
// exchanged, and nothing else can be put inside it. So the whole view gives way to committed
// zeros at the same addresses, and all of it, the part already read included, then reads as
// zeros.
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const bool vanished =
      record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR ||
      (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->ExceptionInformation[0] == 0);
  if (!vanished) return EXCEPTION_CONTINUE_SEARCH;
  const auto at = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
  const std::uintptr_t begin = gViewBegin.load();
  const std::uintptr_t end = gViewEnd.load();
  if (at < begin || at >= end) return EXCEPTION_CONTINUE_SEARCH;
  void* base = reinterpret_cast<void*>(begin);
  if (!UnmapViewOfFile(base)) return EXCEPTION_CONTINUE_SEARCH;
  gViewBegin = 0;
  gViewEnd = 0;
  // Should the addresses be taken meanwhile, the read fails again and ends the program, as it
  // would have without this handler.
  if (VirtualAlloc(base, end - begin, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != base)
    return EXCEPTION_CONTINUE_SEARCH;
  gCut = true;
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] { AddVectoredExceptionHandler(1, &OnException); });
}

// Views begin at a multiple of this (64 KiB), not of the page size.
std::uint64_t Granularity() {
  static const std::uint64_t granularity = [] {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<std::uint64_t>(info.dwAllocationGranularity);
  }();
  return granularity;
}

HANDLE FileOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

void* MapPart(HANDLE file, std::uint64_t base, std::size_t span) {
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return nullptr;
  void* p = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(base >> 32),
                          static_cast<DWORD>(base), span);
  CloseHandle(mapping);
  return p;
}

// The file is shorter now than the view asks: it was cut short before it could be viewed. What
// is left of the part is read into committed zeros, so that it reads as a view does whose pages
// vanished.
void* CopyPart(HANDLE file, std::uint64_t base, std::size_t span, std::uint64_t fileSize) {
  void* p = VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(p);
  const std::uint64_t end = std::min<std::uint64_t>(base + span, fileSize);
  for (std::uint64_t at = base; at < end;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(end - at, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, bytes + (at - base), want, &got, &where) || got == 0) break;
    at += got;
  }
  DWORD previous = 0;
  VirtualProtect(p, span, PAGE_READONLY, &previous);
  gCut = true;
  return p;
}

// A view is either mapped or, once copied or given way to zeros, memory of its own.
void Release(void* view) {
  MEMORY_BASIC_INFORMATION about{};
  if (VirtualQuery(view, &about, sizeof about) == sizeof about && about.Type == MEM_PRIVATE)
    VirtualFree(view, 0, MEM_RELEASE);
  else
    UnmapViewOfFile(view);
}

}  // namespace

MappedFile::~MappedFile() {
  if (view_) {
    if (gViewBegin.load() == reinterpret_cast<std::uintptr_t>(view_)) {
      gViewBegin = 0;
      gViewEnd = 0;
    }
    Release(view_);
  }
  if (handle_ != -1) CloseHandle(FileOf(handle_));
}

bool MappedFile::Open(const Text& name) {
  const std::wstring path = win32::Wide(name);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  return Adopt(reinterpret_cast<std::intptr_t>(file));
}

bool MappedFile::Open(const File& file) {
  if (!file.IsOpen()) return false;
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), FileOf(file.NativeHandle()), GetCurrentProcess(), &own,
                       0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  return Adopt(reinterpret_cast<std::intptr_t>(own));
}

bool MappedFile::Adopt(std::intptr_t handle) {
  HANDLE file = FileOf(handle);
  // Only a regular file with something in it: a device, a pipe or a directory is read, and a
  // mapping of nothing cannot be made.
  BY_HANDLE_FILE_INFORMATION about{};
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
      (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
      !GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
    CloseHandle(file);
    return false;
  }
  InstallHandler();
  if (handle_ != -1) CloseHandle(FileOf(handle_));
  handle_ = handle;
  gCut = false;
  return true;
}

const std::uint8_t* MappedFile::View(std::uint64_t offset, std::size_t length) {
  if (handle_ == -1 || length == 0) return nullptr;
  HANDLE file = FileOf(handle_);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return nullptr;
  const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
  const std::uint64_t base = offset & ~(Granularity() - 1);
  const std::size_t span = static_cast<std::size_t>(offset - base) + length;
  // A view cannot reach past the end of its file.
  void* p = offset + length <= fileSize ? MapPart(file, base, span)
                                        : CopyPart(file, base, span, fileSize);
  if (!p) return nullptr;
  gViewBegin = reinterpret_cast<std::uintptr_t>(p);
  gViewEnd = reinterpret_cast<std::uintptr_t>(p) + span;
  if (view_) Release(view_);
  view_ = p;
  viewLength_ = span;
  return static_cast<const std::uint8_t*>(p) + (offset - base);
}

bool MappedFile::Cut() const { return gCut.load(); }

std::uint64_t MappedFile::FailedAt() const { return UINT64_MAX; }

}  // namespace platform
