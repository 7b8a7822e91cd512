// The scan of one file: occurrences, whole words, result lines, file names, line ends, very long
// lines and the errors reported under the file's name.
#include <filesystem>

#include "tests/engine/SearchFixture.h"

namespace {

// The ways a file reaches the scan: read in blocks of a size, or viewed in place in windows
// (where the system can view files; else read in those blocks).
struct Source {
  std::size_t block;
  std::size_t window;  // 0: read
};
const Source kSources[] = {{1 << 20, 0}, {1000, 0}, {7, 0}, {1 << 20, 16 << 20}, {4096, 5000}};

void Use(const Source& source) {
  TheScanTuning().blockSize = source.block;
  TheScanTuning().mapFrom = source.window ? 0 : UINT64_MAX;
  TheScanTuning().mapWindow = source.window;
}

struct CountCase {
  const char* line;
  const char16_t* target;
  bool caseSensitive;
  bool wholeWords;
  Integer matchesPerLine;
  Integer total;
  const char* box;
};

class SearchFile_ : public SearchFixture {};

TEST_F(SearchFile_, CountsOccurrencesAndReportsQualifyingLines) {
  const CountCase cases[] = {
      {"aaaa\r\n", u"aa", true, false, 1, 3, "aaaa\r\n"},
      {"x a y\r\na a a\r\n", u"a", true, false, 2, 4, "a a a\r\n"},
      {"a a a\r\n", u"a", true, false, 0, 3, ""},
      {"a a a\r\n", u"a", true, false, -1, 3, ""},
      {"a a a\r\n", u"a", true, false, 3, 3, "a a a\r\n"},
      {"a a a\r\n", u"a", true, false, 4, 3, ""},
      {"CAT cat caT\r\n", u"Cat", false, false, 1, 3, "CAT cat caT\r\n"},
      {"CAT cat caT\r\n", u"Cat", true, false, 1, 0, ""},
      {"cat\r\n", u"cat", true, true, 1, 1, "cat\r\n"},
      {"the cat sat\r\n", u"cat", true, true, 1, 1, "the cat sat\r\n"},
      {"cat dog\r\n", u"cat", true, true, 1, 1, "cat dog\r\n"},
      {"cats\r\ncatx\r\nxcat\r\ncat.\r\ncat\t\r\n(cat)\r\ncat,\r\n", u"cat", true, true, 1, 0, ""},
      {"cats cat\r\n", u"cat", true, true, 1, 1, "cats cat\r\n"},
      {"tomcat cat\r\n", u"cat", true, true, 1, 1, "tomcat cat\r\n"},
      {"catcat cat cat\r\n", u"cat", true, true, 2, 2, "catcat cat cat\r\n"},
      {"a cat x\r\n", u"cat", true, true, 1, 1, "a cat x\r\n"},
      {"a catx\r\n", u"cat", true, true, 1, 0, ""},
      {"CATS Cat\r\n", u"cat", false, true, 1, 1, "CATS Cat\r\n"},
      {"aa aa\r\n", u"aa", true, true, 1, 2, "aa aa\r\n"},
      {"no match here\r\n", u"", true, false, 1, 0, ""},
      {"a\r\nb\r\n", u"a\rb", true, false, 1, 0, ""},
      {"\xE9t\xC9 \xFF\x9F\r\n", u"\u00c9", false, false, 1, 2, "\u00e9t\u00c9 \u00ff\u0178\r\n"},
      {"\xFF\x9F y\r\n", u"\u00ff", false, false, 1, 2, "\u00ff\u0178 y\r\n"},
      {"\xFF\x9F y\r\n", u"\u00ff", true, false, 1, 1, "\u00ff\u0178 y\r\n"},
      // The micro sign's upper case is the capital mu, which no byte gives.
      {"\xB5m \xB5M\r\n", u"\u00b5M", false, false, 1, 2, "\u00b5m \u00b5M\r\n"},
      {"\xB5m\r\n", u"\u039cM", false, false, 1, 1, "\u00b5m\r\n"},
      {"\xB5m\r\n", u"\u039cm", true, false, 1, 0, ""},
      {"x\xDF y\r\n", u"\u00df", false, false, 1, 1, "x\u00df y\r\n"},
      {"\x80 euro\r\n", u"\u20ac", true, false, 1, 1, "\u20ac euro\r\n"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + ToUtf8(c.target));
    Reset();
    behavior.CaseSensitive(c.caseSensitive ? True : False);
    behavior.MatchWholeWordsOnly(c.wholeWords ? True : False);
    behavior.MatchesPerLine(c.matchesPerLine);
    EXPECT_EQ(Search(c.line, c.target), c.total);
    EXPECT_EQ(Box(), c.box);
    EXPECT_TRUE(desktop.messages.empty());
  }
}

TEST_F(SearchFile_, ResultLineShowsNumberAndOrText) {
  std::string bytes;
  for (int i = 1; i <= 12345; ++i) bytes += i == 7 || i == 12345 ? "alpha beta\r\n" : "x\r\n";
  AddFile("f.txt", bytes);
  behavior.Target(u"beta");
  struct Case {
    bool numbers, text;
    const char* box;
  };
  for (const Case& c :
       {Case{true, true, "0007 alpha beta\r\n12345 alpha beta\r\n"},
        Case{true, false, "0007 \r\n12345 \r\n"}, Case{false, true, "alpha beta\r\nalpha beta\r\n"},
        Case{false, false, ""}}) {
    behavior.DisplayLineNumbers(c.numbers ? True : False);
    behavior.DisplayLineOfText(c.text ? True : False);
    box.SetText(u"");
    EXPECT_EQ(Tolva(behavior, &box), 2);
    EXPECT_EQ(Box(), c.box);
  }
}

TEST_F(SearchFile_, FileNamesAsTheCodeSays) {
  std::string a = Name("a.txt"), b = Name("b.txt"), e = Name("e.txt");
  AddFile("a.txt", "cat\r\nno\r\ncat cat\r\ncat\r\n");  // three qualifying lines
  AddFile("b.txt", "dog\r\n");
  AddFile("e.txt", "");
  behavior.Target(u"cat");
  struct Case {
    Integer code;
    std::string box;
  };
  const std::string lines = "cat\r\ncat cat\r\ncat\r\n";
  const Case cases[] = {
      {DisplayFileNames_Always, a + "\r\n" + lines + b + "\r\n" + e + "\r\n"},
      {DisplayFileNames_Match, a + "\r\n" + lines},
      {DisplayFileNames_Never, lines},
      {DisplayFileNames_NoMatch, lines + b + "\r\n" + e + "\r\n"},
      {7, lines},
      {0, lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    behavior.DisplayFileNames(c.code);
    box.SetText(u"");
    EXPECT_EQ(Tolva(behavior, &box), 4);
    EXPECT_EQ(Box(), c.box);
    EXPECT_EQ(ToUtf8(behavior.FileToSearch()), e);
  }
}

TEST_F(SearchFile_, NameBeforeFirstResultLineEvenWhenThatLineIsEmpty) {
  AddFile("a.txt", "x\r\ncat\r\ncat\r\n");
  behavior.Target(u"cat");
  behavior.DisplayLineOfText(False);
  behavior.DisplayFileNames(DisplayFileNames_Match);
  EXPECT_EQ(Tolva(behavior, &box), 2);
  EXPECT_EQ(Box(), Name("a.txt") + "\r\n");
}

TEST_F(SearchFile_, MissingFileIsReportedUnderItsNameAndTheRunGoesOn) {
  AddFile("a.txt", "cat\r\n");
  behavior.FileAdd(dir.Name("missing.txt"));
  behavior.FileAdd(dir.Name("nodir/x.txt"));
  std::filesystem::create_directory(dir.path() / "sub");
  behavior.FileAdd(dir.Name("sub"));  // a folder, empty: nothing to search, nothing to report
  AddFile("b.txt", "cat cat\r\n");
  behavior.Target(u"cat");
  behavior.DisplayFileNames(DisplayFileNames_Always);
  EXPECT_EQ(Tolva(behavior, &box), 3);
  EXPECT_EQ(Box(), Name("a.txt") + "\r\ncat\r\n" + Name("b.txt") + "\r\ncat cat\r\n");
  ASSERT_EQ(desktop.messages.size(), 2u);
  EXPECT_EQ(desktop.Texts()[0], Name("missing.txt") + ": Error 53, File not found");
  EXPECT_EQ(desktop.Texts()[1], Name("nodir/x.txt") + ": Error 76, Path not found");
  EXPECT_EQ(ToUtf8(desktop.messages[0].title), "oops");
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::OK);
  EXPECT_FALSE(FileIsOpen(1));
}

TEST_F(SearchFile_, LineEnds) {
  struct Case {
    std::string bytes;
    Text target;
    Integer total;
    std::string box;
  };
  const Case cases[] = {
      {"a\rbc\r\n", u"b", 1, "0002 bc\r\n"},  // only an LF is skipped after a CR
      {"a\rbc\r\n", u"a", 1, "0001 a\r\n"},
      {"x\ry\rxz", u"x", 2, "0001 x\r\n0003 xz\r\n"},    // lone CRs lose nothing
      {"ax\nbx\nc", u"x", 2, "0001 ax\r\n0002 bx\r\n"},  // a lone LF ends a line too
      {"a\nb", u"b", 1, "0002 b\r\n"},
      {"a\n\r\nb", u"b", 1, "0003 b\r\n"},  // LF, then an empty line ended by CR LF
      {"x\n\nx\r\rx\n", u"x", 3, "0001 x\r\n0003 x\r\n0005 x\r\n"},
      {"a\r\nlast x", u"x", 1, "0002 last x\r\n"},  // no line end after the last line
      {"x\r\n\r\n\r\nx\r\n", u"x", 2, "0001 x\r\n0004 x\r\n"},
      {"x\r\r\nx", u"x", 2, "0001 x\r\n0003 x\r\n"},  // CR CR LF: an empty line between
      {"a\r\nxb", u"\nx", 0, ""},                     // no line holds a line end
      {"a\r\n\nxb", u"\nx", 0, ""},
      {"a\r\rx", u"x", 1, "0003 x\r\n"},
      {std::string("a\0b cat\r\n", 9), u"cat", 1, std::string("0001 a\0b cat\r\n", 14)},
      {std::string("\0cat\0", 5), Text(u"\0cat", 4), 1, std::string("0001 \0cat\0\r\n", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Reset();
    behavior.DisplayLineNumbers(True);
    EXPECT_EQ(Search(c.bytes, c.target), c.total);
    EXPECT_EQ(Box(), c.box);
  }
}

TEST_F(SearchFile_, LastLineCutOffByTheEndIsFollowedByTheNoMatchStep) {
  AddFile("a.txt", "one\r\ntwo");
  behavior.Target(u"cat");
  behavior.DisplayFileNames(DisplayFileNames_NoMatch);
  EXPECT_EQ(Tolva(behavior, &box), 0);
  EXPECT_EQ(Box(), Name("a.txt") + "\r\n");
  EXPECT_TRUE(desktop.messages.empty());
}

// A file that ends with CR LF or a lone CR has no empty line after it: a line number limit of
// two is reached exactly, without the overflow that a third line would cause.
TEST_F(SearchFile_, NoEmptyLineAfterTheLastLineEnd) {
  TheScanTuning().lineLimit = 2;
  for (const char* bytes : {"x\r\nx\r\n", "x\rx\r", "x\r\nx", "x\nx\n", "x\rx\n"}) {
    SCOPED_TRACE(bytes);
    Reset();
    EXPECT_EQ(Search(bytes, u"x"), 2);
    EXPECT_TRUE(desktop.messages.empty());
  }
}

TEST_F(SearchFile_, LineNumberBeyondItsRangeEndsTheScan) {
  TheScanTuning().lineLimit = 3;
  TheScanTuning().blockSize = 2;
  behavior.DisplayLineNumbers(True);
  behavior.DisplayFileNames(DisplayFileNames_NoMatch);
  EXPECT_EQ(Search("x\r\n\r\nx\r\n\nx\r\nx\r\n", u"x"), 2);
  EXPECT_EQ(Box(), "0001 x\r\n0003 x\r\n");
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], Name("f.txt") + ": Error 6, Overflow");
}

// Every way a file is searched meets the last line that can be numbered at the same line, with
// the same lines written before the overflow and the same total: read, viewed, and in parts on
// two and many threads, where the parts' lines are added up in order, also when the parts can
// hand over almost nothing and note where their lines are, to read them again later.
TEST_F(SearchFile_, LineNumberBeyondItsRangeEndsTheScanAtTheSameLineOnEveryPath) {
  struct Path {
    const char* name;
    std::uint64_t mapFrom, splitFrom;
    unsigned threads;
    std::size_t held = ScanTuning{}.partsHeld;
  };
  const Path paths[] = {{"read", UINT64_MAX, UINT64_MAX, 1},
                        {"viewed", 0, UINT64_MAX, 1},
                        {"2 parts", 0, 0, 2},
                        {"8 parts", 0, 0, 8},
                        {"8 parts, noted", 0, 0, 8, 1}};
  struct Case {
    int lines;    // "x" and a line end, the last one without when open
    int without;  // lines without the search text after them
    bool open;
    bool numbered;
    Long limit;
    Integer total;
    bool overflow;
  };
  const Case cases[] = {
      {40, 0, false, true, 37, 37, true},  {40, 0, false, false, 37, 37, true},
      {37, 0, false, true, 37, 37, false}, {37, 0, true, false, 37, 37, false},
      {38, 0, true, true, 37, 37, true},   {40, 0, false, true, 1, 1, true},
      {30, 7, false, true, 37, 30, false}, {30, 8, false, false, 37, 30, true},
      {30, 8, true, true, 37, 30, true},
  };
  for (const Path& path : paths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + " lines " + std::to_string(c.lines) + "+" +
                   std::to_string(c.without) + " limit " + std::to_string(c.limit) +
                   (c.numbered ? " numbered" : ""));
      Reset();
      TheScanTuning() = ScanTuning{};
      TheScanTuning().blockSize = 5;
      TheScanTuning().mapWindow = 7;
      TheScanTuning().partWindow = 4;
      TheScanTuning().mapFrom = path.mapFrom;
      TheScanTuning().splitFrom = path.splitFrom;
      TheScanTuning().threads = path.threads;
      TheScanTuning().partsHeld = path.held;
      TheScanTuning().lineLimit = c.limit;
      behavior.DisplayLineNumbers(c.numbered ? True : False);
      std::string bytes, want;
      for (int n = 1; n <= c.lines; ++n) {
        bytes += n % 3 ? "x\r\n" : "x\n";
        if (n <= c.limit) {
          if (c.numbered) want += (n < 10 ? "000" : "00") + std::to_string(n) + " ";
          want += "x\r\n";
        }
      }
      for (int n = 0; n < c.without; ++n) bytes += "y\r\n";
      if (c.open) bytes.pop_back(), bytes.pop_back();
      EXPECT_EQ(Search(bytes, u"x"), c.total);
      EXPECT_EQ(Box(), want);
      EXPECT_EQ(desktop.Texts(),
                c.overflow ? std::vector<std::string>{Name("f.txt") + ": Error 6, Overflow"}
                           : std::vector<std::string>{});
    }
  }
}

