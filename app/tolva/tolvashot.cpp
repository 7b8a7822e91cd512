// Draws the program's windows into PNG files: each tab of the main window the way it opens, the
// options with the results file controls shown, a search over the files named on the command
// line clicked on Go, the About box, and the tree browser filled from a directory.
//   tolvashot OUTDIR [--tree DIR] [SEARCHTEXT FILE...]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTreeView>
#include <cstdio>
#include <cstring>

#include "common/Text.h"
#include "engine/basTolva.h"
#include "platform/SystemText.h"
#include "runtime/basGlobal.h"
#include "ui/controls/AppendedText.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/frmTreeView.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtText.h"

namespace {
bool Save(QtDesktop& desktop, Form& form, const QString& path) {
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
    std::fprintf(stderr, "usage: tolvashot OUTDIR [--tree DIR] [SEARCHTEXT FILE...]\n");
    return 2;
  }
  int next = 2;
  const char* treeDirectory = nullptr;
  if (argc > 3 && std::strcmp(argv[2], "--tree") == 0) {
    treeDirectory = argv[3];
    next = 4;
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
    if (argc > next + 1) {
      form.txtTarget.UserType(FromUtf8(argv[next]));
      for (int i = next + 1; i < argc; ++i) {
        form.txtFileToSearch.UserType(
            FromQString(QDir::cleanPath(QDir::current().absoluteFilePath(argv[i]))));
        form.txtFileToSearch.UserLoseFocus();
      }
      form.cbDisplayLineNumbers.Value(1);
      form.picGo.UserClick();
      ok = Save(desktop, form, out.filePath("window-example.png")) && ok;
    }
    form.About.UserClick();
    ok = Save(desktop, AboutForm(), out.filePath("about.png")) && ok;
    AboutForm().Unload();
    if (treeDirectory) {
      frmTreeView& tree = TreeViewForm();
      tree.startDirectory =
          FromQString(QDir::cleanPath(QDir::current().absoluteFilePath(treeDirectory)));
      form.cmdTreeView.UserClick();
      tree.cmdInit.UserClick();
      if (auto* view = qobject_cast<QTreeView*>(desktop.WindowOf(tree).WidgetOf(tree.tvDir)))
        view->expandAll();
      // A click on the first entry of a subdirectory shows its full path below the tree.
      for (Node* root : tree.tvDir.Roots())
        if (!root->Children().empty()) {
          tree.tvDir.UserNodeClick(*root->Children().front());
          break;
        }
      ok = Save(desktop, tree, out.filePath("tree.png")) && ok;
    }
    return ok ? 0 : 1;
  } catch (const ProgramEnded&) {
    return 1;
  }
}
