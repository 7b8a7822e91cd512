/*
 * Throws one exception of each kind and compares the number and description that TrappedError
 * makes of it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"

namespace {

RuntimeError Trapped(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    // TrappedError takes no argument and works on the exception being handled, so it has to be
    // called inside the handler.
    return TrappedError();
  }
  return RuntimeError(0, u"nothing thrown");
}

}  // namespace

TEST(TrappedError, EveryExceptionBecomesANumberedError) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    Long number;
    const char16_t* description;
  };
  for (const Case& c : {
           Case{"a run-time error", [] { Raise(Err::PathNotFound); }, 76, u"Path not found"},
           Case{"no memory", [] { throw std::bad_alloc(); }, 7, u"Out of memory"},
           Case{"the library's", [] { throw std::length_error("too long"); }, 51,
                u"Internal error: too long"},
           Case{"anything else", [] { throw 42; }, 51, u"Internal error"},
       }) {
    RuntimeError e = Trapped(c.thrower);
    EXPECT_EQ(e.Number(), c.number) << c.what;
    EXPECT_EQ(e.Description(), c.description) << c.what;
  }
  // ProgramEnded is the exception that is not turned into an error: it leaves TrappedError as it
  // came, so that it can unwind further.
  EXPECT_THROW(Trapped([] { throw ProgramEnded(); }), ProgramEnded);
}
