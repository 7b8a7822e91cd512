// The scan of UTF-8 text: characters decoded from the bytes, a line with a byte of no valid
// sequence read in Windows-1252, positions in the program's characters, and upper cases of
// another length.
#include <string>

#include "common/TextForm.h"
#include "engine/ByteSearch.h"
#include "engine/LineCount.h"
#include "tests/engine/SearchFixture.h"
#include "tests/support/ScopedUtf8CodePage.h"

namespace {

class Utf8Search : public SearchFixture {
 protected:
  ScopedUtf8CodePage utf8;
};

struct Case {
  std::string line;
  const char16_t* target;
  bool caseSensitive;
  bool wholeWords;
  Integer total;
  const char16_t* shown = nullptr;  // the line's text in the box; nullptr: the line as UTF-8
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST_F(Utf8Search, CountsCharactersNotBytes) {
  const Case cases[] = {
      // é in UTF-8 and É.
      {"caf\xC3\xA9 CAF\xC3\x89 cafe\r\n", u"caf\u00e9", false, false, 2},
      {"caf\xC3\xA9 CAF\xC3\x89 cafe\r\n", u"caf\u00e9", true, false, 1},
      {"caf\xC3\xA9 CAF\xC3\x89 cafe\r\n", u"CAF\u00c9", false, false, 2},
      // One byte of no valid sequence makes the whole line Windows-1252: "cafÃ© CAFÃ‰ café".
      {"caf\xC3\xA9 CAF\xC3\x89 caf\xE9\r\n", u"caf\u00e9", false, false, 1,
       u"caf\u00c3\u00a9 CAF\u00c3\u2030 caf\u00e9"},
      {"caf\xC3\xA9 CAF\xC3\x89 caf\xE9\r\n", u"caf\u00c3", true, false, 1,
       u"caf\u00c3\u00a9 CAF\u00c3\u2030 caf\u00e9"},
      // "©" is the byte A9 in Windows-1252, never the end of é in UTF-8.
      {"caf\xC3\xA9 \xC2\xA9\r\n", u"\u00a9", true, false, 1},
      {"caf\xC3\xA9 x\xA9 \xA9\r\n", u"\u00a9", true, false, 3, u"caf\u00c3\u00a9 x\u00a9 \u00a9"},
      {"\xC3\xC3\xA9\r\n", u"\u00c3\u00a9", true, false, 1, u"\u00c3\u00c3\u00a9"},
      // Upper cases of another length: the long s and the dotless i are S and I.
      {"s S \xC5\xBF\r\n", u"s", false, false, 3},
      {"s S \xC5\xBF\r\n", u"\u017f", false, false, 3},
      {"i I \xC4\xB1\r\n", u"\u0131", false, false, 3},
      {"xs\xC5\xBFy xSSy\r\n", u"XSSY", false, false, 2},
      {"s S \xC5\xBF\r\n", u"s", true, false, 1},
      // In Windows-1252 the same bytes are "Å¿": no long s there.
      {"s S \xC5\xBF \xFF\r\n", u"s", false, false, 2, u"s S \u00c5\u00bf \u00ff"},
      // Overlapping occurrences of characters of two bytes; characters beyond 16 bits.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\r\n", u"\u00c9\u00c9", false, false, 2},
      {"a\xF0\x9F\x98\x80"
       "b\xF0\x9F\x98\x80\r\n",
       u"\U0001F600", false, false, 2},
      {"a\xF0\x9F\x98\r\n", u"\U0001F600", false, false, 0},
      // Whole words: only the space delimits, in characters of any length.
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9s \xC3\x89T\xC3\x89\r\n", u"\u00e9t\u00e9", false, true,
       2},
      {"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9s\r\n", u"\u00e9t\u00e9", false, true, 1},
      {"\xC5\xBF \xC5\xBFx\r\n", u"S", false, true, 1},
  };
  // The locale does not matter.
  for (bool utf8Locale : {true, false}) {
    ScopedUtf8CodePage locale(utf8Locale);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line + " / " + ToUtf8(c.target));
      Reset();
      behavior.CaseSensitive(c.caseSensitive ? True : False);
      behavior.MatchWholeWordsOnly(c.wholeWords ? True : False);
      EXPECT_EQ(Search(c.line, c.target), c.total);
      const std::string shown = c.shown ? ToUtf8(c.shown) + "\r\n" : c.line;
      EXPECT_EQ(Box(), c.total ? shown : "");
      EXPECT_TRUE(desktop.messages.empty());
    }
  }
}

