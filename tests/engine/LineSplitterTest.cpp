// The block scanner against a plain reading of the line rules, one character at a time, on many
// small random files, with every block size and every instruction set.

#include "engine/ByteSearch.h"
#include "tests/engine/SearchFixture.h"
#include "tests/support/LineRules.h"
#include "tests/support/TextBytes.h"

namespace {

using line_rules::Options;
using line_rules::Outcome;
using line_rules::Reference;

class Lines_ : public SearchFixture {
 protected:
  void TearDown() override {
    SearchFixture::TearDown();
    // The forced instruction set is kept outside the fixture, so it is released here; otherwise it
    // would carry over into later tests.
    ForceByteSearchInstructions(nullptr);
  }

  // Runs both and compares; returns false on a difference (after reporting it).
  bool Compare(const std::string& bytes, const Options& o, std::int64_t lineLimit,
               std::size_t block) {
    Reset();
    line_rules::Apply(o, behavior);
    TheScanTuning().blockSize = block;
    TheScanTuning().lineLimit = static_cast<Long>(lineLimit);
    // Half the files are viewed in place, in windows a few blocks long.
    const bool mapped = Pick(2) == 0;
    TheScanTuning().mapFrom = mapped ? 0 : UINT64_MAX;
    TheScanTuning().mapWindow = block * 3;
    // Half of those are searched in parts at once, as many as there are threads.
    const bool split = mapped && Pick(2) == 0;
    TheScanTuning().splitFrom = split ? 0 : UINT64_MAX;
    TheScanTuning().partWindow = block * 2;
    // The parts may hold almost nothing for the run: they note where their lines are instead.
    static const std::size_t kHeld[] = {1, 100, ScanTuning{}.partsHeld};
    TheScanTuning().partsHeld = kHeld[Pick(3)];
    Text name = AddFile("r.txt", bytes);
    Outcome want = Reference(bytes, o, name, lineLimit);
    // Now and then the file twice, on one thread, two or many: the second time on a worker.
    const int copies = 1 + Pick(2);
    if (copies == 2) {
      behavior.FileAdd(name);
      want.total = static_cast<Integer>(want.total * 2);
      want.box += want.box;
    }
    static const unsigned kThreads[] = {1, 2, 8};
    TheScanTuning().threads = kThreads[Pick(3)];
    Integer got = Tolva(behavior, &box);
    std::vector<std::string> messages;
    for (int c = 0; c < copies && want.overflow; ++c)
      messages.push_back(ToUtf8(name) + ": Error 6, Overflow");
    bool same = got == want.total && box.GetText() == want.box && desktop.Texts() == messages;
    EXPECT_TRUE(same) << "file " << ::testing::PrintToString(bytes) << " target "
                      << ::testing::PrintToString(ToUtf8(o.target)) << " case " << o.caseSensitive
                      << " words " << o.wholeWords << " per line " << o.matchesPerLine << " block "
                      << block << " mapped " << mapped << " limit " << lineLimit << " copies "
                      << copies << " threads " << TheScanTuning().threads << " held "
                      << TheScanTuning().partsHeld << " with " << ByteSearchInstructions()
                      << "\ngot " << got << " " << ::testing::PrintToString(ToUtf8(box.GetText()))
                      << "\nwant " << want.total << " "
                      << ::testing::PrintToString(ToUtf8(want.box));
    return same;
  }

