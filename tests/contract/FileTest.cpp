/*
 * Checks the File class and the functions beside it against real files: reading, appending,
 * emptying, removal, mapped views and identity. Failures are caught by ErrorOf and compared with
 * the program's error numbers, so the tests fix which number a given refusal gets. Blocks inside
 * the tests close a file at their end, and the checks after them depend on that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/RuntimeError.h"
#include "platform/File.h"
#include "platform/MappedFile.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::File;
using platform::FileKind;

namespace {

std::string ReadAll(File& file) {
  std::string out;
  // A buffer this small forces several reads: sixteen bytes need at least three, and a read of 0
  // ends the loop.
  char buffer[7];
  while (std::size_t got = file.Read(buffer, sizeof buffer)) out.append(buffer, got);
  return out;
}

}  // namespace

TEST(FileContract, AnOpenFileAnswersItsKindLengthAndBytes) {
  TempDir dir;
  Text name = dir.Write("a.txt", "0123456789abcdef");
  File file(name, OpenMode::Input);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Kind(), FileKind::Regular);
  EXPECT_EQ(file.Length(), 16u);
  EXPECT_EQ(ReadAll(file), "0123456789abcdef");
  char part[4];
  // The sequential reads above already reached the end, so this shows that ReadAt goes by its own
  // offset.
  ASSERT_EQ(file.ReadAt(10, part, sizeof part), 4u);
  EXPECT_EQ(std::string(part, 4), "abcd");
  // Four bytes from 14 would run to 18, but the file ends at 16, so two are read.
  EXPECT_EQ(file.ReadAt(14, part, sizeof part), 2u) << "up to the end";
  EXPECT_EQ(file.ReadAt(16, part, sizeof part), 0u);
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
  // Moving hands the open file over and leaves the source closed, so one object holds it at a
  // time.
  File moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
}

TEST(FileContract, OutputEmptiesAndAppendAddsAtTheEnd) {
  TempDir dir;
  Text name = dir.Write("out.txt", "earlier\r\n");
  {
    File append(name, OpenMode::Append);
    EXPECT_EQ(append.Length(), 9u);
    append.Write("more\r\n");
    append.Close();
  }
  EXPECT_EQ(dir.Read("out.txt"), "earlier\r\nmore\r\n");
  {
    File output(name, OpenMode::Output);
    // No Close follows: the end of the block closes the file before its contents are checked.
    output.Write("new\r\n");
  }
  EXPECT_EQ(dir.Read("out.txt"), "new\r\n");
  File created(dir.Name("fresh.txt"), OpenMode::Append);
  EXPECT_EQ(created.Length(), 0u);
  EXPECT_TRUE(fs::exists(dir.path() / "fresh.txt"));
}

TEST(FileContract, RefusalsGetTheProgramsNumbers) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  Text ro = dir.Write("ro.txt", "keep");
  fs::permissions(dir.path() / "ro.txt", fs::perms::owner_read);
  struct Case {
    Text name;
    OpenMode mode;
    Long number;
  };
  // A directory gets the same number for reading and for writing, and a missing file is told apart
  // from a missing directory on the way to it. A NUL inside the name is refused instead of cutting
  // the name short. An empty name gives another number here than in FileLength, which answers
  // BadFileNameOrNumber.
  for (const Case& c : {Case{dir.Name("sub"), OpenMode::Input, Err::PathFileAccessError},
                        Case{dir.Name("sub"), OpenMode::Output, Err::PathFileAccessError},
                        Case{dir.Name("none.txt"), OpenMode::Input, Err::FileNotFound},
                        Case{dir.Name("none/x.txt"), OpenMode::Append, Err::PathNotFound},
                        Case{ro, OpenMode::Append, Err::PathFileAccessError},
                        Case{ro, OpenMode::Output, Err::PathFileAccessError},
                        Case{Text(u"a\0b", 3), OpenMode::Input, Err::BadFileNameOrNumber},
                        Case{Text(), OpenMode::Input, Err::PathFileAccessError}}) {
    EXPECT_EQ(ErrorOf([&] { File f(c.name, c.mode); }), c.number) << ToUtf8(c.name);
  }
  EXPECT_EQ(dir.Read("ro.txt"), "keep");
  // Windows does not delete a read-only file, so write access is given back before the test ends.
  fs::permissions(dir.path() / "ro.txt", fs::perms::owner_all);
}

// Names that no system conversion takes (a lone surrogate) are still names: the file is
// looked for and not found, and nothing else escapes.
TEST(FileContract, AnyCodeUnitsInANameGiveAnError) {
  TempDir dir;
  const Text odd = dir.Name("x") + Text(1, char16_t(0xD800)) + u".tlv";
  EXPECT_EQ(ErrorOf([&] { File f(odd, OpenMode::Input); }), Err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::FileLength(odd); }), Err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::RemoveFile(odd); }), Err::FileNotFound);
}

TEST(FileContract, RemoveAndLength) {
  TempDir dir;
  Text name = dir.Write("k.txt", "abc");
  EXPECT_EQ(platform::FileLength(name), 3);
  EXPECT_EQ(ErrorOf([&] { platform::FileLength(dir.Name("")); }), Err::PathFileAccessError);
  platform::RemoveFile(name);
  EXPECT_FALSE(fs::exists(dir.path() / "k.txt"));
  EXPECT_EQ(ErrorOf([&] { platform::RemoveFile(name); }), Err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { platform::FileLength(dir.Name("no/k.txt")); }), Err::PathNotFound);
  EXPECT_EQ(ErrorOf([] { platform::FileLength(Text()); }), Err::BadFileNameOrNumber);
}

TEST(FileContract, AViewOfTheOpenFileShowsItsBytes) {
  TempDir dir;
  std::string bytes(100000, 'q');
  // Lies at 7777 in the view that starts at 70000; neither offset is a multiple of a 4096-byte
  // page.
  bytes[77777] = 'Z';
  Text name = dir.Write("big.txt", bytes);
  platform::MappedFile view;
  {
    File file(name, OpenMode::Input);
    ASSERT_TRUE(view.Open(file));
  }  // the view keeps its own hold on the file
  const std::uint8_t* p = view.View(70000, 10000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[7777], 'Z');
  EXPECT_EQ(p[0], 'q');
  platform::MappedFile none;
  // A File that holds nothing open gives no view, and the refusal comes as false, not as an error.
  EXPECT_FALSE(none.Open(File()));
}

// A file is itself however it is named and whatever is written to it meanwhile; another file of
// the same bytes is another.
TEST(FileContract, AFileIsKnownByItsIdentity) {
  TempDir dir;
  const Text name = dir.Write("a.txt", "abc");
  dir.Write("b.txt", "abc");
  fs::create_directory(dir.path() / "sub");
  const platform::FileIdentity a(name);
  ASSERT_TRUE(a.Exists());
  EXPECT_TRUE(a.SameAs(FromUtf8((dir.path() / "sub" / ".." / "a.txt").string())));
  EXPECT_FALSE(a.SameAs(dir.Name("b.txt")));
  EXPECT_FALSE(a.SameAs(dir.Name("none.txt")));
  // A missing name still makes an identity, one that reports false, without raising.
  EXPECT_FALSE(platform::FileIdentity(dir.Name("none.txt")).Exists());
  {
    File append(name, OpenMode::Append);
    append.Write("more");
  }
  EXPECT_TRUE(a.SameAs(name)) << "a file that has grown is still itself";
}
