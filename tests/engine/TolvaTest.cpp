// The run over all files, the results file and the result writer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/RuntimeError.h"
#include "engine/ByteSearch.h"
#include "engine/SearchRun.h"
#include "platform/File.h"
#include "tests/engine/SearchFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/ScopedUtf8CodePage.h"
#ifndef _WIN32
#include "tests/support/Stranger.h"
#endif

namespace {

class Tolva_ : public SearchFixture {
 protected:
  void ToResultsFile(const std::string& leaf, bool append) {
    behavior.OutputToFile(True);
    behavior.OutputFile(dir.Name(leaf));
    behavior.AppendToOutputFile(append ? True : False);
  }
};

// A run reads the scan tuning once, when it is made, and searches with its own copy: a change of
// the process-wide tuning reaches the next run only, and a run made in between gives the same
// lines with either.
TEST_F(Tolva_, ARunSearchesWithTheTuningItWasMadeWith) {
  AddFile("a.txt", std::string(3000, 'x') + "needle\r\nnone\r\nneedle again\r\n");
  behavior.Target(u"needle");
  TheScanTuning().blockSize = 1000;
  TheScanTuning().threads = 1;
  SearchRun run(behavior, &box);
  TheScanTuning().blockSize = 7;
  TheScanTuning().threads = 3;
  EXPECT_EQ(run.Settings().scan.tuning.blockSize, 1000u);
  EXPECT_EQ(run.Settings().scan.tuning.threads, 1u);
  EXPECT_EQ(Tolva(run), 2);
  EXPECT_EQ(box.GetText(), u"" + Text(3000, u'x') + u"needle\r\nneedle again\r\n");
  SearchRun next(behavior, &box);
  EXPECT_EQ(next.Settings().scan.tuning.blockSize, 7u);
  EXPECT_EQ(next.Settings().scan.tuning.threads, 3u);
}

TEST_F(Tolva_, AddsTheFileTotals) {
  AddFile("a.txt", "cat cat\r\ncat\r\n");
  AddFile("b.txt", "cat\r\ncat cat cat\r\n");
  behavior.Target(u"cat");
  EXPECT_EQ(Tolva(behavior, &box), 7);
  EXPECT_EQ(Box(), "cat cat\r\ncat\r\ncat\r\ncat cat cat\r\n");
  EXPECT_EQ(gResultsBox, &box);
}

TEST_F(Tolva_, NoSinkStillCounts) {
  AddFile("a.txt", "cat\r\n");
  AddFile("b.txt", "cat cat\r\n");
  behavior.OutputToForm(False);
  behavior.Target(u"cat");
  EXPECT_EQ(Tolva(behavior, &box), 3);
  EXPECT_EQ(Box(), "");
}

TEST_F(Tolva_, RunTotalBeyond32767IsReportedAsTolvasOwn) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "a a\r\n";  // 20000 in each file
  AddFile("a.txt", many);
  AddFile("b.txt", many);
  AddFile("c.txt", "a\r\n");
  behavior.OutputToForm(False);
  ToResultsFile("out.txt", false);
  behavior.Target(u"a");
  EXPECT_EQ(Tolva(behavior, &box), 20000);
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], "Tolva(): Error 6, Overflow");
  EXPECT_EQ(ToUtf8(behavior.FileToSearch()), Name("b.txt"));  // c.txt was never reached
  EXPECT_FALSE(FileIsOpen(1));
  EXPECT_FALSE(FileIsOpen(2));
  EXPECT_EQ(dir.Read("out.txt").size(), 20000u * 5);  // both files' lines were written
}

// The longest list is searched to its end, on one thread and on several; one entry more is an
// overflow before anything is searched.
TEST_F(Tolva_, LongestListIsSearchedAndOneMoreIsReportedAsTolvasOwn) {
  const Text name = dir.Write("a.txt", "cat\r\n");
  const struct {
    int entries;
    Integer total;
    std::vector<std::string> messages;
  } cases[] = {
      {32766, 32766, {}},
      {32767, 32767, {}},
      {32768, 0, {"Tolva(): Error 6, Overflow"}},
  };
  for (const auto& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      Reset();
      TheScanTuning().threads = threads;
      for (int i = 0; i < c.entries; ++i) behavior.FileAdd(name);
      behavior.Target(u"cat");
      ToResultsFile("out.txt", false);
      std::string lines;
      for (int i = 0; i < c.total; ++i) lines += "cat\r\n";
      const std::string where =
          std::to_string(c.entries) + " entries, " + std::to_string(threads) + " threads";
      EXPECT_EQ(Tolva(behavior, &box), c.total) << where;
      EXPECT_EQ(desktop.Texts(), c.messages) << where;
      EXPECT_TRUE(Box() == lines) << where;
      EXPECT_TRUE(dir.Read("out.txt") == lines) << where;
      EXPECT_FALSE(FileIsOpen(1)) << where;
      EXPECT_FALSE(FileIsOpen(2)) << where;
    }
  }
}

