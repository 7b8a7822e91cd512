// Draws the main window into PNG files: each tab the way it opens, the options with the results
// file controls shown, and a finished search over the files named on the command line.
//   tolvashot OUTDIR [SEARCHTEXT FILE...]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "FormWindow.h"
#include "QtDesktop.h"
#include "QtText.h"
#include "System.h"
#include "Text.h"
#include "basGlobal.h"
#include "basTolva.h"
#include "frmTolva.h"

namespace {
bool Save(QtDesktop& desktop, frmTolva& form, const QString& path) {
  QCoreApplication::processEvents();
  FlushAppendedText();
  QCoreApplication::processEvents();
  bool ok = desktop.WindowOf(form).grab().save(path);
  std::printf("%s%s\n", ok ? "" : "cannot write ", path.toLocal8Bit().constData());
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tolvashot OUTDIR [SEARCHTEXT FILE...]\n");
    return 2;
  }
  QApplication app(argc, argv);
  QtDesktop desktop;
  platform::InstallSystemText();
  QDir out(QString::fromLocal8Bit(argv[1]));
  out.mkpath(".");
  try {
    frmTolva& form = MainForm();
    form.Show();
    bool ok = Save(desktop, form, out.filePath("window-search.png"));
    form.tabMenu.Tab(1);
    ok = Save(desktop, form, out.filePath("window-options.png")) && ok;
    form.cbOutputToFile.Value(1);
    form.txtOutputFile.SetText(u"/tmp/Tolva0001.txt");
    ok = Save(desktop, form, out.filePath("window-options-file.png")) && ok;
    form.ResetToDefaults(True);
    form.tabMenu.Tab(0);
    if (argc > 3) {
      form.txtTarget.UserType(FromUtf8(argv[2]));
      for (int i = 3; i < argc; ++i) {
        form.txtFileToSearch.UserType(
            FromQString(QDir::cleanPath(QDir::current().absoluteFilePath(argv[i]))));
        form.txtFileToSearch.UserLoseFocus();
      }
      form.cbDisplayLineNumbers.Value(1);
      form.CopyToBehavior();
      Integer matches = Tolva(gBehavior(), &form.txtResults);
      form.lblMatchCount.Caption(DecimalText(matches) + (matches == 1 ? u" match" : u" matches") +
                                 u" found");
      form.lblMatchCount.Visible(True);
      ok = Save(desktop, form, out.filePath("window-example.png")) && ok;
    }
    return ok ? 0 : 1;
  } catch (const ProgramEnded&) {
    return 1;
  }
}
