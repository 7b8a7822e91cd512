// What only POSIX systems have: FIFOs, sockets, owners of links, the umask.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "ErrorOf.h"
#include "File.h"
#include "RuntimeError.h"
#include "TempDir.h"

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