TEST_F(Tolva_, ResultsFileReplacedOrAppendedTo) {
  AddFile("a.txt", "x cat\r\n\xE9 cat\r\n");
  behavior.Target(u"cat");
  behavior.DisplayFileNames(DisplayFileNames_Always);
  const std::string run = Name("a.txt") + "\r\nx cat\r\n\xE9 cat\r\n";
  dir.Write("out.txt", "earlier\r\n");
  ToResultsFile("out.txt", false);
  EXPECT_EQ(Tolva(behavior, &box), 2);
  EXPECT_EQ(dir.Read("out.txt"), run);
  ToResultsFile("out.txt", true);
  EXPECT_EQ(Tolva(behavior, &box), 2);
  EXPECT_EQ(dir.Read("out.txt"), run + run);
  EXPECT_FALSE(FileIsOpen(2));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Tolva_, EmptyListLeavesAnEmptyResultsFile) {
  dir.Write("out.txt", "earlier\r\n");
  ToResultsFile("out.txt", false);
  behavior.Target(u"cat");
  EXPECT_EQ(Tolva(behavior, &box), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.txt"));
  EXPECT_EQ(dir.Read("out.txt"), "");
}

TEST_F(Tolva_, ResultsFileThatCannotBeOpened) {
  AddFile("a.txt", "cat\r\n");
  behavior.Target(u"cat");
  ToResultsFile("nodir/out.txt", false);
  StringSink other;
  gResultsBox = &other;
  EXPECT_EQ(Tolva(behavior, &box), 0);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.Texts()[0],
            "Error 76 ( Path not found) attepting to open <" + Name("nodir/out.txt"));
  EXPECT_EQ(ToUtf8(desktop.messages[0].title), "oops");
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::OK);
  EXPECT_EQ(gResultsBox, &other);
  EXPECT_EQ(Box(), "");
  EXPECT_TRUE(behavior.FileToSearch().empty());  // nothing was searched
}

TEST_F(Tolva_, ResultsFileThatCannotBeDeletedEndsTheRunInTheCallersTrap) {
  AddFile("a.txt", "cat\r\n");
  behavior.Target(u"cat");
  dir.Write("out.txt", "earlier\r\n");
  std::filesystem::permissions(dir.path() / "out.txt", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read);
  ToResultsFile("out.txt", false);
  try {
    Tolva(behavior, &box);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), Err::PathFileAccessError);
  }
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_TRUE(behavior.FileToSearch().empty());
  EXPECT_EQ(dir.Read("out.txt"), "earlier\r\n");
}

TEST_F(Tolva_, EmptyResultsFileIsKeptAndAppendedTo) {
  AddFile("a.txt", "cat\r\n");
  behavior.Target(u"cat");
  dir.Write("out.txt", "");
  ToResultsFile("out.txt", false);
  EXPECT_EQ(Tolva(behavior, &box), 1);
  EXPECT_EQ(dir.Read("out.txt"), "cat\r\n");
}

TEST_F(Tolva_, ResultsFileAmongTheSearchedFilesIsReadOnlyAsFarAsItWasLong) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "cat " + std::to_string(i) + "\r\n";
  AddFile("out.txt", lines);
  behavior.Target(u"cat");
  behavior.OutputToForm(False);
  ToResultsFile("out.txt", true);
  EXPECT_EQ(Tolva(behavior, &box), 5000);
  EXPECT_EQ(dir.Read("out.txt"), lines + lines);
  EXPECT_TRUE(desktop.messages.empty());
}

// In overwrite mode a results file that is one of the files to search, by whatever name, would be
// destroyed before it is searched: the run refuses it as unusable instead, and leaves it as it was.
TEST_F(Tolva_, ResultsFileThatIsASearchedFileIsNeverOverwritten) {
  namespace fs = std::filesystem;
  const std::string bytes = "cat 1\r\ncat 2\r\n";
  fs::create_directory(dir.path() / "sub");
  struct Case {
    const char* what;
    std::function<fs::path()> spell;  // makes what it needs and gives the results file's name
  };
  const fs::path a = dir.path() / "a.txt";
  const Case cases[] = {
      {"the same name", [&] { return a; }},
      {"through \".\"", [&] { return dir.path() / "." / "a.txt"; }},
      {"through \"..\"", [&] { return dir.path() / "sub" / ".." / "a.txt"; }},
      {"a hard link",
       [&] {
         fs::create_hard_link(a, dir.path() / "hard.txt");
         return dir.path() / "hard.txt";
       }},
#ifdef _WIN32
      {"in capitals", [&] { return dir.path() / "A.TXT"; }},
#else
      {"a symbolic link",
       [&] {
         fs::create_symlink(a, dir.path() / "soft.txt");
         return dir.path() / "soft.txt";
       }},
#endif
  };
  for (const Case& c : cases) {
    Reset();
    fs::remove(dir.path() / "hard.txt");
    fs::remove(dir.path() / "soft.txt");
    AddFile("b.txt", "cat 3\r\n");
    AddFile("a.txt", bytes);
    behavior.Target(u"cat");
    const fs::path results = c.spell();
    behavior.OutputToFile(True);
    behavior.OutputFile(FromUtf8(results.string()));
    behavior.AppendToOutputFile(False);
    EXPECT_EQ(Tolva(behavior, &box), 0) << c.what;
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                       results.string()})
        << c.what;
    EXPECT_EQ(dir.Read("a.txt"), bytes) << c.what;
    EXPECT_EQ(Box(), "") << c.what;
    EXPECT_TRUE(behavior.FileToSearch().empty()) << c.what << ": nothing was searched";
    EXPECT_FALSE(FileIsOpen(2)) << c.what;
  }
  // At the end of a long list, which threads look at together.
  Reset();
  const Text other = dir.Write("b.txt", "cat 3\r\n");
  for (int i = 0; i < 5000; ++i) behavior.FileAdd(other);
  AddFile("a.txt", bytes);
  behavior.Target(u"cat");
  ToResultsFile("a.txt", false);
  EXPECT_EQ(Tolva(behavior, &box), 0);
  EXPECT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(dir.Read("a.txt"), bytes);
  // Another file of the same size and time is another file: it is overwritten.
  Reset();
  AddFile("a.txt", bytes);
  dir.Write("copy.txt", "dog 1\r\ndog 2\r\n");
  fs::last_write_time(dir.path() / "copy.txt", fs::last_write_time(a));
  behavior.Target(u"cat");
  ToResultsFile("copy.txt", false);
  EXPECT_EQ(Tolva(behavior, &box), 2);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(dir.Read("copy.txt"), bytes);
}

