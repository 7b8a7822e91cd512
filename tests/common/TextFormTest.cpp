#include <gtest/gtest.h>

#include "common/Text.h"
#include "common/TextForm.h"
#include "tests/support/ScopedUtf8CodePage.h"
#include "tests/support/TextBytes.h"

namespace {

// "größer Ωmega" in each form of a file.
const Text kText = u"gr\u00f6\u00dfer \u03a9mega";
const std::string kUtf8 =
    "gr\xC3\xB6\xC3\x9F"
    "er \xCE\xA9mega";
const std::string kUtf16LE = Utf16Bytes(kText, false);
const std::string kUtf16BE = Utf16Bytes(kText, true);

}  // namespace

TEST(TextForm, TheMarkSaysTheFormAndIsNoPartOfTheText) {
  struct Case {
    std::string bytes;
    TextForm form;
    std::size_t mark;
    Text text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + kUtf8, TextForm::Utf8Mark, 3, kText},
      {"\xFF\xFE" + kUtf16LE, TextForm::Utf16LE, 2, kText},
      {"\xFE\xFF" + kUtf16BE, TextForm::Utf16BE, 2, kText},
      {kUtf8, TextForm::Plain, 0, kText},
      {"\xEF\xBB", TextForm::Plain, 0, u"\u00ef\u00bb"},  // too short to be a mark
      {"\xFF", TextForm::Plain, 0, u"\u00ff"},
      {"", TextForm::Plain, 0, u""},
      {"\xFF\xFE", TextForm::Utf16LE, 2, u""},
      {"\xEF\xBB\xBF", TextForm::Utf8Mark, 3, u""},
      // A second mark is text: U+FEFF.
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", TextForm::Utf8Mark, 3, u"\ufeffx"},
  };
  for (const Case& c : cases) {
    const FormStart start = DetectForm(c.bytes);
    EXPECT_EQ(start.form, c.form) << c.bytes;
    EXPECT_EQ(start.markLength, c.mark) << c.bytes;
    EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes;
  }
}

