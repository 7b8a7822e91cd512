#pragma once
// The file-dialog component of a form: it keeps the settings last given to it and the name last
// chosen in it from one use to the next, and shows the system's open and save dialogs through
// the desktop.
#include "common/Types.h"
#include "runtime/Desktop.h"

class CommonDialog {
 public:
  const Text& FileName() const { return fileName_; }
  void FileName(const Text& v) { fileName_ = v; }
  Long Flags() const { return flags_; }
  void Flags(Long v) { flags_ = v; }
  const Text& DefaultExt() const { return defaultExt_; }
  void DefaultExt(const Text& v) { defaultExt_ = v; }
  // The file-name buffer in characters.
  Integer MaxFileSize() const { return maxFileSize_; }
  void MaxFileSize(Integer v) { maxFileSize_ = v; }
  Boolean CancelError() const { return cancelError_; }
  void CancelError(Boolean v) { cancelError_ = v; }
  const Text& Filter() const { return filter_; }
  void Filter(const Text& v) { filter_ = v; }
  const Text& InitDir() const { return initDir_; }
  void InitDir(const Text& v) { initDir_ = v; }
  const Text& DialogTitle() const { return dialogTitle_; }
  void DialogTitle(const Text& v) { dialogTitle_ = v; }

  // Shows the dialog and waits for it. A chosen name becomes FileName. On cancel FileName stays,
  // and with CancelError set error 32755 is raised. A name longer than the buffer raises 20476.
  void ShowOpen() { Show(false); }
  void ShowSave() { Show(true); }

 private:
  void Show(bool save);

  Text fileName_;
  Long flags_ = 0;
  Text defaultExt_;
  Integer maxFileSize_ = 260;
  Boolean cancelError_ = False;
  Text filter_;
  Text initDir_;
  Text dialogTitle_;
};