#ifdef _WIN32
// A device takes the results and keeps nothing: it is refused as a results file, before anything
// is searched, instead of a run that reports its matches and leaves no results anywhere.
TEST_F(Tolva_, ADeviceIsNoResultsFile) {
  for (const Text& device : {Text(u"NUL"), Text(u"COM1"), Text(u"AUX"), Text(u"nul.txt")}) {
    Reset();
    AddFile("a.txt", "cat\r\n");
    behavior.Target(u"cat");
    behavior.OutputToFile(True);
    behavior.OutputFile(device);
    EXPECT_EQ(Tolva(behavior, &box), 0) << ToUtf8(device);
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                       ToUtf8(device)});
    EXPECT_TRUE(behavior.FileToSearch().empty()) << ToUtf8(device);
  }
}
#endif

#ifndef _WIN32
// A results file that another user has prepared in a shared directory (a generated name taken
// first, a link as a directory part) is unusable: the run searches nothing and writes nothing.
TEST_F(Tolva_, ResultsFileThatAStrangerPreparedIsUnusable) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  namespace fs = std::filesystem;
  const fs::path shared = stranger::SharedDirectory(dir.path());
  const fs::path theirs = dir.path() / "theirs";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::all);
  ASSERT_TRUE(stranger::Run({"mkfifo", "-m", "666", (shared / "Tolva0001.txt").string()}));
  ASSERT_TRUE(
      stranger::Run({"install", "-m", "666", "/dev/null", (shared / "Tolva0002.txt").string()}));
  ASSERT_TRUE(stranger::Run({"ln", "-s", theirs.string(), (shared / "mydir").string()}));
  dir.Write("theirs.txt", "theirs\r\n");
  ASSERT_TRUE(stranger::Run(
      {"install", "-m", "666", dir.Str("theirs.txt"), (shared / "Tolva0003.txt").string()}));
  for (const char* leaf :
       {"Tolva0001.txt", "Tolva0002.txt", "Tolva0003.txt", "mydir/Tolva0001.txt"}) {
    Reset();
    AddFile("a.txt", "cat\r\n");
    behavior.Target(u"cat");
    ToResultsFile(std::string("shared/") + leaf, false);
    EXPECT_EQ(Tolva(behavior, &box), 0) << leaf;
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                       Name(std::string("shared/") + leaf)})
        << leaf;
    EXPECT_TRUE(behavior.FileToSearch().empty()) << leaf;
  }
  EXPECT_EQ(fs::file_size(shared / "Tolva0002.txt"), 0u);
  EXPECT_EQ(TempDir::ReadFile(shared / "Tolva0003.txt"), "theirs\r\n")
      << "neither deleted nor written";
  EXPECT_TRUE(fs::is_empty(theirs));
}
#endif

TEST_F(Tolva_, OutputWritesToEachSinkAsAsked) {
  ToResultsFile("out.txt", false);
  FileOpen(2, behavior.OutputFile(), OpenMode::Append);
  gResultsBox = &box;
  Output(u"", behavior, True);
  Output(u"abc", behavior, True);
  Output(u"def", behavior, False);
  Output(u"\u00e9", behavior, True);
  FileClose(2);
  EXPECT_EQ(Box(), "abc\r\ndef\u00e9\r\n");
  EXPECT_EQ(dir.Read("out.txt"), "abc\r\ndef\r\n\xE9\r\n");
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Tolva_, OutputReportsItsOwnFailures) {
  behavior.OutputToForm(False);
  behavior.OutputToFile(True);  // but number 2 is not open
  Output(u"abc", behavior, True);
  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], "Output(): Error 52, Bad file name or number");
}

// A box that keeps each change apart.
struct Counting : StringSink {
  std::vector<Text> appended;
  void AppendText(const Text& text) override {
    appended.push_back(text);
    StringSink::AppendText(text);
  }
};

