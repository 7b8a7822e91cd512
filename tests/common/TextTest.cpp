/*
 * Checks the conversions between Text, which holds UTF-16 code units, and byte strings in the
 * system code page or UTF-8, together with case mapping and number formatting. The UTF-8 tests
 * lean on one rule: a byte that does not decode is kept as a code unit made of 0xDC00 plus the
 * byte, so encoding can give the same byte back. Tables of cases fix the exact units expected on
 * both sides of that rule.
 */
#include <gtest/gtest.h>

#include "common/Text.h"
#include "tests/support/ScopedUtf8CodePage.h"

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  // The counter is an int because an eight-bit one could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Text wide = FromCodePage(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(ToCodePage(wide), all);
}

TEST(CodePage, Windows1252Characters) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  };
  for (Case c : {Case{0x80, 0x20AC}, Case{0x81, 0x0081}, Case{0x8D, 0x008D}, Case{0x8F, 0x008F},
                 Case{0x90, 0x0090}, Case{0x9D, 0x009D}, Case{0x9F, 0x0178}, Case{0xE9, 0x00E9},
                 Case{0x00, 0x0000}}) {
    EXPECT_EQ(FromCodePage(std::string(1, static_cast<char>(c.byte)))[0], c.ch) << int(c.byte);
  }
  EXPECT_EQ(ToCodePage(u"\u4E2Dx"), "?x");  // a character the code page lacks
}

// ß stays as it is, since its usual capital SS would add a unit; ÿ and µ map to U+0178 and U+039C,
// outside the 8-bit range.
TEST(CaseMapping, KeepsTheLengthAndFollowsUnicode) {
  EXPECT_EQ(UCase(u"aß\u00e0\u00ff\u00b5z\u0161"), u"Aß\u00c0\u0178\u039cZ\u0160");
  EXPECT_EQ(LCase(u"ABC\u00c0\u0178"), u"abc\u00e0\u00ff");
  EXPECT_EQ(UCase(Text(u"a\0b", 3)), Text(u"A\0B", 3));
}

TEST(Utf8, ValidSequencesDecodeAndOtherBytesStandForThemselves) {
  struct Case {
    std::string bytes;
    Text text;
  };
  const Case cases[] = {
      {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", u"gr\u00fc\u00df \u20ac \U0001F600"},
      {"a\xC3", u"a\xDCC3"},                              // cut off by the end
      {"\xFFz", u"\xDCFFz"},                              // never a lead byte
      {"\x80\xBF", u"\xDC80\xDCBF"},                      // continuation bytes alone
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong "/"
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},            // overlong, three bytes
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},            // ... that looks like a stand-in
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // beyond U+10FFFF
      {"\xE2\x82x", u"\xDCE2\xDC82x"},                    // broken inside
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},              // U+10FFFF itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(ToUtf8(c.text), c.bytes) << c.bytes;
  }
}

TEST(Utf8, EveryByteStringSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Pairs of high bytes before an ASCII letter mix whole two-byte characters, such as C3 80, with
  // sequences cut short by the x.
  for (int a = 0x80; a < 256; ++a)
    for (int b = 0x80; b < 256; b += 7) all += {static_cast<char>(a), static_cast<char>(b), 'x'};
  EXPECT_EQ(ToUtf8(FromUtf8(all)), all);
}

TEST(Utf8, LoneSurrogatesOtherThanStandInsBecomeQuestionMarks) {
  EXPECT_EQ(ToUtf8(u"a\xD800z\xDC00\xDBFF"), "a?z??");
}

TEST(CodePage, Utf8WhenTheSystemSaysSo) {
  {
    ScopedUtf8CodePage utf8;
    EXPECT_EQ(FromCodePage("caf\xC3\xA9 \xE9"), u"caf\u00e9 \xDCE9");
    EXPECT_EQ(ToCodePage(u"caf\u00e9 \xDCE9 \u4E2D"), "caf\xC3\xA9 \xE9 \xE4\xB8\xAD");
  }
  EXPECT_EQ(FromCodePage("caf\xC3\xA9"), u"caf\u00c3\u00a9");
}

TEST(Numbers, DecimalAndPattern0000) {
  EXPECT_EQ(Format0000(7), u"0007");
  EXPECT_EQ(Format0000(9999), u"9999");
  // Four digits are a minimum: a longer number is not cut.
  EXPECT_EQ(Format0000(12345), u"12345");
  EXPECT_EQ(DecimalText(-12), u"-12");
}
