#include "ui/controls/Guard.h"

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

void Guarded(const Text& where, const std::function<void()>& action) {
  if (ProgramHasEnded()) return;
  try {
    action();
  } catch (const ProgramEnded&) {
    // The windows are closed and the event loop is told to stop; nothing more runs.
  } catch (...) {
    ReportError(where, TrappedError());
  }
}
