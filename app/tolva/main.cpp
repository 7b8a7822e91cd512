// The window program: the Qt desktop, the main window, the event loop.
#include <QApplication>

#include "Desktop.h"
#include "QtDesktop.h"
#include "System.h"
#include "frmTolva.h"

int main(int argc, char** argv) {
  platform::RememberArguments(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tolva");
  QtDesktop desktop;
  platform::InstallSystemText();
  try {
    MainForm().Show();
  } catch (const ProgramEnded&) {
  }
  if (ProgramHasEnded()) return 0;
  return QApplication::exec();
}
