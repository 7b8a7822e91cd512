#pragma once
// The desktop services on Win32: message boxes, the busy pointer, processing of waiting
// messages, the system's file dialogs and the end of the program; and the host that gives each
// shown form its window.
#include <functional>
#include <memory>
#include <unordered_map>

#include "runtime/Desktop.h"
#include "ui/controls/Form.h"
#include "ui/controls/FormWindows.h"
#include "ui/win32/Win32Ui.h"

class FormWindow;

class Win32Desktop : public Desktop, public FormWindowHost<FormWindow> {
 public:
  // Installs itself as the desktop and the form host.
  Win32Desktop();
  ~Win32Desktop() override;

  MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                        const Text& title) override;
  void SetPointer(Pointer pointer) override;
  void DoEvents() override;
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;
  void EndProgram() override;

  void FormShown(Form& form) override;
  // Runs the message loop until the program ends; the exit code.
  int Run();
  // Hands one message to its form's keyboard handling or to its window.
  static void Dispatch(MSG& msg);

  // The program ends when the last of its windows is closed (tests turn this off).
  bool quitWhenNoWindowRemains = true;
  // Tests: called with each file dialog's settings instead of the system's dialog, answering
  // as the system does (the extended error of a failure in error).
  std::function<BOOL(OPENFILENAMEW&, DWORD& error)> onFileDialog;

 private:
  std::unique_ptr<FormWindow> MakeWindow(Form& form) override;
  // The program ends once no window is visible, when quitWhenNoWindowRemains.
  void Unloaded() override;

  HWND owner_ = nullptr;
};
