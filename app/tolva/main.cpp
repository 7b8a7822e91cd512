// The window program: the system's code page and command line, the Qt desktop, the program's
// entry, then the event loop until no window remains open.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <fstream>
#include <string>
#include <vector>

#include "common/Text.h"
#include "entry/basMain.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "runtime/Desktop.h"
#include "ui/MainFormWindow.h"
#include "ui/controls/Form.h"
#include "ui/frmTolva.h"
#include "ui/qt/QtDesktop.h"

namespace {

// A hook for the tests that start the program the way the desktop does (xdg-open of an options
// file): what the window shows once the command line is done and the window is up, one line each
// in UTF-8, in the file that TOLVA_WINDOW_REPORT names: the search text, each file to search,
// the file-count label, and "Go at X,Y" with the middle of the Go button in the screen's pixels
// (or "no Go" while it is hidden), so that a test can click it.
void ReportWindow() {
  const std::string path = platform::EnvironmentValue("TOLVA_WINDOW_REPORT");
  if (path.empty() || !MainFormExists()) return;
  frmTolva& form = MainForm();
  std::string report = ToUtf8(form.txtTarget.GetText()) + "\n";
  for (Integer i = 0; i < form.cboFilesToSearch.ListCount(); ++i)
    report += ToUtf8(form.cboFilesToSearch.List(i)) + "\n";
  report += ToUtf8(form.lblSelectedFileCount.Caption()) + "\n";
  std::string go = "no Go";
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->accessibleName() != "Go" || !widget->isVisible()) continue;
    // In the screen's own pixels, whatever Qt's scale (QT_SCALE_FACTOR, a high-DPI screen): Qt
    // keeps a screen's top left as it is and scales what lies beyond it.
    const QPoint logical = widget->mapToGlobal(widget->rect().center());
    const QScreen* screen = widget->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QWindow* window = widget->window()->windowHandle();
    const qreal ratio = window ? window->devicePixelRatio() : 1.0;
    const QPoint middle = origin + (logical - origin) * ratio;
    go = "Go at " + std::to_string(middle.x()) + "," + std::to_string(middle.y());
  }
  std::ofstream(path, std::ios::binary) << report << go << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  platform::InstallSystemText();
  platform::RememberArguments(argc, argv);
  // Each argument is one piece, as the shell or the desktop split them: blanks and all.
  std::vector<Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(FromUtf8(argv[i]));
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
  Main(MainFormWindow, arguments);
  // -o, an invalid options file name or a fatal start-up error: the program is over already.
  if (ProgramHasEnded()) return 0;
  // Once the event loop runs, the window is on the screen where it will stay.
  QTimer::singleShot(0, &ReportWindow);
  return QApplication::exec();
}
