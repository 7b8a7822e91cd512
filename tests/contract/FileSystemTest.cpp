#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The names in the directory, sorted: what a replacement leaves behind.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(FileSystemContract, AReplacedFileHasTheNewBytesItsOldPermissionsAndNoTemporaryBeside) {
  struct Case {
    const char* what;
    bool before;
    fs::perms permissions;
  };
  for (const Case& c : {
           Case{"a new file", false, fs::perms::none},
           Case{"an ordinary one", true, fs::perms::owner_read | fs::perms::owner_write},
           Case{"a read-only one", true, fs::perms::owner_read | fs::perms::group_read},
       }) {
    TempDir dir;
    const Text name = dir.Name("list.txt");
    if (c.before) {
      dir.Write("list.txt", "old bytes that are longer\r\n");
      fs::permissions(dir.path() / "list.txt", c.permissions);
    }
    platform::ReplaceFile(name, std::string("new\r\n\0end", 10));
    EXPECT_EQ(dir.Read("list.txt"), std::string("new\r\n\0end", 10)) << c.what;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"list.txt"}) << c.what;
    if (c.before) {
#ifdef _WIN32
      const fs::perms written = fs::perms::owner_write;
      EXPECT_EQ(fs::status(dir.path() / "list.txt").permissions() & written,
                c.permissions & written)
          << c.what;
#else
      EXPECT_EQ(fs::status(dir.path() / "list.txt").permissions(), c.permissions) << c.what;
#endif
    }
  }
}

TEST(FileSystemContract, WithoutRoomBesideTheFileTheReasonIsRaisedOrTheFileWrittenInPlace) {
  TempDir dir;
  const Text name = dir.Name("missing-directory/list.txt");
  EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(name, "x"); }), Err::PathNotFound);
  int inPlace = 0;
  platform::ReplaceFile(name, "x", [&] { ++inPlace; });
  EXPECT_EQ(inPlace, 1);
  EXPECT_FALSE(fs::exists(dir.path() / "missing-directory"));
}

TEST(FileSystemContract, AFailedWriteLeavesTheFileAsItWasAndRemovesTheNewOne) {
  TempDir dir;
  const Text name = dir.Write("list.txt", "as it was\r\n");
  {
    platform::ScopedFileFault full(platform::FileOperation::Write, platform::SystemFault::DiskFull);
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(name, "new"); }), Err::DiskFull);
  }
  EXPECT_EQ(dir.Read("list.txt"), "as it was\r\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"list.txt"});
}

TEST(FileSystemContract, NamesStatusesAndLinks) {
  TempDir dir;
  const Text file = dir.Write("a.txt", "abc");
  const Text sub = platform::JoinPath(dir.Name("x"), u"y");
  EXPECT_EQ(sub, dir.Name("x") + platform::PathSeparator() + u"y");
  EXPECT_TRUE(platform::MakeDirectories(sub));
  EXPECT_EQ(platform::StatusOf(sub).kind, platform::FileKind::Directory);

  platform::NameStatus status = platform::StatusOf(file);
  EXPECT_TRUE(status.exists);
  EXPECT_EQ(status.kind, platform::FileKind::Regular);
  status = platform::StatusOf(dir.Name("none"));
  EXPECT_FALSE(status.exists);
  EXPECT_TRUE(status.missing);
  EXPECT_TRUE(platform::HasFileName(file));
  EXPECT_FALSE(platform::HasFileName(dir.Name("x") + platform::PathSeparator()));

  EXPECT_TRUE(platform::RenameFile(file, dir.Name("b.txt")));
  EXPECT_FALSE(platform::NameTaken(file));
  EXPECT_EQ(dir.Read("b.txt"), "abc");
  EXPECT_FALSE(platform::RenameFile(file, dir.Name("c.txt")));
  platform::DiscardFile(dir.Name("b.txt"));
  platform::DiscardFile(dir.Name("b.txt"));  // nothing there any more: nothing said
  EXPECT_FALSE(platform::NameTaken(dir.Name("b.txt")));
}

TEST(FileSystemContract, TwoNamesAreOneFileHoweverTheyAreSpelt) {
  TempDir dir;
  const Text a = dir.Write("a.txt", "abc");
  const Text b = dir.Write("b.txt", "abc");
  const Text sep(1, platform::PathSeparator());
  const Text spelt = dir.Name("sub") + sep + u".." + sep + u"a.txt";
  fs::create_directory(dir.path() / "sub");
  EXPECT_TRUE(platform::SameFile(a, spelt));
  EXPECT_FALSE(platform::SameFile(a, b)) << "same bytes, another file";
  EXPECT_FALSE(platform::SameFile(a, dir.Name("none")));
}

#ifndef _WIN32
TEST(FileSystemContract, ALinkIsMadeOnceAndResolvedToWhatItNames) {
  TempDir dir;
  const Text target = dir.Write("target.txt", "t");
  const Text link = dir.Name("link");
  bool taken = true;
  EXPECT_TRUE(platform::MakeSymbolicLink(target, link, taken));
  EXPECT_FALSE(taken);
  EXPECT_FALSE(platform::MakeSymbolicLink(target, link, taken));
  EXPECT_TRUE(taken);
  EXPECT_TRUE(platform::IsSymbolicLink(link));
  EXPECT_FALSE(platform::IsSymbolicLink(target));
  Text resolved;
  ASSERT_TRUE(platform::ResolveLinks(link, resolved));
  EXPECT_EQ(resolved, FromUtf8(fs::canonical(dir.path() / "target.txt").string()));
  // A link to nothing still takes its name.
  EXPECT_TRUE(platform::MakeSymbolicLink(dir.Name("nothing"), dir.Name("dangling"), taken));
  EXPECT_TRUE(platform::NameTaken(dir.Name("dangling")));
  EXPECT_FALSE(platform::StatusOf(dir.Name("dangling")).exists);
}
#endif
