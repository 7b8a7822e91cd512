// A folder entry of the list: the files below it in their fixed order, what the walk leaves out,
// a folder that cannot be read, and the same on worker threads as in turn.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "engine/BlockSource.h"
#include "engine/FolderWalk.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "tests/engine/SearchFixture.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "tests/support/Stranger.h"
#endif

namespace fs = std::filesystem;

namespace {

class FolderSearch : public SearchFixture {
 protected:
  // A small tree: a hidden folder and a hidden file, a binary file, a UTF-16 file, a folder
  // deeper down, names whose byte order is not their order in the alphabet, and (where the
  // system makes them) links to a folder above, to a file and to nothing.
  FolderSearch() {
    for (const char* folder : {"tree/.git", "tree/sub/deep", "tree/closed"})
      fs::create_directories(dir.path() / folder);
    dir.Write("tree/.git/config", "cat hidden\r\n");
    dir.Write("tree/.cat", "cat hidden too\r\n");
    dir.Write("tree/a.txt", "cat a\r\n");
    dir.Write("tree/Upper.txt", "cat U\r\n");
    dir.Write("tree/bin.dat", std::string("cat\0bin\r\n", 9));
    dir.Write("tree/utf16.txt", std::string("\xFF\xFE"
                                            "d\0o\0g\0\r\0\n\0",
                                            12));
    dir.Write("tree/closed/c.txt", "cat closed\r\n");
    dir.Write("tree/sub/deep/d.txt", "a cat deep\r\n");
    dir.Write("tree/sub/s.txt", "cat s\r\n");
    dir.Write("tree/z.txt", "no\r\n");
#ifdef _WIN32
    for (const char* hidden : {"tree/.git", "tree/.cat"}) {
      const std::wstring wide = dir.path() / hidden;
      SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
    }
#endif
    bool taken = false;
    platform::MakeSymbolicLink(Entry(), Entry("sub/loop"), taken);
    platform::MakeSymbolicLink(Entry("a.txt"), Entry("sub/link.txt"), taken);
    platform::MakeSymbolicLink(Entry("none"), Entry("sub/dangling"), taken);
    behavior.Target(u"cat");
    behavior.DisplayFileNames(DisplayFileNames_Always);
  }
  // A name below the tree, with the system's separator.
  std::string In(const std::string& path) const {
    std::string name = Name("tree");
    if (path.empty()) return name;
    for (char c : "/" + path) name += c == '/' ? static_cast<char>(platform::PathSeparator()) : c;
    return name;
  }
  Text Entry(const std::string& path = "") const { return FromUtf8(In(path)); }
  // What a file of the tree gives with every name shown: its name, then its line, if any.
  std::string Found(const std::string& path, const std::string& line = "") const {
    return In(path) + "\r\n" + (line.empty() ? "" : line + "\r\n");
  }
  // The whole tree: neither the hidden entries, nor the binary file, nor what links lead to; the
  // UTF-16 file (no match) is searched.
  std::string AllFound(bool closed) const {
    return Found("Upper.txt", "cat U") + Found("a.txt", "cat a") +
           (closed ? Found("closed/c.txt", "cat closed") : "") +
           Found("sub/deep/d.txt", "a cat deep") + Found("sub/s.txt", "cat s") +
           Found("utf16.txt") + Found("z.txt");
  }
};

}  // namespace

