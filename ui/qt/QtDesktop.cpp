#include "ui/qt/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "ui/controls/AppendedText.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtText.h"

namespace {
QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ToQtButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OKCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

MsgAnswer FromQtButton(int button, MsgButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return MsgAnswer::OK;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    case QMessageBox::Retry:
      return MsgAnswer::Retry;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    default:  // closed with Esc or the close box
      return buttons == MsgButtons::OK      ? MsgAnswer::OK
             : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                            : MsgAnswer::Cancel;
  }
}

// The fonts the forms name, where this system lacks them: look-alikes of similar width.
void SubstituteFonts() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
  QFont::insertSubstitutions("Comic Sans MS", {"Comic Neue", "Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

QWidget* DialogParent() { return QApplication::activeWindow(); }
}  // namespace

QtDesktop::QtDesktop() {
  SubstituteFonts();
  // The program's icon, for every window and message box (the window manager's
  // _NET_WM_ICON); built into the program, so it shows wherever the program is started from.
  Q_INIT_RESOURCE(tolva_icon);  // kept by the linker, though in a static library
  QIcon icon;
  for (int size : {16, 32, 48, 128}) icon.addFile(QString(":/tolva/tolva-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  SetDesktop(this);
  SetFormHost(this);
}

QtDesktop::~QtDesktop() {
  SetFormHost(nullptr);
  SetDesktop(nullptr);
  windows_.Clear();
  if (busy_) QApplication::restoreOverrideCursor();
}

MsgAnswer QtDesktop::ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                                 const Text& title) {
  QMessageBox box(ToQtIcon(icon), ToQString(title), ToQString(prompt), ToQtButtons(buttons),
                  DialogParent());
  return FromQtButton(box.exec(), buttons);
}

void QtDesktop::SetPointer(Pointer pointer) {
  bool busy = pointer == Pointer::Hourglass;
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtDesktop::DoEvents() {
  FlushAppendedText();
  QCoreApplication::processEvents();
  // Exit chosen while waiting events were processed: the handler that asked for them stops too.
  if (ProgramHasEnded()) throw ProgramEnded();
}

FileDialogAnswer ComposeFileDialogAnswer(const QStringList& chosen) {
  FileDialogAnswer answer;
  if (chosen.isEmpty()) return answer;
  answer.chosen = true;
  if (chosen.size() == 1) {
    answer.fileName = FromQString(QDir::toNativeSeparators(chosen.front()));
    return answer;
  }
  answer.fileName = FromQString(QDir::toNativeSeparators(QFileInfo(chosen.front()).absolutePath()));
  for (const QString& name : chosen)
    answer.fileName += u'\0' + FromQString(QFileInfo(name).fileName());
  return answer;
}

QStringList NameFilters(const Text& filter) {
  QStringList parts = ToQString(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    // Qt reads the patterns from the parentheses at the end: a description that shows its own
    // gives them up for the real ones.
    QString description = parts[i].trimmed();
    qsizetype open = description.lastIndexOf(u'(');
    if (description.endsWith(u')') && open > 0) description = description.left(open).trimmed();
    filters << description + " (" + patterns + ")";
  }
  return filters;
}

FileDialogAnswer QtDesktop::ShowFileDialog(const FileDialogRequest& request) {
  FlushAppendedText();
  QFileDialog dialog(DialogParent());
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (request.save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (request.flags & OFN::AllowMultiSelect)
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else if (request.flags & OFN::FileMustExist)
    dialog.setFileMode(QFileDialog::ExistingFile);
  else
    dialog.setFileMode(QFileDialog::AnyFile);
  // The system's save dialog of the original asks nothing before an existing file is chosen.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  Text ext = request.defaultExt;
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  if (!ext.empty()) dialog.setDefaultSuffix(ToQString(ext));
  if (!request.filter.empty()) dialog.setNameFilters(NameFilters(request.filter));
  if (!request.dialogTitle.empty())
    dialog.setWindowTitle(ToQString(request.dialogTitle));
  else
    dialog.setWindowTitle(request.save ? "Save As" : "Open");
  if (!request.initDir.empty()) dialog.setDirectory(ToQString(request.initDir));
  // The start name: the first name of a last multiple choice is its directory.
  Text start = request.fileName.substr(0, request.fileName.find(u'\0'));
  if (!start.empty()) {
    QFileInfo info(ToQString(start));
    if (info.isDir()) {
      dialog.setDirectory(info.absoluteFilePath());
    } else {
      if (request.initDir.empty() && info.dir().exists()) dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  }
  if (onFileDialog) onFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  QStringList chosen = dialog.selectedFiles();
  // A name typed without an extension receives the default one, as the system's dialog does.
  if (!ext.empty() && dialog.fileMode() == QFileDialog::AnyFile)
    for (QString& name : chosen)
      if (QFileInfo info(name); info.suffix().isEmpty() && !info.exists())
        name += "." + ToQString(ext);
  return ComposeFileDialogAnswer(chosen);
}

void QtDesktop::EndProgram() {
  windows_.WithdrawAll();
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

std::unique_ptr<FormWindow> QtDesktop::MakeWindow(Form& form) {
  return std::make_unique<FormWindow>(form);
}

void QtDesktop::FormShown(Form& form) {
  FormWindow& window = WindowOf(form);
  window.show();
  window.raise();
  window.activateWindow();
}

void QtDesktop::Unloaded() {
  if (!quitWhenNoWindowRemains) return;
  // Once the window that is closing has gone from the screen.
  QTimer::singleShot(0, QCoreApplication::instance(), [this] {
    if (!windows_.Any([](const FormWindow& window) { return window.isVisible(); }))
      QCoreApplication::quit();
  });
}
