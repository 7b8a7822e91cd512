// What only POSIX systems have: FIFOs, sockets, owners of links, the umask.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "common/RuntimeError.h"
#include "platform/File.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Stranger.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::File;

TEST(PosixFile, WhatIsNotARegularFileIsRefusedForReadingWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Str("fifo").c_str(), 0600), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketName = dir.Str("sock");
  ASSERT_LT(socketName.size(), sizeof address.sun_path);
  socketName.copy(address.sun_path, socketName.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  alarm(20);  // opening the FIFO the ordinary way waits for a writer that never comes
  for (const Text& name : {dir.Name("fifo"), dir.Name("sock"), Text(u"/dev/null")})
    EXPECT_EQ(ErrorOf([&] { File f(name, OpenMode::Input); }), Err::PathFileAccessError)
        << ToUtf8(name);
  // Nobody reads the FIFO: writing to it is refused as well, instead of waiting.
  EXPECT_EQ(ErrorOf([&] { File f(dir.Name("fifo"), OpenMode::Append); }), Err::PathFileAccessError);
  alarm(0);
  close(s);
  // A device may still take results.
  File null(u"/dev/null", OpenMode::Append);
  EXPECT_EQ(null.Kind(), platform::FileKind::Other);
  null.Write("x\r\n");
}