// The window's box changes once for every text written, its line end included.
TEST_F(Tolva_, EachResultLineChangesTheBoxOnce) {
  Counting counting;
  AddFile("a.txt", "cat\r\nno\r\na cat\n");
  behavior.Target(u"cat");
  behavior.DisplayLineNumbers(True);
  behavior.DisplayFileNames(DisplayFileNames_Always);
  EXPECT_EQ(Tolva(behavior, &counting), 2);
  EXPECT_EQ(counting.appended,
            (std::vector<Text>{dir.Name("a.txt") + u"\r\n", u"0001 cat\r\n", u"0003 a cat\r\n"}));
}

// What workers found goes to the box in batches of whole lines: a file searched ahead in one
// change with its name apart, a file searched in parts in a few changes, each ending with a
// line end, however many lines they hold.
TEST_F(Tolva_, ResultLinesFoundOnWorkersReachTheBoxInBatchesOfWholeLines) {
  std::string many, manyOut;
  for (int i = 0; i < 5000; ++i) {
    many += "cat " + std::to_string(i) + "\r\nno\r\n";
    manyOut += "cat " + std::to_string(i) + "\r\n";
  }
  {  // searched ahead
    Counting counting;
    TheScanTuning().threads = 4;
    AddFile("a.txt", "cat\r\nno\r\na cat\n");
    AddFile("b.txt", "no\r\n");
    AddFile("c.txt", "cat cat\r\n");
    behavior.Target(u"cat");
    behavior.DisplayFileNames(DisplayFileNames_Match);
    EXPECT_EQ(Tolva(behavior, &counting), 4);
    EXPECT_EQ(counting.appended,
              (std::vector<Text>{dir.Name("a.txt") + u"\r\n", u"cat\r\na cat\r\n",
                                 dir.Name("c.txt") + u"\r\n", u"cat cat\r\n"}));
  }
  {  // in parts
    Reset();
    Counting counting;
    TheScanTuning().threads = 4;
    TheScanTuning().mapFrom = 0;
    TheScanTuning().splitFrom = 1 << 10;
    AddFile("m.txt", many);
    behavior.Target(u"cat");
    EXPECT_EQ(Tolva(behavior, &counting), 5000);
    EXPECT_EQ(ToUtf8(counting.GetText()), manyOut);
    EXPECT_LE(counting.appended.size(), 8u);
    for (const Text& change : counting.appended)
      EXPECT_EQ(change.substr(change.size() - 2), u"\r\n");
  }
}

TEST_F(Tolva_, BuildsTheNeedleOncePerRun) {
  const Text target(200000, u'q');
  AddFile("hit.txt", "x " + std::string(200000, 'q') + " y\r\n");
  for (int i = 0; i < 9; ++i) AddFile("f" + std::to_string(i) + ".txt", "cat\r\nqqq\r\n");
  behavior.Target(target);
  behavior.DisplayLineOfText(False);
  behavior.DisplayLineNumbers(True);
  const std::uint64_t before = NeedlesBuilt();
  EXPECT_EQ(Tolva(behavior, &box), 1);
  EXPECT_EQ(NeedlesBuilt() - before, 1u);
  EXPECT_EQ(Box(), "0001 \r\n");
}

