#pragma once
// The one error reporter: a modal "oops" box with the critical icon and an OK button that reads
// where, ": Error ", the number and ", " and the description.
#include "RuntimeError.h"
#include "Types.h"

void ReportError(const Text& where, Long number, const Text& description);
inline void ReportError(const Text& where, const RuntimeError& e) {
  ReportError(where, e.Number(), e.Description());
}
