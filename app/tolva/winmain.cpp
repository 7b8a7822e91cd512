// The window program on Windows: the system's code page, the Win32 desktop, the program's entry
// with the command line read as wide text, then the message loop until no window remains open.
#include "entry/basMain.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "runtime/Desktop.h"
#include "ui/MainFormWindow.h"
#include "ui/win32/Win32Desktop.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  platform::InstallSystemText();
  Win32Desktop desktop;
  Main(MainFormWindow, SplitArguments(platform::CommandLineArguments()));
  // -o, an invalid options file name or a fatal start-up error: the program is over already.
  if (ProgramHasEnded()) return 0;
  return desktop.Run();
}