TEST_F(Utf8Search, LinesOfBothFormsAreFoundAndShownInEveryReadingOfTheFile) {
  // "naïve € é" in UTF-8, then "ÿþ naïve €í €Ã" in Windows-1252.
  const std::string file =
      Repeat("na\xC3\xAFve \xE2\x82\xAC \xC3\xA9\r\n\xFF\xFE na\xEFve \x80\xED\xA0\x80\xC3\r\n",
             150) +
      "last NA\xCFVE \xF4\x90\x80\x80";
  const std::string utf8Line = "na\xC3\xAFve \xE2\x82\xAC \xC3\xA9\r\n";
  const std::string ansiLine =
      ToUtf8(u"\u00ff\u00fe na\u00efve \u20ac\u00ed\u00a0\u20ac\u00c3\r\n");
  const std::string lastLine = ToUtf8(u"last NA\u00cfVE \u00f4\u0090\u20ac\u20ac\r\n");
  for (std::size_t block : {std::size_t{1} << 20, std::size_t{7}, std::size_t{1000}}) {
    SCOPED_TRACE(block);
    for (bool caseSensitive : {true, false}) {
      Reset();
      TheScanTuning().blockSize = block;
      behavior.CaseSensitive(caseSensitive ? True : False);
      Integer total = Search(file, caseSensitive ? u"na\u00efve" : u"NA\u00cfVE");
      EXPECT_EQ(total, caseSensitive ? 300 : 301);
      EXPECT_EQ(Box(), Repeat(utf8Line + ansiLine, 150) + (caseSensitive ? "" : lastLine));
    }
  }
}

TEST_F(Utf8Search, PositionsCountCharactersUpTo32766) {
  // 20000 characters of two bytes each: the occurrence is at character 20001, byte 40001.
  Reset();
  EXPECT_EQ(Search(Repeat("\xC3\xA9", 20000) + " needle\r\n", u"needle"), 1);
  EXPECT_TRUE(desktop.messages.empty());
  Reset();
  behavior.CaseSensitive(False);
  EXPECT_EQ(Search(Repeat("\xC3\xA9", 20000) + " \xC3\xA9t\xC3\xA9\r\n", u"\u00c9T\u00c9"), 1);
  EXPECT_TRUE(desktop.messages.empty());
  // Three bytes a character: 32766 characters before it put the occurrence beyond the limit.
  Reset();
  EXPECT_EQ(Search(Repeat("\xE2\x82\xAC", 32766) + "needle\r\n", u"needle"), 0);
  EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Name("f.txt") + ": Error 6, Overflow"});
  Reset();
  EXPECT_EQ(Search(Repeat("\xE2\x82\xAC", 32765) + "needle\r\n", u"needle"), 1);
  EXPECT_TRUE(desktop.messages.empty());
}

// Random lines of valid and broken UTF-8 against a plain model: decode the line, then count the
// places where a character begins and the search text follows, unit for unit in upper case. The
// needle of a file with a UTF-8 mark decodes every line as UTF-8; the needle of a file without
// one reads a broken line in Windows-1252.
TEST(Utf8Needle, AgreesWithTheDecodedLineOnRandomLines) {
  const char* pieces[] = {"a",
                          "A",
                          "s",
                          "S",
                          "\xC5\xBF",
                          "\xC3\xA9",
                          "\xC3\x89",
                          "\xC3",
                          "\xA9",
                          "\x80",
                          " ",
                          "\xF0\x9F\x98\x80",
                          "\xF0\x90\x82\x80",
                          "\xE2\x82\xAC",
                          "\xED\xA0\x80",
                          "\xC4\xB1",
                          "I",
                          "i"};
  const Text targets[] = {u"a",
                          u"s",
                          u"\u017f",
                          u"\u00e9",
                          u"\u00c9a",
                          u"\xDCC3",
                          u"\xDCA9s",
                          u"\xDC80",
                          u"\U0001F600",
                          u"\u20ac ",
                          u"S\u00e9",
                          u"\u0131",
                          u"aS\u00c9",
                          u"\U00010080",
                          u"ss",
                          u"aA\u00e9",
                          u"\u00e9aa",
                          u"\xDCA9"
                          u"aa",
                          u"a\u00c9aA\u017f"};
  std::uint32_t seed = 12345;
  auto random = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto key = [](char16_t c, bool caseSensitive) { return caseSensitive ? c : UpperChar(c); };
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    for (std::uint32_t k = random(12); k > 0; --k) line += pieces[random(std::size(pieces))];
    const Text& target = targets[random(std::size(targets))];
    const bool caseSensitive = random(2) == 0;
    const bool marked = random(2) == 0;
    const Text decoded = marked ? FromUtf8(line) : DecodeLine(line);
    Integer expected = 0;
    for (std::size_t i = 0; i + target.size() <= decoded.size(); ++i) {
      const bool insidePair = i > 0 && decoded[i - 1] >= 0xD800 && decoded[i - 1] <= 0xDBFF &&
                              decoded[i] >= 0xDC00 && decoded[i] <= 0xDFFF;
      bool same = !insidePair;
      for (std::size_t j = 0; same && j < target.size(); ++j)
        same = key(decoded[i + j], caseSensitive) == key(target[j], caseSensitive);
      // The text's last unit may not be the first half of a pair in the line.
      const std::size_t after = i + target.size();
      if (same && after < decoded.size() && decoded[after - 1] >= 0xD800 &&
          decoded[after - 1] <= 0xDBFF)
        same = false;
      expected += same;
    }
    const Needle needle(target, caseSensitive);
    const LineCount count = CountLine(line, 0, marked ? needle.Form(true) : needle, MatchRules{});
    ASSERT_EQ(count.accepted, expected)
        << "line " << ::testing::PrintToString(line) << " text " << ToUtf8(target)
        << (caseSensitive ? "" : " -i") << (marked ? " marked" : "");
  }
}