TEST_F(SearchFile_, LineNumberBeyondItsRangeAfterAVeryLongLine) {
  TheScanTuning().lineLimit = 2;
  TheScanTuning().blockSize = 1000;
  behavior.DisplayLineOfText(False);
  behavior.DisplayLineNumbers(True);
  EXPECT_EQ(Search("x\r\nx" + std::string(40000, 'y') + "\r\nx\r\n", u"x"), 2);
  EXPECT_EQ(Box(), "0001 \r\n0002 \r\n");
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], Name("f.txt") + ": Error 6, Overflow");
}

TEST_F(SearchFile_, OccurrenceBeyondPosition32766EndsTheScanAndKeepsEarlierResults) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(std::to_string(source.block) + " " + std::to_string(source.window));
    Use(source);
    Reset();
    behavior.DisplayLineNumbers(True);
    behavior.DisplayLineOfText(False);
    behavior.DisplayFileNames(DisplayFileNames_NoMatch);
    // Line 2: an occurrence at 32766 counts; line 3: the one at 32767 cannot.
    std::string bytes = "cat\r\n" + std::string(32765, 'x') + "cat\r\n" + std::string(32766, 'x') +
                        "cat" + std::string(100000, 'y') + "\r\ncat\r\n";
    EXPECT_EQ(Search(bytes, u"cat"), 2);
    EXPECT_EQ(Box(), "0001 \r\n0002 \r\n");
    ASSERT_EQ(desktop.Texts().size(), 1u);
    EXPECT_EQ(desktop.Texts()[0], Name("f.txt") + ": Error 6, Overflow");
    EXPECT_FALSE(FileIsOpen(1));
  }
}