// In turn and on worker threads alike. A binary file is left out only when reached through a
// folder; a folder named with a separator at its end gives names with one separator.
TEST_F(FolderSearch, AFolderStandsForItsFilesInTheOrderOfTheirNamesAtItsPlaceInTheList) {
  struct Case {
    std::vector<Text> list;
    Integer total;
    std::string box;
  };
  const Case cases[] = {
      {{Entry("z.txt"), Entry(), Entry("a.txt")},
       6,
       Found("z.txt") + AllFound(true) + Found("a.txt", "cat a")},
      {{Entry("sub"), Entry("bin.dat")},
       3,
       Found("sub/deep/d.txt", "a cat deep") + Found("sub/s.txt", "cat s") +
           Found("bin.dat", std::string("cat\0bin", 7))},
      {{Entry("sub") + platform::PathSeparator()},
       2,
       Found("sub/deep/d.txt", "a cat deep") + Found("sub/s.txt", "cat s")},
  };
  for (const Case& c : cases) {
    behavior = clsBehavior();
    behavior.OutputToForm(True);
    behavior.DisplayLineOfText(True);
    behavior.DisplayFileNames(DisplayFileNames_Always);
    behavior.Target(u"cat");
    for (const Text& entry : c.list) behavior.FileAdd(entry);
    for (unsigned threads : {1u, 4u}) {
      TheScanTuning().threads = threads;
      box.SetText(u"");
      EXPECT_EQ(Tolva(behavior, &box), c.total) << threads << " " << c.list.size();
      EXPECT_EQ(Box(), c.box) << threads << " " << c.list.size();
      EXPECT_EQ(desktop.Texts(), std::vector<std::string>{}) << threads;
    }
  }
}

TEST_F(FolderSearch, TheResultsFileInTheFolderIsNotSearched) {
  behavior.OutputToFile(True);
  behavior.OutputFile(Entry("out.txt"));
  behavior.FileAdd(Entry());
  for (unsigned threads : {1u, 4u}) {
    TheScanTuning().threads = threads;
    box.SetText(u"");
    EXPECT_EQ(Tolva(behavior, &box), 5) << threads;
    EXPECT_EQ(Box(), AllFound(true)) << threads;
    EXPECT_EQ(dir.Read("tree/out.txt"), AllFound(true)) << threads;
  }
}

TEST_F(FolderSearch, AMissingFolderEntryIsAMissingFile) {
  behavior.DisplayFileNames(DisplayFileNames_Match);
  behavior.FileAdd(Entry("none"));
  behavior.FileAdd(Entry("sub/deep"));
  EXPECT_EQ(Tolva(behavior, &box), 1);
  EXPECT_EQ(desktop.Texts(), std::vector<std::string>{In("none") + ": Error 53, File not found"});
  EXPECT_EQ(Box(), Found("sub/deep/d.txt", "a cat deep"));
}

TEST_F(FolderSearch, TheRunsTotalStopsAtItsLimitInsideAFolder) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "cat cat\r\n";  // 20000 in each file
  dir.Write("tree/sub/m1.txt", many);
  dir.Write("tree/sub/m2.txt", many);
  behavior.FileAdd(Entry());
  behavior.FileAdd(Entry("a.txt"));
  behavior.OutputToForm(False);
  for (unsigned threads : {1u, 4u}) {
    TheScanTuning().threads = threads;
    desktop.messages.clear();
    EXPECT_EQ(Tolva(behavior, &box), 20004) << threads;
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{"Tolva(): Error 6, Overflow"});
    EXPECT_EQ(ToUtf8(behavior.FileToSearch()), In("sub/m2.txt")) << "nothing after it";
  }
}

#ifndef _WIN32
TEST_F(FolderSearch, AFolderThatCannotBeReadIsReportedWhereItStandsAndTheWalkGoesOn) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  fs::permissions(dir.path(), fs::perms::all);  // the child writes its report there
  fs::permissions(dir.path() / "tree" / "closed", fs::perms::owner_all);
  behavior.FileAdd(Entry());
  behavior.FileAdd(Entry("closed"));
  for (unsigned threads : {1u, 4u}) {
    TheScanTuning().threads = threads;
    const std::string report = SearchInAChild([] {
      if (setgid(stranger::kUid) != 0 || setuid(stranger::kUid) != 0) _exit(2);
    });
    EXPECT_EQ(report, "4\n" + AllFound(false) + In("closed") +
                          ": Error 75, Path/File access error\n" + In("closed") +
                          ": Error 75, Path/File access error\n")
        << threads;
  }
}
#endif