TEST(PosixFile, ANewFileGetsNoMoreThanTheUmaskAllows) {
  TempDir dir;
  const mode_t previous = umask(027);
  { File f(dir.Name("new.txt"), OpenMode::Append); }
  umask(previous);
  EXPECT_EQ(fs::status(dir.path() / "new.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// In a world-writable sticky directory (/tmp) a link is followed only when it belongs to the user
// or to the directory's owner. Planting links of another user takes root.
TEST(PosixFile, ALinkSomeoneElsePlantedInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own links as another user";
  TempDir dir;
  const uid_t stranger = 65534;
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string victim = dir.Str("victim");
  dir.Write("victim", "precious\n");
  struct Case {
    const char* what;
    uid_t linkOwner;
    uid_t directoryOwner;
    bool sticky;
    bool followed;
  };
  for (const Case& c : {Case{"a stranger's link", stranger, 0, true, false},
                        Case{"the user's own link", 0, 0, true, true},
                        Case{"the directory owner's link", stranger, stranger, true, true},
                        Case{"a stranger's link, no sticky bit", stranger, 0, false, true}}) {
    const fs::path link = shared / "Tolva0001.txt";
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
    fs::permissions(shared, c.sticky ? fs::perms::all | fs::perms::sticky_bit : fs::perms::all);
    dir.Write("victim", "precious\n");
    for (OpenMode mode : {OpenMode::Append, OpenMode::Output}) {
      Long number = ErrorOf([&] {
        File f(FromUtf8(link.string()), mode);
        f.Write("results\r\n");
      });
      EXPECT_EQ(number, c.followed ? 0 : Err::PathFileAccessError) << c.what;
    }
    EXPECT_EQ(dir.Read("victim"), c.followed ? "results\r\n" : "precious\n") << c.what;
  }
}

// What another user plants in a shared directory (a world-writable sticky one, such as /tmp), in
// the last part of a results file's name or in any directory part of it, is neither followed nor
// written, as the kernel's protected_symlinks, protected_regular and protected_fifos would have
// it; the same that the user or the directory's owner planted is.
TEST(PosixFile, WhatAStrangerPlantedInASharedDirectoryIsNeitherFollowedNorWritten) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  TempDir dir;
  const fs::path victim = dir.path() / "victim";
  fs::create_directory(victim);
  const std::string precious = (victim / "precious.txt").string();
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> plant;                // commands run by the stranger
    std::vector<std::pair<std::string, std::string>> ownLinks;  // the user's: link, target
    std::string results;                                        // below the test's directory
    bool written;
  };
  const std::string s = "shared/";
  const Case cases[] = {
      {"a stranger's link as the last part",
       {{"ln", "-s", precious, dir.Str(s + "Tolva0001.txt")}},
       {},
       s + "Tolva0001.txt",
       false},
      {"a stranger's link to a file not yet made",
       {{"ln", "-s", (victim / "new.txt").string(), dir.Str(s + "Tolva0001.txt")}},
       {},
       s + "Tolva0001.txt",
       false},
      {"a stranger's link as a directory part",
       {{"ln", "-s", victim.string(), dir.Str(s + "mydir")}},
       {},
       s + "mydir/Tolva0001.txt",
       false},
      {"a stranger's link as a directory part of a deeper shared directory",
       {{"ln", "-s", victim.string(), dir.Str(s + "deeper/mydir")}},
       {},
       s + "deeper/mydir/Tolva0001.txt",
       false},
      {"a stranger's link reached through the user's own link",
       {{"ln", "-s", victim.string(), dir.Str(s + "mydir")}},
       {{"mine", dir.Str(s + "mydir")}},
       "mine/Tolva0001.txt",
       false},
      {"a stranger's link that the user's own link names",
       {{"ln", "-s", precious, dir.Str(s + "theirs.txt")}},
       {{"out.txt", dir.Str(s + "theirs.txt")}},
       "out.txt",
       false},
      {"a stranger's empty file open to everyone",
       {{"install", "-m", "666", "/dev/null", dir.Str(s + "Tolva0001.txt")}},
       {},
       s + "Tolva0001.txt",
       false},
      {"a stranger's FIFO open to everyone",
       {{"mkfifo", "-m", "666", dir.Str(s + "Tolva0001.txt")}},
       {},
       s + "Tolva0001.txt",
       false},
      {"the user's own link as a directory part",
       {},
       {{s + "mydir", victim.string()}},
       s + "mydir/Tolva0001.txt",
       true},
      {"a stranger's link in the stranger's own shared directory",
       {{"mkdir", "-m", "1777", dir.Str(s + "theirs")},
        {"ln", "-s", victim.string(), dir.Str(s + "theirs/mydir")}},
       {},
       s + "theirs/mydir/Tolva0001.txt",
       true},
      {"a stranger's file in the stranger's own shared directory",
       {{"mkdir", "-m", "1777", dir.Str(s + "theirs")},
        {"install", "-m", "666", "/dev/null", dir.Str(s + "theirs/Tolva0001.txt")}},
       {},
       s + "theirs/Tolva0001.txt",
       true},
      {"a stranger's link in a directory that is not shared",
       {{"mkdir", "-m", "777", dir.Str(s + "open")},
        {"ln", "-s", victim.string(), dir.Str(s + "open/mydir")}},
       {},
       s + "open/mydir/Tolva0001.txt",
       true},
  };
  for (const Case& c : cases) {
    for (OpenMode mode : {OpenMode::Append, OpenMode::Output}) {
      fs::remove_all(dir.path() / "shared");
      fs::remove_all(dir.path() / "mine");
      fs::remove_all(dir.path() / "out.txt");
      fs::remove_all(victim);
      fs::create_directory(victim);
      dir.Write("victim/precious.txt", "precious\n");
      stranger::SharedDirectory(dir.path());
      stranger::SharedDirectory(dir.path(), "shared/deeper");
      for (const auto& command : c.plant) ASSERT_TRUE(stranger::Run(command)) << command[0];
      for (const auto& [link, target] : c.ownLinks) fs::create_symlink(target, dir.path() / link);
      const Text name = dir.Name(c.results);
      const fs::path reached = fs::weakly_canonical(dir.path() / c.results);
      alarm(20);  // a FIFO opened the ordinary way would wait for a reader
      Long number = ErrorOf([&] {
        File f(name, mode);
        f.Write("results\r\n");
      });
      alarm(0);
      EXPECT_EQ(number, c.written ? 0 : Err::PathFileAccessError) << c.what;
      EXPECT_EQ(dir.Read("victim/precious.txt"), "precious\n") << c.what;
      if (c.written) {
        EXPECT_EQ(TempDir::ReadFile(reached), "results\r\n") << c.what;
      } else {
        EXPECT_FALSE(fs::exists(victim / "Tolva0001.txt")) << c.what;
        EXPECT_FALSE(fs::exists(victim / "new.txt")) << c.what;
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "shared")) {
          if (fs::is_regular_file(e.symlink_status())) {
            EXPECT_EQ(TempDir::ReadFile(e.path()), "") << c.what;
          }
        }
      }
    }
  }
}

// A file made new is made by the open itself: a name already taken, by a link too, is refused
// with 58, and the link is not followed.
TEST(PosixFile, ANewFileIsNeverOneThatExistedBefore) {
  TempDir dir;
  dir.Write("taken.txt", "old");
  fs::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.txt");
  for (const char* leaf : {"taken.txt", "dangling.txt"})
    EXPECT_EQ(ErrorOf([&] { File::CreateNew(dir.Name(leaf)); }), Err::FileAlreadyExists) << leaf;
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
  EXPECT_EQ(dir.Read("taken.txt"), "old");
  File fresh = File::CreateNew(dir.Name("fresh.txt"));
  fresh.Write("new");
  fresh.Close();
  EXPECT_EQ(dir.Read("fresh.txt"), "new");
}
