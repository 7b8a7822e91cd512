/*
 * Small helpers that answer a plain value instead of raising, and one that sets the pointer.
 */
#include "runtime/basUtils.h"

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/Desktop.h"
#include "runtime/Files.h"

Boolean FileExists(const Text& fileName) {
  try {
    // A missing file makes FileLen raise error 53, which the catch turns into False.
    return FileLen(fileName) > 0 ? True : False;
  } catch (...) {
    return False;
  }
}

Integer StrToBool(const Text& pText) {
  try {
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
