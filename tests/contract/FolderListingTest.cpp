// What a folder's listing promises on every system: its entries in the order of their names'
// bytes (code units on Windows), their kinds without following links, the hidden ones marked,
// and the program's errors for a folder that is missing or is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using platform::EntryKind;

namespace {

std::string Describe(const std::vector<platform::FolderEntry>& entries) {
  std::string out;
  for (const platform::FolderEntry& e : entries) {
    out += ToUtf8(e.name);
    out += e.kind == EntryKind::File     ? " file"
           : e.kind == EntryKind::Folder ? " folder"
           : e.kind == EntryKind::Link   ? " link"
                                         : " other";
    if (e.hidden) out += " hidden";
    out += "\n";
  }
  return out;
}

// A hidden entry as the system makes one: a dot name on POSIX, the attribute on Windows (Wine
// also gives dot names the attribute).
void Hide([[maybe_unused]] const Text& name) {
#ifdef _WIN32
  const std::wstring wide(name.begin(), name.end());
  SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

}  // namespace

TEST(FolderListingContract, EntriesComeInTheOrderOfTheirNamesWithTheirKinds) {
  TempDir dir;
  fs::create_directories(dir.path() / "top" / "sub");
  fs::create_directories(dir.path() / "top" / ".cache");
  dir.Write("top/z", "z");
  dir.Write("top/a1", "a");
  dir.Write("top/B2", "b");
  dir.Write("top/_x", "x");
  dir.Write("top/~t", "t");
  dir.Write("top/.profile", "p");
  Hide(dir.Name("top/.cache"));
  Hide(dir.Name("top/.profile"));
  EXPECT_EQ(Describe(platform::ListFolder(dir.Name("top"))),
            ".cache folder hidden\n"
            ".profile file hidden\n"
            "B2 file\n"
            "_x file\n"
            "a1 file\n"
            "sub folder\n"
            "z file\n"
            "~t file\n");
  EXPECT_EQ(Describe(platform::ListFolder(dir.Name("top/sub"))), "");
}

TEST(FolderListingContract, LinksAreListedAsLinksWhereverTheyLead) {
  TempDir dir;
  fs::create_directories(dir.path() / "top" / "real");
  dir.Write("top/real/f", "f");
  bool taken = false;
  if (!platform::MakeSymbolicLink(dir.Name("top/real"), dir.Name("top/to-folder"), taken) ||
      !platform::MakeSymbolicLink(dir.Name("top/real/f"), dir.Name("top/to-file"), taken) ||
      !platform::MakeSymbolicLink(dir.Name("top"), dir.Name("top/real/loop"), taken))
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  EXPECT_EQ(Describe(platform::ListFolder(dir.Name("top"))),
            "real folder\n"
            "to-file link\n"
            "to-folder link\n");
  EXPECT_EQ(Describe(platform::ListFolder(dir.Name("top/real"))),
            "f file\n"
            "loop link\n");
}

TEST(FolderListingContract, AMissingFolderOrAFileIsPathNotFound) {
  TempDir dir;
  const Text file = dir.Write("plain.txt", "x");
  EXPECT_EQ(ErrorOf([&] { platform::ListFolder(dir.Name("none")); }), Err::PathNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::ListFolder(dir.Name("none/deeper")); }), Err::PathNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::ListFolder(file); }), Err::PathNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::ListFolder(u""); }), Err::PathNotFound);
}
