#include "Guard.h"

#include <exception>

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
  } catch (const RuntimeError& e) {
    ReportError(where, e);
  } catch (const std::exception& e) {
    ReportError(where, 51, u"Internal error: " + FromUtf8(e.what()));
  }
}