// The needle of a file without a mark finds the first place where either form finds the text,
// the longer occurrence where both begin at one place: with every set of instructions, on data
// where the forms' occurrences lie before, after and over each other.
TEST(Utf8Needle, FindsTheFirstOccurrenceOfEitherForm) {
  struct Found {
    std::string data;
    const char16_t* target;
    bool caseSensitive;
    std::size_t at, length;
  };
  const Found table[] = {
      {"xx Tolv\xe4 Tolv\xc3\xa4", u"Tolv\u00e4", true, 3, 5},
      {"xx Tolv\xc3\xa4 Tolv\xe4", u"Tolv\u00e4", true, 3, 6},
      {"xx tOLV\xc3\x84 TOLV\xe4", u"Tolv\u00e4", false, 3, 6},
      {"xx Tolva TOLV\xc4", u"Tolv\u00e4", false, 9, 5},
      {"xx Tolv\xc3\xa4", u"Tolv\u00e4", false, 3, 6},
      {"Tolv Tolv Tolv", u"Tolv\u00e4", false, kNotFound, 0},
      {"a\xc3\xa9"
       "abc \xe9"
       "abc",
       u"\u00e9abc", true, 1, 5},
      {"a\xe9"
       "abc \xc3\xa9"
       "abc",
       u"\u00e9abc", true, 1, 4},
      {"\xc3\x89"
       "ABC",
       u"\u00e9abc", false, 0, 5},
      {"\xc5\xbfTOLV\xc3\xa4", u"sTolv\u00e4", false, 0, 8},
  };
  for (const char* instructions : {"plain", "sse2", static_cast<const char*>(nullptr)}) {
    ForceByteSearchInstructions(instructions);
    for (const Found& f : table) {
      const Needle needle(f.target, f.caseSensitive);
      const auto* data = reinterpret_cast<const std::uint8_t*>(f.data.data());
      std::size_t length = 0;
      const std::size_t at = needle.Find(data, 0, f.data.size(), length);
      EXPECT_EQ(at, f.at) << f.data << " with " << ByteSearchInstructions();
      EXPECT_EQ(at == kNotFound ? 0 : length, f.length) << f.data;
    }
  }
  ForceByteSearchInstructions(nullptr);

  // Random data against the needles of the two forms, each searched on its own.
  const char* pieces[] = {
      "Tolv", "tOLV", "TOL",      "\xe4", "\xc4",     "\xc3\xa4", "\xc3\x84",     "\xc3", " ", "ab",
      "c",    "\xe9", "\xc3\xa9", "x",    "\xc5\xbf", "s",        "\xe2\x84\xaa", "K",    "\n"};
  const Text targets[] = {u"Tolv\u00e4",  u"\u00e4Tolv",  u"x\u00e9abc", u"\u00e9ab",
                          u"sTolv\u00e4", u"K\u00e4Tolv", u"abc\u00e9x"};
  std::uint32_t seed = 777;
  auto random = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (const char* instructions : {"plain", "sse2", static_cast<const char*>(nullptr)}) {
    ForceByteSearchInstructions(instructions);
    for (int round = 0; round < 3000; ++round) {
      std::string line;
      for (std::uint32_t k = random(40); k > 0; --k) line += pieces[random(std::size(pieces))];
      const Text& target = targets[random(std::size(targets))];
      const Needle needle(target, random(2) == 0);
      const auto* data = reinterpret_cast<const std::uint8_t*>(line.data());
      const std::size_t from = line.empty() ? 0 : random(static_cast<std::uint32_t>(line.size()));
      std::size_t utf8Length = 0, ansiLength = 0, length = 0;
      const std::size_t utf8 = needle.Form(true).Find(data, from, line.size(), utf8Length);
      const std::size_t ansi = needle.Form(false).Find(data, from, line.size(), ansiLength);
      const std::size_t expected = std::min(utf8, ansi);
      const std::size_t at = needle.Find(data, from, line.size(), length);
      ASSERT_EQ(at, expected) << ::testing::PrintToString(line) << " from " << from << " text "
                              << ToUtf8(target) << " with " << ByteSearchInstructions();
      if (at == kNotFound) continue;
      const std::size_t longest =
          std::max(utf8 == at ? utf8Length : 0, ansi == at ? ansiLength : 0);
      ASSERT_EQ(length, longest) << ::testing::PrintToString(line) << " from " << from;
    }
  }
  ForceByteSearchInstructions(nullptr);
}