#ifndef _WIN32
// The needle of a 32 MiB search text is built in memory of about the text's size: in a child
// process whose address space has only that much room left, the build must not run out.
TEST(Needle, LongSearchTextIsBuiltInMemoryLinearInItsLength) {
  const Text target(32u << 20, u'q');
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  ASSERT_GT(pages, 0u);
  const std::uint64_t room =
      pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + target.size() + (48u << 20);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    try {
      Needle needle(target, false);
      _exit(needle.Possible() && needle.Length() == target.size() ? 0 : 2);
    } catch (const std::bad_alloc&) {
      _exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

#ifdef __linux__
// A full disk: the first failed write is reported once, the results file gets nothing more, and
// the search goes on for the box.
TEST_F(Tolva_, ResultsFileThatFillsUpIsReportedOnce) {
  ScopedTmpfs disk(16 << 10);
  if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "cat " + std::to_string(i) + " of many lines\r\n";
  AddFile("a.txt", many);
  AddFile("b.txt", many);
  behavior.Target(u"cat");
  behavior.OutputToFile(True);
  behavior.OutputFile(disk.dir().Name("results.txt"));
  behavior.AppendToOutputFile(True);
  EXPECT_EQ(Tolva(behavior, &box), 10000);
  EXPECT_EQ(desktop.Texts(), std::vector<std::string>{"Output(): Error 61, Disk full"});
  EXPECT_EQ(Box(), many + many);
  EXPECT_FALSE(FileIsOpen(2));
}
#endif

// A result line longer than a piece of the results goes to the box and to the results file in
// pieces as it is read, and arrives exactly as it would have whole: on every path a file takes,
// with its number and without, in UTF-8 with characters cut by the pieces' ends, and also when
// an occurrence beyond position 32766 ends the scan after it.
TEST_F(Tolva_, LongResultLineArrivesWholeInPieces) {
  ScopedUtf8CodePage utf8;
  std::string line = "cat ";
  while (line.size() < (5u << 20) / 2) line += "\xC3\xA9x\xE2\x82\xAC";  // "éx€", cut anywhere
  const struct {
    const char* path;
    unsigned threads;
    std::uint64_t mapFrom, splitFrom;
    std::size_t held = ScanTuning{}.partsHeld;
  } paths[] = {{"read", 1, UINT64_MAX, UINT64_MAX},
               {"searched ahead", 4, UINT64_MAX, UINT64_MAX},
               {"viewed", 1, 0, UINT64_MAX},
               {"in parts", 4, 0, 1 << 20},
               // The parts note where their lines are and read them again.
               {"in parts, noted", 4, 0, 1 << 20, 1}};
  for (const auto& path : paths) {
    for (bool numbers : {false, true}) {
      for (bool overflow : {false, true}) {
        Reset();
        TheScanTuning() = ScanTuning{};
        TheScanTuning().threads = path.threads;
        TheScanTuning().blockSize = 4093;
        TheScanTuning().mapFrom = path.mapFrom;
        TheScanTuning().mapWindow = 65539;
        TheScanTuning().splitFrom = path.splitFrom;
        TheScanTuning().partWindow = 4093;
        TheScanTuning().partsHeld = path.held;
        std::string bytes, want;
        for (int i = 1; i <= 3000; ++i) {
          bytes += "x cat\r\n";
          want += (numbers ? ToUtf8(Format0000(i)) + " " : "") + "x cat\r\n";
        }
        const std::string longLine = line + (overflow ? " cat" : "");
        bytes += longLine + "\r\ncat\r\n";
        want += (numbers ? "3001 " : "") + longLine + "\r\n";
        if (!overflow) want += numbers ? "3002 cat\r\n" : "cat\r\n";
        AddFile("f.txt", bytes);
        AddFile("g.txt", "cat\r\n");
        want += numbers ? "0001 cat\r\n" : "cat\r\n";
        behavior.Target(u"cat");
        behavior.DisplayLineNumbers(numbers ? True : False);
        ToResultsFile("out.txt", false);
        const std::string where =
            std::string(path.path) + (numbers ? ", numbers" : "") + (overflow ? ", overflow" : "");
        EXPECT_EQ(Tolva(behavior, &box), overflow ? 3002 : 3003) << where;
        EXPECT_EQ(desktop.Texts(),
                  overflow ? std::vector<std::string>{Name("f.txt") + ": Error 6, Overflow"}
                           : std::vector<std::string>{})
            << where;
        EXPECT_TRUE(box.GetText() == FromCodePage(want)) << where;
        EXPECT_TRUE(dir.Read("out.txt") == want) << where;
      }
    }
  }
}

// A write that the system takes only in part (a disk that fills up in the middle of a line)
// leaves the results file at the end of its last whole line, on every system.
TEST_F(Tolva_, AShortWriteIsCutBackToTheLastWholeLine) {
  std::string bytes;
  for (int i = 0; i < 10; ++i) bytes += "cat " + std::string(i + 3, 'a' + i) + "\r\n";
  AddFile("a.txt", bytes);
  behavior.Target(u"cat");
  ToResultsFile("out.txt", false);
  TheScanTuning().threads = 1;
  platform::ScopedFileFault fault(platform::FileOperation::ShortWrite,
                                  platform::SystemFault::DiskFull, 0, 1);
  EXPECT_EQ(Tolva(behavior, &box), 10);
  EXPECT_EQ(desktop.Texts(), std::vector<std::string>{"Output(): Error 61, Disk full"});
  EXPECT_EQ(Box(), bytes);
  const std::string half = bytes.substr(0, bytes.size() / 2);  // ends inside the sixth line
  EXPECT_EQ(dir.Read("out.txt"), half.substr(0, half.rfind('\n') + 1));
}

// A write that fails while the results wait for the next searched file to be opened is reported
// once, by Output, and the results file gets nothing more, also when the disk has room again.
TEST_F(Tolva_, ResultsFileThatFailsOnceGetsNothingMore) {
  for (int f = 0; f < 3; ++f) AddFile("f" + std::to_string(f) + ".txt", "cat\r\n");
  behavior.Target(u"cat");
  ToResultsFile("out.txt", false);
  TheScanTuning().threads = 1;
  platform::ScopedFileFault fault(platform::FileOperation::Write, platform::SystemFault::DiskFull,
                                  0, 1);
  EXPECT_EQ(Tolva(behavior, &box), 3);
  EXPECT_EQ(desktop.Texts(), std::vector<std::string>{"Output(): Error 61, Disk full"});
  EXPECT_EQ(Box(), "cat\r\ncat\r\ncat\r\n");
  EXPECT_EQ(dir.Read("out.txt"), "");
}

#ifdef __linux__
// A disk that fills up in the middle of a line: the results file is cut back to the end of its
// last whole line, the failure is reported once, nothing more is written there, and the box still
// gets every line. Lines shorter than a write and longer than one; results that fill the disk
// only when written out at the end; files searched in turn, before each of which the results
// are written out.
TEST_F(Tolva_, ResultsFileOnAFullDiskEndsWithItsLastWholeLine) {
  const struct {
    int files, lines;    // lines in each file
    std::size_t length;  // of a line without its line end
  } cases[] = {{1, 6000, 29}, {1, 40, 70001}, {1, 3, 20000}, {5, 900, 29}, {3, 1, 30000}};
  for (const auto& c : cases) {
    ScopedTmpfs disk(64 << 10);
    if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
    Reset();
    TheScanTuning().threads = 1;
    std::string bytes;
    for (int f = 0; f < c.files; ++f) {
      std::string file;
      for (int i = 0; i < c.lines; ++i) {
        std::string line = "cat " + std::to_string(f) + " " + std::to_string(i) + " ";
        file += line + std::string(c.length - line.size(), 'a' + i % 26) + "\r\n";
      }
      AddFile("f" + std::to_string(f) + ".txt", file);
      bytes += file;
    }
    behavior.Target(u"cat");
    disk.dir().Write("filler", std::string(5000, 'f'));  // the disk ends inside a line
    const std::size_t room = disk.Free();
    const std::string where = std::to_string(c.files) + " files of " + std::to_string(c.lines) +
                              " lines of " + std::to_string(c.length);
    ASSERT_LT(room, bytes.size()) << where;
    behavior.OutputToFile(True);
    behavior.OutputFile(disk.dir().Name("out.txt"));
    EXPECT_EQ(Tolva(behavior, &box), c.files * c.lines) << where;
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{"Output(): Error 61, Disk full"}) << where;
    EXPECT_TRUE(Box() == bytes) << where;
    const std::size_t whole = room / (c.length + 2) * (c.length + 2);
    const std::string file = disk.dir().Read("out.txt");
    EXPECT_EQ(file.size(), whole) << where;
    EXPECT_TRUE(file == bytes.substr(0, whole)) << where;
    EXPECT_FALSE(FileIsOpen(2)) << where;
  }
}
#endif

#ifdef __linux__
// With only a few file descriptors, what cannot be opened is reported as too many files, and
// what can be is searched, a file to be viewed read where the view's descriptor does not fit.
// The sanitized build cannot run this: its check of every virtual call makes a pipe and, with
// no descriptor left for it, reports the live objects it checks as objects of no valid type.
TEST_F(Tolva_, FewDescriptorsGiveTooManyFilesOrTheResults) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' own checks need descriptors to spare";
#endif
#endif
  std::string big;
  while (big.size() < (9u << 20)) big += "big cat\r\n" + std::string(1 << 20, 'x') + "\r\n";
  AddFile("a.txt", "a cat\r\n");
  AddFile("big.txt", big);
  AddFile("c.txt", "c cat\r\n");
  behavior.Target(u"cat");
  ToResultsFile("out.txt", false);
  TheScanTuning().threads = 1;
  std::string found = "a cat\r\n";
  for (int i = 0; i < 9; ++i) found += "big cat\r\n";
  found += "c cat\r\n";
  const std::string tooMany = ": Error 67, Too many files\n";
  const struct {
    int limit;
    bool toFile;
    std::string report;  // total, box, messages
  } cases[] = {
      {3, false,
       "0\n" + Name("a.txt") + tooMany + Name("big.txt") + tooMany + Name("c.txt") + tooMany},
      {4, false, "11\n" + found},
      {4, true, "0\nError 67 ( Too many files) attepting to open <" + Name("out.txt") + "\n"},
      {5, true, "11\n" + found},
      {6, true, "11\n" + found},
      {8, true, "11\n" + found},
  };
  for (const auto& c : cases) {
    behavior.OutputToFile(c.toFile ? True : False);
    dir.Write("out.txt", "");
    box.SetText(u"");
    desktop.messages.clear();
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t usual = limit.rlim_cur;
    const std::string report = SearchInAChild(
        [&] {
          for (int fd = 3; fd < 1024; ++fd) close(fd);
          limit.rlim_cur = static_cast<rlim_t>(c.limit);
          setrlimit(RLIMIT_NOFILE, &limit);
        },
        [&] {
          limit.rlim_cur = usual;
          setrlimit(RLIMIT_NOFILE, &limit);
        });
    EXPECT_EQ(report, c.report) << c.limit << " descriptors";
    EXPECT_EQ(dir.Read("out.txt"), c.toFile && c.limit >= 5 ? found : "")
        << c.limit << " descriptors";
  }
}

