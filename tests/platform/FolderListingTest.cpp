// What only POSIX listings have: names as bytes, FIFOs, and a folder another user may not read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/RuntimeError.h"
#include "platform/FolderListing.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Stranger.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(PosixFolderListing, NamesAreOrderedByTheirBytesAndAFifoIsNeitherFileNorFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "top");
  dir.Write("top/\xC3\xA9", "");          // é
  dir.Write("top/\xF0\x9F\x98\x80", "");  // U+1F600: its UTF-16 (surrogates) comes before U+E000
  dir.Write("top/\xEE\x80\x80", "");      // U+E000, whose UTF-16 unit is above the surrogates
  dir.Write("top/\xFF", "");              // no UTF-8 at all
  ASSERT_EQ(mkfifo(dir.Str("top/fifo").c_str(), 0600), 0);
  const std::vector<platform::FolderEntry> entries = platform::ListFolder(dir.Name("top"));
  std::vector<std::string> names;
  for (const platform::FolderEntry& e : entries) names.push_back(ToUtf8(e.name));
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "\xC3\xA9", "\xEE\x80\x80", "\xF0\x9F\x98\x80",
                                             "\xFF"}));
  EXPECT_EQ(entries[0].kind, platform::EntryKind::Other);
  EXPECT_EQ(entries[4].kind, platform::EntryKind::File);
}

TEST(PosixFolderListing, AFolderTheUserMayNotReadIsAnAccessError) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::create_directories(dir.path() / "closed");
  fs::permissions(dir.path() / "closed", fs::perms::owner_all);
  const Text closed = dir.Name("closed");
  // The listing as nobody, in a child process: root reads every folder.
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(stranger::kUid) != 0 || setuid(stranger::kUid) != 0) _exit(2);
    _exit(ErrorOf([&] { platform::ListFolder(closed); }) == Err::PathFileAccessError ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another error than 75; 2: no change of user";
}
