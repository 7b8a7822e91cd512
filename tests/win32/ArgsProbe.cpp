// Writes how its command line arrived into the file named by its first argument (UTF-8): the
// argument text the platform gives, then each argument as the C runtime split it, one a line.
#include "platform/win32/Win32.h"
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <fstream>

#include "common/Text.h"
#include "platform/Process.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 1;
  std::ofstream out(argv[1], std::ios::binary);
  out << ToUtf8(platform::CommandLineArguments()) << '\n';
  for (int i = 2; i < __argc; ++i) out << ToUtf8(FromCodePage(__argv[i])) << '\n';
  return out ? 0 : 1;
}
