/*
 * Small helpers for files, texts and the mouse pointer; the first two answer failures with a plain
 * no.
 */
#include "basUtils.h"

#include "Desktop.h"
#include "Files.h"
#include "RuntimeError.h"
#include "Text.h"

Boolean FileExists(const Text& fileName) {
  try {
    // A file of length 0 gives False too.
    return FileLen(fileName) > 0 ? True : False;
  } catch (...) {
    return False;
  }
}

Integer StrToBool(const Text& pText) {
  try {
    // Yes is 1 here, not True (-1).
    return UCase(pText) == u"TRUE" ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void SetBusy(Boolean pBusy) {
  TheDesktop().SetPointer(pBusy == True ? Pointer::Hourglass : Pointer::Default);
  TheDesktop().DoEvents();
  TheDesktop().DoEvents();
}