// In an address space too small for a view of a file, the file is read instead: a file of the
// size from which files are viewed searches as any other, on one thread and where its parts
// would be searched on several (whose threads do not fit either).
TEST_F(Tolva_, FileThatCannotBeViewedIsRead) {
  std::string bytes, want;
  for (int i = 0; bytes.size() < (9u << 20); ++i) {
    const std::string line = "line " + std::to_string(i) + (i % 1000 ? " x" : " cat");
    bytes += line + "\r\n";
    if (i % 1000 == 0) want += line + "\r\n";
  }
  AddFile("big.txt", bytes);
  behavior.Target(u"cat");
  const std::string report =
      std::to_string(std::count(want.begin(), want.end(), '\n')) + "\n" + want;
  for (unsigned threads : {1u, 4u}) {
    TheScanTuning().threads = threads;
    TheScanTuning().splitFrom = threads > 1 ? 8 << 20 : UINT64_MAX;
    box.SetText(u"");
    const std::string got = SearchInAChild([] {
      // What the process has mapped and 2 MiB more: no view of 4 MiB fits, nor a thread's stack.
      std::ifstream statm("/proc/self/statm");
      std::uint64_t pages = 0;
      statm >> pages;
      const std::uint64_t room =
          pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (2 << 20);
      rlimit limit{room, room};
      setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_TRUE(got == report) << threads << " threads: " << got.substr(0, 200);
  }
}

// A file that tells a length of 0 and never ends (the kernel's messages) is read as far as it
// holds anything and then refused with 75 where a read would wait for more: the run never
// hangs, on one thread or several, and goes on with the next file.
TEST_F(Tolva_, FileThatWouldWaitForMoreIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read /proc/kmsg";
  if (access("/proc/kmsg", R_OK) != 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
  for (unsigned threads : {1u, 4u}) {
    Reset();
    TheScanTuning().threads = threads;
    behavior.FileAdd(u"/proc/kmsg");
    AddFile("a.txt", "zq tolva\r\n");
    behavior.Target(u"zq tolva");
    // A read that waits ends the child at its alarm, not the test: the report is then empty.
    EXPECT_EQ(SearchInAChild([] { alarm(60); }),
              "1\nzq tolva\r\n/proc/kmsg: Error 75, Path/File access error\n")
        << threads << " threads";
  }
}
#endif

#ifndef _WIN32
// Runs that append to one results file at once interleave whole lines: every write holds whole
// lines only, so no line is torn (long lines make a torn one likely where writes cut them).
TEST_F(Tolva_, ConcurrentRunsAppendWholeLines) {
  // Lines longer than one write (3 MB among short ones) stay whole too: each run holds the file
  // from a long line's first piece to its end. TOLVA_APPENDERS sets the runs of that case.
  const char* given = std::getenv("TOLVA_APPENDERS");
  const struct {
    int runs, lines;
    int longEvery;  // 0: no long lines
  } cases[] = {{4, 400, 0}, {given ? std::atoi(given) : 8, 120, 50}};
  for (const auto& c : cases) {
    Reset();
    std::filesystem::remove(dir.path() / "out.txt");
    std::vector<std::string> lines;
    std::string bytes;
    for (int i = 0; i < c.lines; ++i) {
      const bool longLine = c.longEvery > 0 && i % c.longEvery == c.longEvery - 1;
      lines.push_back("cat " + std::to_string(i) + " " +
                      std::string(longLine ? 3 << 20 : 1000 + i * 37 % 5000, 'a' + i % 26));
      bytes += lines.back() + "\r\n";
    }
    AddFile("a.txt", bytes);
    behavior.Target(u"cat");
    behavior.OutputToForm(False);
    ToResultsFile("out.txt", true);
    std::vector<pid_t> children;
    for (int r = 0; r < c.runs; ++r) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) _exit(Tolva(behavior, &box) == c.lines ? 0 : 1);
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string out = dir.Read("out.txt");
    EXPECT_EQ(out.size(), c.runs * bytes.size()) << c.runs << " runs";
    std::map<std::string, int> seen;
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      ++seen[out.substr(at, end - at)];
      at = end + 2;
    }
    EXPECT_EQ(seen.size(), lines.size()) << c.runs << " runs: torn lines";
    for (const std::string& line : lines)
      EXPECT_EQ(seen[line], c.runs) << line.substr(0, 12) << ", " << c.runs << " runs";
  }
}
#endif

}  // namespace