TEST_F(SearchFile_, RejectedOccurrenceAtPosition32767AlsoOverflows) {
  behavior.MatchWholeWordsOnly(True);
  EXPECT_EQ(Search("cat\r\n" + std::string(32766, 'x') + "cat\r\n", u"cat"), 1);
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], Name("f.txt") + ": Error 6, Overflow");
}

TEST_F(SearchFile_, VeryLongLines) {
  for (auto [source, tailSize] : {std::pair<Source, std::size_t>{{1 << 20, 0}, 3 << 20},
                                  {{4096, 0}, 200000},
                                  {{3, 0}, 40000},
                                  {{4096, 1 << 20}, 3 << 20},
                                  {{4096, 5000}, 40000}}) {
    const std::string tail(tailSize, 'y');
    struct Case {
      std::string line;
      Integer matchesPerLine;
      bool text;
      Integer total;
      std::string box;
      bool overflow;
    };
    const Case cases[] = {
        // Qualifies early: the whole line is its text.
        {"cat " + tail, 1, true, 1, "cat " + tail, false},
        {"cat " + tail + " cat", 1, true, 1, "cat " + tail + " cat", true},
        // Does not qualify: only its occurrences count.
        {"cat " + tail, 2, true, 1, "", false},
        {"cat " + tail + "cat", 2, true, 1, "", true},
        {"cat cat " + tail, 2, false, 2, "0001 ", false},
        {tail, 1, true, 0, "", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(source.block) + " " + std::to_string(source.window) + " " +
                   c.line.substr(0, 10) + " " + std::to_string(c.matchesPerLine));
      Use(source);
      Reset();
      behavior.DisplayLineNumbers(c.text ? False : True);
      behavior.DisplayLineOfText(c.text ? True : False);
      behavior.MatchesPerLine(c.matchesPerLine);
      // The line after it proves that the scan goes on, or ends with the overflow.
      EXPECT_EQ(Search(c.line + "\r\nlast cat cat\r\n", u"cat"), c.total + (c.overflow ? 0 : 2));
      std::string last = c.text ? "last cat cat\r\n" : "0002 \r\n";
      std::string want = (c.box.empty() ? "" : c.box + "\r\n") + (c.overflow ? "" : last);
      EXPECT_TRUE(Box() == want) << Box().size() << " vs " << want.size();
      EXPECT_EQ(desktop.messages.size(), c.overflow ? 1u : 0u);
    }
  }
}

