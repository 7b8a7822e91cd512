// A folder's entries on Windows: wide names, sorted by their code units.
#include "platform/FolderListing.h"

#include <algorithm>

#include "common/RuntimeError.h"
#include "platform/win32/Win32.h"

namespace platform {
namespace {

struct Find {
  HANDLE handle;
  ~Find() { FindClose(handle); }
};

EntryKind KindOf(const WIN32_FIND_DATAW& record) {
  // Symbolic links and junctions alike: what they lead to is not walked.
  if (record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  if (record.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const Text& folder) {
  if (folder.empty()) Raise(Err::PathNotFound);
  if (folder.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
  std::wstring pattern = win32::Wide(folder);
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW record{};
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &record, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {};  // nothing in it, not even "."
    Raise(code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME
              ? Err::PathNotFound
              : Err::PathFileAccessError);
  }
  Find find{h};
  std::vector<FolderEntry> entries;
  do {
    const wchar_t* n = record.cFileName;
    if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) continue;
    const bool hidden =
        (record.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    entries.push_back({win32::FromWide(n, wcslen(n)), KindOf(record), hidden});
  } while (FindNextFileW(find.handle, &record));
  if (GetLastError() != ERROR_NO_MORE_FILES) Raise(Err::PathFileAccessError);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace platform
