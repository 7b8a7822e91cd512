#pragma once
// The number of the run-time error a piece of code raises, or 0 when it raises none.
#include "common/RuntimeError.h"

template <typename F>
Long ErrorOf(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}
