#pragma once
// The desktop services on Qt: message boxes, the busy pointer, processing of waiting events, the
// file dialogs and the end of the program; and the host that gives each shown form its window.
#include <QStringList>
#include <memory>
#include <unordered_map>

#include "runtime/Desktop.h"
#include "ui/controls/Form.h"
#include "ui/controls/FormWindows.h"

class FormWindow;
class QFileDialog;

class QtDesktop : public Desktop, public FormWindowHost<FormWindow> {
 public:
  // Installs itself as the desktop and the form host; a QApplication must exist.
  QtDesktop();
  ~QtDesktop() override;

  MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                        const Text& title) override;
  void SetPointer(Pointer pointer) override;
  void DoEvents() override;
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;
  void EndProgram() override;

  void FormShown(Form& form) override;

  // The program ends when the last of its windows is closed (main() turns this on; Qt's own
  // rule leaves out the About box, a tool window).
  bool quitWhenNoWindowRemains = false;

  // Tests: called with each file dialog before it runs, so that it can be answered.
  std::function<void(QFileDialog&)> onFileDialog;

 private:
  std::unique_ptr<FormWindow> MakeWindow(Form& form) override;
  // The program ends once no window is visible, when quitWhenNoWindowRemains.
  void Unloaded() override;

  bool busy_ = false;
};

// The dialog's answer in the component's form: one full name, or with several names the
// directory, NUL, and each name, NUL-separated.
FileDialogAnswer ComposeFileDialogAnswer(const QStringList& chosen);
// A filter of "description|pattern|description|pattern" pairs as Qt's name filters.
QStringList NameFilters(const Text& filter);
