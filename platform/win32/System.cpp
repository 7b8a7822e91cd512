// The smaller services of kernel32: the temporary path, directory listings, the executable's
// directory and the command line.
#include <algorithm>
#include <string>
#include <vector>

#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32.h"

namespace platform {

// Each call asks the system afresh, and nothing is kept here between calls. The temporary path and
// listings come as code page bytes and are decoded with FromCodePage, while the executable's path
// and the command line come as wide strings. A listing starts with FindFirstEntry, goes on with
// FindNextEntry until that returns false, and needs FindCloseListing to release the handle its
// caller holds.
std::uint32_t QueryTempPath(std::uint32_t bufferLength, Text& buffer) {
  std::vector<char> bytes(bufferLength + 1, '\0');
  DWORD r = GetTempPathA(bufferLength, bufferLength ? bytes.data() : nullptr);
  if (r == 0 || r >= bufferLength) return r;  // nothing, or the size the answer needs
  Text path = FromCodePage(std::string_view(bytes.data(), r));
  // The buffer only grows; text past the terminator stays as it was.
  if (buffer.size() < bufferLength) buffer.resize(bufferLength, u'\0');
  std::copy(path.begin(), path.end(), buffer.begin());
  buffer[r] = u'\0';
  return r;
}

std::string EnvironmentValue(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD n =
        GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return std::string();
    if (n < value.size()) return ToUtf8(win32::FromWide(value.data(), n));
    value.resize(n);  // the answer is the room it needs
  }
}

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    unsigned n = 0;
    // Each step clears the lowest set bit, so the loop runs once per processor: 1011 becomes 1010,
    // 1000, then 0, giving 3.
    for (DWORD_PTR m = process; m; m &= m - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1u;
}

Text ExecutablePath() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return Text();
    // A result that fills the buffer has been cut short, so only a smaller count is a whole path.
    if (n < name.size()) return win32::FromWide(name.data(), n);
    name.resize(name.size() * 2);  // cut short: ask again with more room
  }
}

Text ExecutableDirectory() {
  Text path = ExecutablePath();
  std::size_t cut = path.find_last_of(u"\\/");
  // The separator is dropped too: "C:\app.exe" gives "C:".
  return cut == Text::npos ? Text() : path.substr(0, cut);
}

Text CommandLineArguments() {
  const wchar_t* line = GetCommandLineW();
  return ArgumentsAfterProgramName(line ? win32::FromWide(line, wcslen(line)) : Text());
}

// The system keeps the command line itself.
void RememberArguments(int, char**) {}

namespace {

// The name as the ANSI function gives it: in the code page, where a character the code page
// lacks is "?".
void CopyRecord(const WIN32_FIND_DATAW& record, FindData& data) {
  data.attributes = record.dwFileAttributes;
  data.fileName.fill(u'\0');
  const std::size_t length = wcsnlen(record.cFileName, MAX_PATH);
  Text name = FromCodePage(ToCodePage(win32::FromWide(record.cFileName, length)));
  std::copy_n(name.begin(), std::min(name.size(), data.fileName.size() - 1), data.fileName.begin());
}

}  // namespace

// The wide functions, which take names longer than MAX_PATH where the ANSI ones do not, with the
// pattern and the names passed through the code page as the ANSI ones pass them.
FindHandle FindFirstEntry(const Text& pattern, FindData& data) {
  if (pattern.empty() || pattern.find(u'\0') != Text::npos) return kInvalidFindHandle;
  WIN32_FIND_DATAW record{};
  HANDLE h = FindFirstFileW(win32::Wide(FromCodePage(win32::Ansi(pattern))).c_str(), &record);
  if (h == INVALID_HANDLE_VALUE) return kInvalidFindHandle;
  CopyRecord(record, data);
  return reinterpret_cast<FindHandle>(h);
}

bool FindNextEntry(FindHandle handle, FindData& data) {
  if (handle == kInvalidFindHandle) return false;
  WIN32_FIND_DATAW record{};
  if (!FindNextFileW(reinterpret_cast<HANDLE>(handle), &record)) return false;
  CopyRecord(record, data);
  return true;
}

void FindCloseListing(FindHandle handle) {
  if (handle != kInvalidFindHandle) FindClose(reinterpret_cast<HANDLE>(handle));
}

}  // namespace platform