namespace {

// Two runs back to back with other settings: nothing of the first (the file-name flag, the
// results file, a failed write, the settings read) reaches the second.
TEST_F(Tolva_, EachRunHasItsOwnOutputs) {
  struct Run {
    Integer names;
    bool numbers;
    bool toFile;
    bool failingWrite;  // the first write to the results file fails
    const char* box;    // with "@a" and "@b" for the files' names
    const char* file;
    const char* message;
  };
  const struct {
    Run first, second;
  } cases[] = {
      {{DisplayFileNames_Always, false, true, false, "@a\r\ncat\r\n@b\r\n", "@a\r\ncat\r\n@b\r\n",
        ""},
       {DisplayFileNames_NoMatch, true, false, false, "0001 cat\r\n@b\r\n", "", ""}},
      {{DisplayFileNames_Match, true, true, true, "@a\r\n0001 cat\r\n", "",
        "Output(): Error 61, Disk full"},
       {DisplayFileNames_Match, false, true, false, "@a\r\ncat\r\n", "@a\r\ncat\r\n", ""}},
      {{DisplayFileNames_NoMatch, false, false, false, "cat\r\n@b\r\n", "", ""},
       {DisplayFileNames_Always, false, true, true, "@a\r\ncat\r\n@b\r\n", "",
        "Output(): Error 61, Disk full"}},
  };
  const std::string a = Name("a.txt"), b = Name("b.txt");
  auto names = [&](std::string text) {
    for (std::size_t at; (at = text.find("@a")) != std::string::npos;) text.replace(at, 2, a);
    for (std::size_t at; (at = text.find("@b")) != std::string::npos;) text.replace(at, 2, b);
    return text;
  };
  for (unsigned threads : {1u, 8u}) {
    for (const auto& c : cases) {
      Reset();
      TheScanTuning().threads = threads;
      AddFile("a.txt", "cat\r\ndog\r\n");
      AddFile("b.txt", "dog\r\n");
      behavior.Target(u"cat");
      for (const Run* run : {&c.first, &c.second}) {
        const std::string where = std::to_string(threads) + " threads, names " +
                                  std::to_string(run->names) + (run->toFile ? ", file" : "") +
                                  (run->failingWrite ? ", failing" : "");
        behavior.DisplayFileNames(run->names);
        behavior.DisplayLineNumbers(run->numbers ? True : False);
        behavior.OutputToFile(run->toFile ? True : False);
        behavior.OutputFile(dir.Name("out.txt"));
        behavior.AppendToOutputFile(False);
        box.SetText(u"");
        desktop.messages.clear();
        dir.Write("out.txt", "old\r\n");
        std::optional<platform::ScopedFileFault> fault;
        if (run->failingWrite)
          fault.emplace(platform::FileOperation::Write, platform::SystemFault::DiskFull, 0, 1);
        EXPECT_EQ(Tolva(behavior, &box), 1) << where;
        fault.reset();
        EXPECT_EQ(Box(), names(run->box)) << where;
        EXPECT_EQ(dir.Read("out.txt"), run->toFile ? names(run->file) : "old\r\n") << where;
        EXPECT_EQ(desktop.Texts(), *run->message ? std::vector<std::string>{run->message}
                                                 : std::vector<std::string>{})
            << where;
        EXPECT_FALSE(FileIsOpen(2)) << where;
      }
    }
  }
}

}  // namespace