  Options RandomOptions() {
    Options o;
    static const Text letters = u"abAB \n\u00e9\u00c9";
    // One target in twenty starts out empty; the others get one to three letters, which may
    // include a line feed.
    int length = Pick(20) == 0 ? 0 : 1 + Pick(3);
    for (int i = 0; i < length; ++i) o.target += letters[Pick(static_cast<int>(letters.size()))];
    if (Pick(30) == 0) o.target.insert(o.target.begin() + Pick(length + 1), u'\r');
    o.caseSensitive = Pick(2) == 0;
    o.wholeWords = Pick(3) == 0;
    // Runs from -1 to 3, so negative and zero settings are tried beside positive ones.
    o.matchesPerLine = static_cast<Integer>(Pick(5) - 1);
    o.numbers = Pick(2) == 0;
    o.text = Pick(4) != 0;
    o.names = static_cast<Integer>(Pick(6));
    return o;
  }
  std::size_t RandomBlock() {
    // A block of 1 parts a carriage return from its line feed; the largest holds a whole small
    // file.
    static const std::size_t sizes[] = {1, 2, 3, 5, 8, 13, 31, 64, 100, 1 << 20};
    return sizes[Pick(10)];
  }
  const char* RandomInstructions() {
    static const char* names[] = {"plain", "sse2", nullptr};
    return names[Pick(3)];
  }
};

TEST_F(Lines_, AgreesWithTheRulesOnSmallFiles) {
  const std::string alphabet = std::string("ab \r\nA") + "\xE9\xC9";
  for (int round = 0; round < 4000; ++round) {
    ForceByteSearchInstructions(RandomInstructions());
    std::string bytes = Bytes(alphabet, Pick(4) == 0 ? Pick(400) : Pick(40));
    std::int64_t limit = Pick(8) == 0 ? 1 + Pick(12) : INT32_MAX;
    // Compare has already reported the difference, so the loop stops at the first one instead of
    // piling up more.
    if (!Compare(bytes, RandomOptions(), limit, RandomBlock())) break;
  }
}

// UTF-16 files with a mark, little- and big-endian: units whose bytes look like CR or LF, pairs
// and lone surrogates, cut by blocks and parts anywhere.
TEST_F(Lines_, AgreesWithTheRulesOnUtf16Files) {
  const Text pieces[] = {u"a",
                         u"b",
                         u"A",
                         u" ",
                         u"\r",
                         u"\n",
                         u"\r\n",
                         u"\u0a0d",
                         u"\u0d0a",
                         u"\u00e9",
                         u"\u00c9",
                         u"\U0001F600",
                         Text(1, u'\xD800')};
  for (int round = 0; round < 1500; ++round) {
    ForceByteSearchInstructions(RandomInstructions());
    Text text;
    for (int n = Pick(4) == 0 ? Pick(200) : Pick(30); n > 0; --n)
      text += pieces[Pick(static_cast<int>(std::size(pieces)))];
    const bool big = Pick(2) == 0;
    std::string bytes = (big ? "\xFE\xFF" : "\xFF\xFE") + Utf16Bytes(text, big);
    if (Pick(10) == 0) bytes += 'x';  // an odd last byte
    std::int64_t limit = Pick(8) == 0 ? 1 + Pick(12) : INT32_MAX;
    if (!Compare(bytes, RandomOptions(), limit, RandomBlock())) break;
  }
}

TEST_F(Lines_, AgreesWithTheRulesAroundPosition32767) {
  for (int round = 0; round < 60; ++round) {
    ForceByteSearchInstructions(RandomInstructions());
    Options o = RandomOptions();
    if (o.target.empty()) o.target = u"ab";
    // A long line whose occurrences fall close to the last countable position.
    std::string line = Bytes("ab ", Pick(30)) + std::string(32700 + Pick(60), 'x') +
                       Bytes("ab a", 20 + Pick(40)) +
                       (Pick(2) ? std::string(Pick(70000), 'x') : std::string());
    // With a prefix of 10 and 32740 times x, the tail begins at position 32751, counted from 1,
    // and its 17th character stands at 32767.
    std::string bytes = Bytes("ab\r\n", Pick(10)) + "\r\n" + line + "\r\n" + Bytes("ab\r\n", 10);
    std::size_t block = Pick(2) ? 1 << 20 : static_cast<std::size_t>(1 + Pick(5000));
    if (!Compare(bytes, o, INT32_MAX, block)) break;
  }
}

TEST_F(Lines_, FindAgreesWithAPlainSearch) {
  // The last two bytes are ÿ and Ÿ, a case pair 0x60 apart, while é and É differ by 0x20, so a
  // search that flipped one bit would miss the former.
  const std::string alphabet = std::string("abcA \r\n") + "\xE9\xC9\xFF\x9F";
  for (const char* instructions : {"plain", "sse2", static_cast<const char*>(nullptr)}) {
    ForceByteSearchInstructions(instructions);
    SCOPED_TRACE(ByteSearchInstructions());
    for (int round = 0; round < 3000; ++round) {
      std::string data = Bytes(alphabet, round % 20 == 0 ? Pick(40000) : Pick(300));
      Text target = FromCodePage(Bytes(alphabet, 1 + Pick(4)));
      bool caseSensitive = Pick(2) == 0;
      Needle needle(target, caseSensitive);
      // Uppercasing the whole text keeps the positions, because a byte becomes one unit and UCase
      // keeps the length; the index found is therefore a byte offset.
      const Text hay = caseSensitive ? FromCodePage(data) : UCase(FromCodePage(data));
      const Text want = caseSensitive ? target : UCase(target);
      std::size_t from = data.empty() ? 0 : Pick(static_cast<int>(data.size()));
      std::size_t to = from + Pick(static_cast<int>(data.size() - from) + 1);
      std::size_t expected = kNotFound;
      // A target holding a line end is expected to be found nowhere, even where its bytes occur.
      if (want.find_first_of(u"\r\n") == Text::npos) {
        // Cutting the text at the upper bound means that a match must end there at the latest:
        // with a bound of 10, three letters at 8 do not count.
        std::size_t f = hay.substr(0, to).find(want, from);
        if (f != Text::npos) expected = f;
      }
      auto p = reinterpret_cast<const std::uint8_t*>(data.data());
      ASSERT_EQ(needle.Find(p, from, to), expected)
          << ::testing::PrintToString(data) << " " << ::testing::PrintToString(ToUtf8(target))
          << " " << from << " " << to << " " << caseSensitive;
    }
  }
}

TEST_F(Lines_, LineEndHelpersAgreeWithAPlainLoop) {
  for (const char* instructions : {"plain", "sse2", static_cast<const char*>(nullptr)}) {
    ForceByteSearchInstructions(instructions);
    SCOPED_TRACE(ByteSearchInstructions());
    for (int round = 0; round < 500; ++round) {
      // Line-end bytes make up half of the first alphabet but a fifth of the second, so both
      // crowded and longer lines occur.
      std::string data = Bytes(Pick(2) ? "ab\r\n" : "abcdefgh\r\n", Pick(Pick(2) ? 80 : 3000));
      auto b = reinterpret_cast<const std::uint8_t*>(data.data());
      auto e = b + data.size();
      std::size_t first = data.find_first_of("\r\n"), last = data.find_last_of("\r\n");
      std::size_t ends = 0;
      // A carriage return counts unless a line feed follows, so the pair counts once, at its line
      // feed. A carriage return as the last byte counts too, since the comparison then sees one
      // character instead of two.
      for (std::size_t i = 0; i < data.size(); ++i)
        ends += data[i] == '\n' || (data[i] == '\r' && data.compare(i, 2, "\r\n") != 0);
      const std::uint8_t* f = FindLineEnd(b, e);
      const std::uint8_t* l = FindLastLineEnd(b, e);
      ASSERT_EQ(f ? static_cast<std::size_t>(f - b) : std::string::npos, first);
      ASSERT_EQ(l ? static_cast<std::size_t>(l - b) : std::string::npos, last);
      ASSERT_EQ(CountLineEnds(b, e), ends) << ::testing::PrintToString(data);
    }
  }
}

}  // namespace
