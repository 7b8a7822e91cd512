/*
 * Each showing packs the stored settings into one request, and the stored name is replaced only
 * after the cancel and length checks, so a failed call leaves the earlier one.
 */
#include "ui/controls/CommonDialog.h"

#include "common/RuntimeError.h"

void CommonDialog::Show(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.fileName = fileName_;
  request.defaultExt = defaultExt_;
  request.filter = filter_;
  request.initDir = initDir_;
  request.dialogTitle = dialogTitle_;
  request.flags = flags_;
  request.maxFileSize = maxFileSize_;
  FileDialogAnswer answer = TheDesktop().ShowFileDialog(request);
  if (!answer.chosen) {
    if (cancelError_) Raise(Err::CancelError, u"Cancel was selected.");
    return;
  }
  // The system's dialog needs room for the answer and its terminating NUL.
  if (answer.fileName.size() >= static_cast<size_t>(maxFileSize_ > 0 ? maxFileSize_ : 0))
    Raise(Err::FileNameBufferTooSmall);
  // With the initial limit of 260, the longest name that gets here has 259 characters.
  fileName_ = answer.fileName;
}
