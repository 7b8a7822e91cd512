#pragma once
// Checked integer arithmetic: a result outside the type's range raises error 6 (Overflow);
// nothing ever wraps.
#include <cstdint>

#include "common/RuntimeError.h"
#include "common/Types.h"

inline Integer CheckedInteger(std::int64_t v) {
  if (v < INT16_MIN || v > INT16_MAX) Raise(Err::Overflow);
  return static_cast<Integer>(v);
}

inline Long CheckedLong(std::int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) Raise(Err::Overflow);
  return static_cast<Long>(v);
}

inline Integer Add16(Integer a, Integer b) {
  return CheckedInteger(std::int64_t{a} + std::int64_t{b});
}
inline Long Add32(Long a, Long b) { return CheckedLong(std::int64_t{a} + std::int64_t{b}); }

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2, 3.5 -> 4), and raises
// error 6 when the result does not fit.
Integer CInt(double v);
Long CLng(double v);
