// The window program: the system's code page and command line, the Qt desktop, the program's
// entry, then the event loop until no window remains open.
#include <QApplication>
#include <cstdlib>

#include "Desktop.h"
#include "Form.h"
#include "MainFormWindow.h"
#include "QtDesktop.h"
#include "System.h"
#include "basMain.h"

int main(int argc, char** argv) {
  platform::InstallSystemText();
  platform::RememberArguments(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tolva");
  QtDesktop desktop;
  // Not when the main window closes while the About box is open: when none remains.
  QApplication::setQuitOnLastWindowClosed(false);
  desktop.quitWhenNoWindowRemains = true;
  // Qt ends the process with exit() when it loses its display; the forms, which outlive main(),
  // must not then reach back into the toolkit.
  std::atexit([] {
    SetFormHost(nullptr);
    SetDesktop(nullptr);
  });
  Main(MainFormWindow, platform::CommandLineArguments());
  // -o, an invalid options file name or a fatal start-up error: the program is over already.
  if (ProgramHasEnded()) return 0;
  return QApplication::exec();
}
