#include "platform/Console.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/Text.h"
#include "platform/win32/Win32.h"

// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

namespace platform {

namespace {

std::FILE* StreamOf(StandardStream stream) {
  return stream == StandardStream::Output ? stdout : stderr;
}

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

void SetBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

std::string_view StandardLineEnd() { return "\r\n"; }

bool IsConsole(StandardStream stream) {
  const HANDLE handle = HandleOf(stream);
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void WriteConsoleText(StandardStream stream, const Text& text) {
  std::fflush(StreamOf(stream));
  const HANDLE handle = HandleOf(stream);
  const std::wstring wide = win32::Wide(text);
  // A console takes a bounded amount at once; a surrogate pair stays whole.
  constexpr std::size_t kChunk = 16 << 10;
  std::size_t at = 0;
  while (at < wide.size()) {
    std::size_t n = std::min(kChunk, wide.size() - at);
    if (at + n < wide.size() && wide[at + n - 1] >= 0xD800 && wide[at + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(n), &written, nullptr)) return;
    at += n;
  }
}

void WriteStandardText(StandardStream stream, const Text& text) {
  if (IsConsole(stream)) {
    WriteConsoleText(stream, text);
    return;
  }
  const std::string bytes = ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), StreamOf(stream));
}

Text ProgramArgument(char** argv, int i) {
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    Text text;
    const bool there = i < count;
    if (there) text = win32::FromWide(wide[i], wcslen(wide[i]));
    LocalFree(wide);
    if (there) return text;
  }
  return FromCodePage(argv[i]);
}

}  // namespace platform