TEST(TextForm, EachLineWithoutAMarkIsUtf8WhenValidElseAnsi) {
  struct Case {
    std::string bytes;
    Text text;
  };
  const Case cases[] = {
      {"K\xE4se\r\n" + kUtf8 + "\nna\xC3\xAFve \x80",
       u"K\u00e4se\r\n" + kText + u"\nna\u00c3\u00afve \u20ac"},
      {"plain\rK\xC3\xA4se", u"plain\rK\u00e4se"},
      {"\xC3\xA4\xE4", u"\u00c3\u00a4\u00e4"},  // one bad byte makes the whole line ANSI
      {"\xED\xA0\x80", u"\u00ed\u00a0\u20ac"},  // an encoded surrogate is no UTF-8
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {std::string("a\0b\x01", 4), Text(u"a\0b\x01", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes;
  // In a UTF-8 locale too the other lines are Windows-1252.
  ScopedUtf8CodePage utf8;
  EXPECT_EQ(DecodeText("K\xE4se\nK\xC3\xA4se"), u"K\u00e4se\nK\u00e4se");
}

TEST(TextForm, WithAUtf8MarkEveryLineIsUtf8) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBFK\xE4se\n\xC3\xA4"), u"K\xDCE4se\n\u00e4");
  EXPECT_EQ(DecodeUtf8Line("K\xE4se"), u"K\xDCE4se");
}

TEST(TextForm, Utf16LoneSurrogatesAndAnOddByteBecomeReplacements) {
  struct Case {
    std::string bytes;
    bool bigEndian;
    Text text;
  };
  const Case cases[] = {
      {std::string("=\xD8\0\xDE", 4), false, u"\U0001F600"},
      {std::string("\xD8=\xDE\0", 4), true, u"\U0001F600"},
      {std::string("=\xD8x\0", 4), false, u"\ufffdx"},   // high without low
      {std::string("\0\xDEx\0", 4), false, u"\ufffdx"},  // low alone
      {std::string("=\xD8", 2), false, u"\ufffd"},       // high at the end
      {std::string("x\0y", 3), false, u"x\ufffd"},       // odd byte
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf16(c.bytes, c.bigEndian), c.text);
}

TEST(TextForm, LinesEndAtCrLfLoneCrAndLoneLfInEveryForm) {
  const std::vector<Text> expected = {u"a\u00e4", u"", u"b", u"c", u"d"};
  const std::string utf16le = "\xFF\xFE" + Utf16Bytes(u"a\u00e4\r\n\rb\nc\r\nd", false);
  const std::string utf16be = "\xFE\xFF" + Utf16Bytes(u"a\u00e4\r\n\rb\nc\r\nd", true);
  for (const std::string& bytes :
       {std::string("a\xE4\r\n\rb\nc\r\nd"), std::string("a\xC3\xA4\r\n\rb\nc\r\nd"),
        std::string("\xEF\xBB\xBF"
                    "a\xC3\xA4\r\n\rb\nc\r\nd"),
        utf16le, utf16be}) {
    EXPECT_EQ(DecodeLines(bytes), expected) << bytes;
    const TextForm form = DetectForm(bytes).form;
    const std::string lineEnd = IsUtf16(form) ? Utf16Bytes(u"\n", form == TextForm::Utf16BE) : "\n";
    EXPECT_EQ(DecodeLines(bytes + lineEnd), expected) << "a last line end adds no line";
  }
  // A lone CR in UTF-16 is the unit 000D, not a byte 0D of another unit.
  EXPECT_EQ(DecodeLines("\xFF\xFE" + Utf16Bytes(u"\u010d\u0a0dx", false)),
            (std::vector<Text>{u"\u010d\u0a0dx"}));
}

TEST(TextForm, IsValidUtf8AgreesWithTheDecoderOnEveryLength) {
  // Long ASCII runs around a bad or a good sequence, so that the eight-byte steps meet it at
  // every offset.
  for (std::size_t before = 0; before < 20; ++before) {
    for (std::size_t after = 0; after < 10; ++after) {
      const std::string pad(before, 'a'), tail(after, 'z');
      EXPECT_TRUE(IsValidUtf8(pad + "\xC3\xA4" + tail)) << before << " " << after;
      EXPECT_FALSE(IsValidUtf8(pad + "\xE4" + tail)) << before << " " << after;
      EXPECT_FALSE(IsValidUtf8(pad + "\xE2\x82" + tail)) << before << " " << after;
    }
  }
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(TextForm, Utf16ToUtf8GivesTheSameTextCutAnywhere) {
  // Mixed ASCII, two- and three-byte characters, a pair, a lone surrogate, CR LF.
  const Text text = u"a\u00e4\r\n\U0001F600\u20ac\xD83Dz\xDE00";
  for (bool big : {false, true}) {
    const std::string bytes = Utf16Bytes(text, big);
    for (const std::string& input : {bytes, bytes + "x"}) {
      const std::string expected = ToUtf8(DecodeUtf16(input, big));
      EXPECT_EQ(expected, "a\xC3\xA4\r\n\xF0\x9F\x98\x80\xE2\x82\xAC\xEF\xBF\xBDz\xEF\xBF\xBD" +
                              std::string(input.size() % 2 ? "\xEF\xBF\xBD" : ""));
      for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        for (std::size_t cut2 = cut; cut2 <= input.size(); cut2 += 3) {
          Utf16ToUtf8 convert(big);
          std::string out;
          const auto* p = reinterpret_cast<const std::uint8_t*>(input.data());
          convert.Convert(p, cut, out);
          convert.Convert(p + cut, cut2 - cut, out);
          convert.Convert(p + cut2, input.size() - cut2, out);
          convert.Finish(out);
          EXPECT_EQ(out, expected) << big << " " << cut << " " << cut2;
          EXPECT_LE(out.size(), Utf16ToUtf8::MaxOutput(input.size()));
        }
      }
    }
  }
}

TEST(TextForm, Utf16ToUtf8TakesLongAsciiRunsWithOtherUnitsAnywhere) {
  // A run of ASCII units long enough for the wide steps, with one other unit at every place.
  for (const Text& other :
       {Text(u"\u00e4"), Text(u"\u0100"), Text(u"\u8000"), Text(1, u'\xD800')}) {
    for (std::size_t at = 0; at <= 70; ++at) {
      Text text(70, u'x');
      text.insert(at, other);
      for (bool big : {false, true}) {
        const std::string bytes = Utf16Bytes(text, big);
        Utf16ToUtf8 convert(big);
        std::string out;
        convert.Convert(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
        convert.Finish(out);
        const std::string expected = std::string(at, 'x') +
                                     (other[0] == 0xD800 ? "\xEF\xBF\xBD" : ToUtf8(other)) +
                                     std::string(70 - at, 'x');
        EXPECT_EQ(out, expected) << at << (big ? " BE" : " LE");
      }
    }
  }
}
