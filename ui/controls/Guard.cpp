#include "Guard.h"

#include "Desktop.h"
#include "RuntimeError.h"
#include "Text.h"
#include "basErrorHandler.h"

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