TEST_F(SearchFile_, MoreThan32767OccurrencesInOneFile) {
  behavior.DisplayLineOfText(False);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "a a\r\n";
  EXPECT_EQ(Search(bytes, u"a"), 32767);
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], Name("f.txt") + ": Error 6, Overflow");
}

TEST_F(SearchFile_, LinesAndOccurrencesAcrossBlockBoundaries) {
  // Larger than the usual block: lines and occurrences fall on the boundary at 1 MiB.
  const std::size_t mib = 1 << 20;
  std::string bytes;
  std::string want;
  int number = 0;
  auto line = [&](const std::string& text, bool qualifies) {
    bytes += text + "\r\n";
    ++number;
    if (qualifies) want += ToUtf8(Format0000(number)) + " " + text + "\r\n";
  };
  while (bytes.size() < mib - 40) line("filler words here", false);
  line(std::string(mib - 3 - bytes.size(), 'q') + " needle", true);  // spans the boundary
  while (bytes.size() < 2 * mib - 100) line("more filler", false);
  // Its CR ends the second block and its LF begins the third.
  line(std::string(2 * mib - 1 - bytes.size(), 'z'), false);
  line("needle", true);
  for (const Source& source : {Source{1 << 20, 0}, Source{4096, 1 << 20}}) {
    Use(source);
    Reset();
    behavior.DisplayLineNumbers(True);
    behavior.CaseSensitive(False);
    EXPECT_EQ(Search(bytes, u"NEEDLE"), 2);
    EXPECT_EQ(Box(), want);
  }
}

#ifdef __linux__
// The system's own files tell a length of 0 whatever they hold.
TEST_F(SearchFile_, FileThatTellsNoLengthIsReadToItsEnd) {
  behavior.FileAdd(u"/proc/self/status");
  behavior.Target(u"VmPeak:");
  behavior.DisplayLineOfText(False);
  behavior.DisplayLineNumbers(True);
  EXPECT_EQ(Tolva(behavior, &box), 1);
  EXPECT_EQ(Box().size(), 7u) << Box();  // "00NN " and CR LF: one numbered line
  EXPECT_TRUE(desktop.messages.empty());
}
#endif

}  // namespace