// A results file where lines are later taken as commands (a start-up script of the shell, an
// autostart entry, a batch file) is refused before anything is searched or written, so that an
// options file from someone else cannot make its search text the user's next command.
TEST_F(Tolva_, AResultsFileThatWouldBeRunAsCommandsIsRefused) {
  struct Case {
    const char* leaf;  // below the home directory
    bool refused;
  };
  std::filesystem::create_directories(dir.path() / "home/bin");
  std::filesystem::create_directories(dir.path() / "home/work");
#ifdef _WIN32
  const Case cases[] = {
      {"Startup/evil.bat", true}, {"Startup/EVIL.CMD", true}, {"x.vbs", true}, {"x.lnk", true},
      {"profile.ps1", true},      {"results.txt", false},     {"evil", false},
  };
#else
  namespace fs = std::filesystem;
  const fs::path home = dir.path() / "home";
  for (const char* data : {".cache/tolva", ".local/share", ".config/tolva"})
    fs::create_directories(home / data);
  dir.Write("home/.bashrc", "# mine\n");
  dir.Write("home/bin/run", "#!/bin/sh\n");
  fs::permissions(home / "bin/run", fs::perms::owner_all);
  dir.Write("home/work/notes.txt", "");
  fs::create_symlink(home / ".bashrc", home / "link.txt");
  ScopedEnv homeVariable("HOME", home.string());
  const Case cases[] = {
      {".bashrc", true},
      {".profile", true},
      {".xsession", true},
      {".config/autostart/x.desktop", true},
      {".config/autostart/notes.txt", true},
      {".config/systemd/user/x.service", true},
      {".config/environment.d/x.conf", true},
      {".config/fish/config.fish", true},
      {".local/share/applications/notes.txt", true},
      {".local/bin/notes", true},
      {".ssh/authorized_keys", true},
      {"x.desktop", true},
      {"x.exe", true},
      {"x.MSI", true},
      {"x.lnk", true},
      {"x.jar", true},
      {"x.jnlp", true},
      {"link.txt", true},
      {"bin/run", true},
      {"results.txt", false},
      {"work/notes.txt", false},
      {"work/.notes.txt", false},
      {".cache/tolva/out.txt", false},
      {".local/share/notes.txt", false},
      {".config/tolva/out.txt", false},
      {"profile.d/x.sh", true},
  };
#endif
  for (const Case& c : cases) {
    Reset();
    AddFile("a.txt", "touch x\r\n");
    behavior.Target(u"touch");
    ToResultsFile(std::string("home/") + c.leaf, true);
    const bool existed = std::filesystem::exists(dir.path() / "home" / c.leaf);
    const Integer found = Tolva(behavior, &box);
    if (!c.refused) {
      EXPECT_EQ(found, 1) << c.leaf;
      EXPECT_TRUE(desktop.Texts().empty()) << c.leaf;
      continue;
    }
    EXPECT_EQ(found, 0) << c.leaf;
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                       Name("home/" + std::string(c.leaf))})
        << c.leaf;
    EXPECT_EQ(Box(), "") << c.leaf;
    // Refused before it is written: a file that was not there is not made.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "home" / c.leaf), existed) << c.leaf;
  }
#ifndef _WIN32
  EXPECT_EQ(dir.Read("home/.bashrc"), "# mine\n");
  EXPECT_EQ(dir.Read("home/bin/run"), "#!/bin/sh\n");
  // A file of the kernel's takes a line as an order; /proc/self/comm is a harmless one.
  const std::string comm = TempDir::ReadFile("/proc/self/comm");
  Reset();
  AddFile("a.txt", "touch x\r\n");
  behavior.Target(u"touch");
  behavior.OutputToFile(True);
  behavior.OutputFile(u"/proc/self/comm");
  behavior.AppendToOutputFile(True);
  EXPECT_EQ(Tolva(behavior, &box), 0);
  EXPECT_EQ(desktop.Texts(),
            std::vector<std::string>{
                "Error 75 ( Path/File access error) attepting to open </proc/self/comm"});
  EXPECT_EQ(TempDir::ReadFile("/proc/self/comm"), comm);
#endif
}
