/*
 * Checks the number rules that the options files and text boxes depend on: checked Integer and
 * Long sums, rounding, and the way from text to number or Boolean and back. Failures are compared
 * by error number through ErrorOf, which keeps a value out of range apart from a text that is no
 * number.
 */
#include <gtest/gtest.h>

#include "common/Checked.h"
#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "tests/support/ErrorOf.h"

TEST(Checked, OverflowRaisesSix) {
  EXPECT_EQ(Add16(32766, 1), 32767);
  EXPECT_EQ(ErrorOf([] { Add16(32767, 1); }), Err::Overflow);
  EXPECT_EQ(ErrorOf([] { Add16(-32768, -1); }), Err::Overflow);
  EXPECT_EQ(ErrorOf([] { Add32(INT32_MAX, 1); }), Err::Overflow);
}

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range is judged after rounding,
// so 32767.4 fits while 32767.5 becomes 32768 and overflows.
TEST(Checked, CIntRoundsHalfToEven) {
  struct Case {
    double in;
    Integer out;
  };
  for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{0.4, 0}, Case{0.6, 1},
                 Case{32767.4, 32767}, Case{-32768.0, -32768}}) {
    EXPECT_EQ(CInt(c.in), c.out) << c.in;
  }
  EXPECT_EQ(ErrorOf([] { CInt(32767.5); }), Err::Overflow);
  EXPECT_EQ(ErrorOf([] { CInt(40000); }), Err::Overflow);
}

// Blanks around the number are allowed, but not inside it.
TEST(Convert, TextToInteger) {
  EXPECT_EQ(TextToInteger(u" 1 "), 1);
  EXPECT_EQ(TextToInteger(u"-12 "), -12);
  EXPECT_EQ(TextToInteger(u"2.5"), 2);
  EXPECT_EQ(TextToInteger(u"1e2"), 100);
  EXPECT_EQ(ErrorOf([] { TextToInteger(u""); }), Err::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { TextToInteger(u"x"); }), Err::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { TextToInteger(u"1 2"); }), Err::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { TextToInteger(u"40000"); }), Err::Overflow);
}

TEST(Convert, TextToBoolean) {
  for (const char16_t* t : {u"True", u"TRUE", u"true", u"-1", u"5"})
    EXPECT_EQ(TextToBoolean(t), True);
  for (const char16_t* t : {u"False", u"false", u"0", u" 0 "}) EXPECT_EQ(TextToBoolean(t), False);
  for (const char16_t* t : {u"yes", u"", u"Truex"})
    EXPECT_EQ(ErrorOf([&] { TextToBoolean(t); }), Err::TypeMismatch);
}

// The leading blank stands in the place of a minus sign.
TEST(Convert, PrintedForms) {
  EXPECT_EQ(PrintedInteger(1), u" 1 ");
  EXPECT_EQ(PrintedInteger(0), u" 0 ");
  EXPECT_EQ(PrintedInteger(-12), u"-12 ");
  EXPECT_EQ(BooleanText(True), u"True");
  EXPECT_EQ(BooleanText(False), u"False");
}

TEST(Convert, GeneralNumber) {
  double v = 0;
  EXPECT_TRUE(TryParseNumber(u" 2.5 ", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(TryParseNumber(u"-3", v));
  EXPECT_EQ(v, -3);
  EXPECT_TRUE(TryParseNumber(u".5e1", v));
  EXPECT_EQ(v, 5);
  for (const char16_t* t : {u"", u" ", u"x", u"1e", u"--1", u"1,5"})
    EXPECT_FALSE(TryParseNumber(t, v));
}
