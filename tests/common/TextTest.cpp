#include <gtest/gtest.h>

#include "Text.h"

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Text wide = FromCodePage(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(ToCodePage(wide), all);
}

TEST(CodePage, Windows1252Characters) {
  struct Case { unsigned char byte; char16_t ch; };
  for (Case c : {Case{0x80, 0x20AC}, Case{0x81, 0x0081}, Case{0x8D, 0x008D}, Case{0x8F, 0x008F},
                 Case{0x90, 0x0090}, Case{0x9D, 0x009D}, Case{0x9F, 0x0178}, Case{0xE9, 0x00E9},
                 Case{0x00, 0x0000}}) {
    EXPECT_EQ(FromCodePage(std::string(1, static_cast<char>(c.byte)))[0], c.ch) << int(c.byte);
  }
  EXPECT_EQ(ToCodePage(u"\u4E2Dx"), "?x");  // a character the code page lacks
}

TEST(CaseMapping, KeepsTheLengthAndFollowsUnicode) {
  EXPECT_EQ(UCase(u"aß\u00e0\u00ff\u00b5z\u0161"), u"Aß\u00c0\u0178\u039cZ\u0160");
  EXPECT_EQ(LCase(u"ABC\u00c0\u0178"), u"abc\u00e0\u00ff");
  EXPECT_EQ(UCase(Text(u"a\0b", 3)), Text(u"A\0B", 3));
}

TEST(Utf8, RoundTripsAndReplacesBrokenSequences) {
  Text t = u"gr\u00fc\u00df \u20ac \U0001F600";
  EXPECT_EQ(FromUtf8(ToUtf8(t)), t);
  EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(FromUtf8("\xFFz"), u"\uFFFDz");
}

TEST(Numbers, DecimalAndPattern0000) {
  EXPECT_EQ(Format0000(7), u"0007");
  EXPECT_EQ(Format0000(9999), u"9999");
  EXPECT_EQ(Format0000(12345), u"12345");
  EXPECT_EQ(DecimalText(-12), u"-12");
}
