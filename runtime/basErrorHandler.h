#pragma once
// The one error reporter: a modal "oops" box with the critical icon and an OK button that reads
// where, ": Error ", the number and ", " and the description.
#include "common/RuntimeError.h"
#include "common/Types.h"

void ReportError(const Text& where, Long number, const Text& description);
inline void ReportError(const Text& where, const RuntimeError& e) {
  ReportError(where, e.Number(), e.Description());
}
