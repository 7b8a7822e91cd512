/*
 * Converts doubles to 16-bit and 32-bit integers, rounding before the range test.
 */
#include "common/Checked.h"

#include <cmath>

namespace {
double RoundHalfEven(double v) {
  // Not nearbyint: that would depend on the floating-point rounding mode in force.
  double f = std::floor(v);
  double diff = v - f;
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1.0;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}
}  // namespace

Integer CInt(double v) {
  // NaN fails both range comparisons below, so it must be caught here.
  if (std::isnan(v)) Raise(Err::Overflow);
  double r = RoundHalfEven(v);
  // 32767.4 rounds to 32767 and passes; 32767.5 rounds to 32768 and raises.
  if (r < INT16_MIN || r > INT16_MAX) Raise(Err::Overflow);
  return static_cast<Integer>(r);
}

Long CLng(double v) {
  if (std::isnan(v)) Raise(Err::Overflow);
  double r = RoundHalfEven(v);
  if (r < INT32_MIN || r > INT32_MAX) Raise(Err::Overflow);
  return static_cast<Long>(r);
}
