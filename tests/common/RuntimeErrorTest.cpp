#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "Desktop.h"
#include "RuntimeError.h"
#include "Text.h"

namespace {

RuntimeError Trapped(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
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
  EXPECT_THROW(Trapped([] { throw ProgramEnded(); }), ProgramEnded);
}

TEST(RuntimeErrorTable, EveryNumberTheProgramRaisesHasItsDescription) {
  struct Case {
    Long number;
    const char16_t* description;
  };
  for (const Case& c :
       {Case{51, u"Internal error"}, Case{91, u"Object variable or With block variable not set"},
        Case{380, u"Invalid property value"}, Case{381, u"Invalid property array index"},
        Case{20476, u"The FileName buffer is too small to store the selected file name(s)"},
        Case{35601, u"Element not found"}, Case{35602, u"Key is not unique in collection"},
        Case{32755, u"Cancel was selected."}}) {
    EXPECT_EQ(StandardDescription(c.number), c.description) << c.number;
    EXPECT_EQ(RuntimeError(c.number).what(),
              "Error " + std::to_string(c.number) + ", " + ToUtf8(c.description));
  }
}