TEST(FolderWalk, TheWalkGivesItsItemsInOrderAndStopsWhenAsked) {
  TempDir dir;
  for (const char* folder : {"t/b", "t/a/x", "t/.h"}) fs::create_directories(dir.path() / folder);
  for (const char* file : {"t/b/2", "t/b/1", "t/a/x/3", "t/c", "t/.h/4", "t/Q"})
    dir.Write(file, "");
  std::vector<std::string> walked;
  const std::string top = ToUtf8(dir.Name("t"));
  auto relative = [&](const FolderItem& item) {
    std::string name = ToUtf8(item.name).substr(top.size());
    for (char& c : name)
      if (c == static_cast<char>(platform::PathSeparator())) c = '/';
    return name;
  };
  EXPECT_TRUE(WalkFolder(dir.Name("t"), [&](FolderItem item) {
    walked.push_back(relative(item));
    return true;
  }));
  EXPECT_EQ(walked, (std::vector<std::string>{"/Q", "/a/x/3", "/b/1", "/b/2", "/c"}));
  walked.clear();
  EXPECT_FALSE(WalkFolder(dir.Name("t"), [&](FolderItem item) {
    walked.push_back(relative(item));
    return walked.size() < 2;
  }));
  EXPECT_EQ(walked, (std::vector<std::string>{"/Q", "/a/x/3"}));

  FolderFeed feed(dir.Name("t"));
  std::vector<std::string> fed;
  for (std::vector<FolderItem> items = feed.Take(2); !items.empty(); items = feed.Take(2)) {
    EXPECT_LE(items.size(), 2u);
    for (const FolderItem& item : items) fed.push_back(relative(item));
  }
  EXPECT_EQ(fed, (std::vector<std::string>{"/Q", "/a/x/3", "/b/1", "/b/2", "/c"}));
}

// The first block read for the binary test is handed to the file's reader: whole when it reads
// into the same place, and kept apart when it reads less at a time into a buffer that changes.
TEST(FolderWalk, TheFirstBlockReadForTheBinaryTestIsReadOnceAsItWas) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>('a' + i % 23);
  dir.Write("f", bytes);
  const std::size_t block = std::max<std::size_t>(TheScanTuning().blockSize, 1);
  ASSERT_LT(bytes.size(), block);

  std::unique_ptr<SystemFile> file = OpenSystemFile(dir.Name("f"), OpenMode::Input);
  EXPECT_FALSE(IsBinaryStartOf(file));
  auto* place = reinterpret_cast<char*>(FirstBlockBuffer(block));
  EXPECT_EQ(file->Read(place, block), bytes.size());
  EXPECT_EQ(std::string(place, bytes.size()), bytes);
  EXPECT_EQ(file->Read(place, block), 0u);

  file = OpenSystemFile(dir.Name("f"), OpenMode::Input);
  EXPECT_FALSE(IsBinaryStartOf(file));
  std::string read;
  char piece[7000];
  for (std::size_t n; (n = file->Read(piece, sizeof piece)) > 0;) {
    read.append(piece, n);
    std::memset(FirstBlockBuffer(block), 'X', block);  // the reader's buffer written over
  }
  EXPECT_EQ(read, bytes);
}

TEST(FolderWalk, BinaryIsANulInTheFirstBlockUnlessItBeginsAsUtf16) {
  struct Case {
    std::string bytes;
    bool binary;
  };
  for (const Case& c : {
           Case{"", false},
           Case{"plain text\r\n", false},
           Case{std::string("a\0b", 3), true},
           Case{std::string("\0", 1), true},
           Case{std::string("\xFF\xFE"
                            "a\0",
                            4),
                false},
           Case{std::string("\xFE\xFF\0a", 4), false},
           Case{std::string("\xFF\0", 2), true},
           Case{std::string("\xEF\xBB\xBF"
                            "a\0",
                            5),
                true},
       })
    EXPECT_EQ(IsBinaryStart(c.bytes), c.binary) << c.bytes.size();
}
