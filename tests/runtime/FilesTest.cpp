#include <gtest/gtest.h>

#include <filesystem>

#include "common/RuntimeError.h"
#include "platform/File.h"
#include "runtime/Files.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basUtils.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void TearDown() override { FileCloseAll(); }
  TempDir dir;
};
}  // namespace

TEST_F(Files, ReadsCharactersToTheEndThen62) {
  Text name = dir.Write("a.txt", "a\xE9\r\n");
  FileOpen(1, name, OpenMode::Input);
  Text got;
  while (!FileEof(1)) got += FileReadChar(1);
  EXPECT_EQ(got, u"a\u00e9\r\n");
  EXPECT_EQ(ErrorOf([] { FileReadChar(1); }), Err::InputPastEndOfFile);
  FileClose(1);
  FileClose(1);  // harmless
}

TEST_F(Files, PrintAppendAndOutput) {
  Text name = dir.Name("out.txt");
  FileOpen(2, name, OpenMode::Append);
  FilePrintLine(2, u"one");
  FileClose(2);
  FileOpen(2, name, OpenMode::Append);
  FilePrintLine(2, u"\u00e9");
  FileClose(2);
  EXPECT_EQ(dir.Read("out.txt"), "one\r\n\xE9\r\n");
  FileOpen(2, name, OpenMode::Output);
  FileClose(2);
  EXPECT_EQ(dir.Read("out.txt"), "");
}

TEST_F(Files, OpenFailuresBecomeTheProgramsNumbers) {
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    Text name;
    OpenMode mode;
    Long number;
  };
  for (const Case& c : {Case{dir.Name("missing.txt"), OpenMode::Input, Err::FileNotFound},
                        Case{dir.Name("nodir/x.txt"), OpenMode::Input, Err::PathNotFound},
                        Case{dir.Name("nodir/x.txt"), OpenMode::Append, Err::PathNotFound},
                        Case{dir.Name("sub"), OpenMode::Input, Err::PathFileAccessError},
                        Case{dir.Name("sub"), OpenMode::Append, Err::PathFileAccessError},
                        Case{Text(), OpenMode::Input, Err::PathFileAccessError}}) {
    EXPECT_EQ(ErrorOf([&] { FileOpen(1, c.name, c.mode); }), c.number) << ToUtf8(c.name);
    EXPECT_FALSE(FileIsOpen(1));
  }
  Text a = dir.Write("a.txt", "x");
  FileOpen(1, a, OpenMode::Input);
  EXPECT_EQ(ErrorOf([&] { FileOpen(1, a, OpenMode::Input); }), Err::FileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { FileOpen(0, a, OpenMode::Input); }), Err::BadFileNameOrNumber);
  EXPECT_EQ(ErrorOf([&] { FileReadChar(3); }), Err::BadFileNameOrNumber);
}

TEST_F(Files, InputStopsAtTheLengthWhenOpened) {
  Text name = dir.Write("grow.txt", "ab");
  FileOpen(1, name, OpenMode::Input);
  FileOpen(2, name, OpenMode::Append);
  FilePrintLine(2, u"more");
  FileFlushAll();
  Text got;
  while (!FileEof(1)) got += FileReadChar(1);
  EXPECT_EQ(got, u"ab");
}

TEST_F(Files, SystemFailuresBecomeTheProgramsNumbersWhereverTheyHappen) {
  using platform::FileOperation;
  using platform::SystemFault;
  Text name = dir.Write("a.txt", "abc");
  {
    platform::ScopedFileFault fault(FileOperation::Open, SystemFault::TooManyFiles);
    EXPECT_EQ(ErrorOf([&] { FileOpen(1, name, OpenMode::Input); }), Err::TooManyFiles);
    EXPECT_FALSE(FileIsOpen(1));
  }
  {
    platform::ScopedFileFault fault(FileOperation::Read, SystemFault::DeviceError);
    FileOpen(1, name, OpenMode::Input);
    EXPECT_EQ(ErrorOf([] { FileReadChar(1); }), Err::DeviceIOError);
    FileClose(1);
  }
  {
    // The disk fills up at the second write of the buffer: the first one's lines are kept.
    platform::ScopedFileFault fault(FileOperation::Write, SystemFault::DiskFull, 1);
    FileOpen(2, dir.Name("out.txt"), OpenMode::Output);
    const std::string block = std::string(39998, 'x') + "\r\n";
    FileWriteBytes(2, block);
    EXPECT_EQ(ErrorOf([&] { FileWriteBytes(2, block); }), 0);
    EXPECT_EQ(ErrorOf([&] { FileWriteBytes(2, block); }), Err::DiskFull);
    EXPECT_EQ(ErrorOf([] { FileClose(2); }), 0);
    EXPECT_FALSE(FileIsOpen(2));
    EXPECT_TRUE(dir.Read("out.txt") == block);
  }
  {
    platform::ScopedFileFault outer(FileOperation::Open, SystemFault::DiskFull);
    {
      platform::ScopedFileFault inner(FileOperation::Open, SystemFault::AccessDenied);
      EXPECT_EQ(ErrorOf([&] { FileOpen(1, name, OpenMode::Input); }), Err::PathFileAccessError);
    }
    EXPECT_EQ(ErrorOf([&] { FileOpen(1, name, OpenMode::Input); }), Err::DiskFull);
  }
  // The seam is gone with its scope.
  FileOpen(1, name, OpenMode::Input);
  EXPECT_EQ(FileReadChar(1), u'a');
}

TEST_F(Files, AFullDiskAtTheCloseIsReportedThere) {
  platform::ScopedFileFault fault(platform::FileOperation::Write, platform::SystemFault::DiskFull);
  FileOpen(2, dir.Name("out.txt"), OpenMode::Append);
  FilePrintLine(2, u"buffered");
  EXPECT_EQ(ErrorOf([] { FileClose(2); }), Err::DiskFull);
  EXPECT_FALSE(FileIsOpen(2));
}

// An owned number is closed however its owner goes: by Close, which raises what the close
// fails with, or by going out of scope, which ignores it; a failed open owns nothing.
TEST_F(Files, AnOwnedNumberIsClosedOnEveryWayOut) {
  {
    OwnedFile file(3, dir.Name("kept.txt"), OpenMode::Output);
    FilePrintLine(file.Number(), u"kept");
    EXPECT_TRUE(FileIsOpen(3));
  }
  EXPECT_FALSE(FileIsOpen(3));
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir.Name("kept.txt"))), 6u);

  platform::ScopedFileFault fault(platform::FileOperation::Write, platform::SystemFault::DiskFull);
  {
    OwnedFile file(3, dir.Name("full.txt"), OpenMode::Append);
    FilePrintLine(3, u"buffered");
    EXPECT_EQ(ErrorOf([&] { file.Close(); }), Err::DiskFull);
    EXPECT_FALSE(FileIsOpen(3));
  }
  EXPECT_EQ(ErrorOf([&] {
              OwnedFile file(3, dir.Name("full.txt"), OpenMode::Append);
              FilePrintLine(3, u"buffered");
            }),
            0);
  EXPECT_FALSE(FileIsOpen(3));

  FileOpen(4, dir.Name("other.txt"), OpenMode::Output);
  EXPECT_EQ(ErrorOf([&] { OwnedFile again(4, dir.Name("other.txt"), OpenMode::Output); }),
            Err::FileAlreadyOpen);
  EXPECT_TRUE(FileIsOpen(4));
}

// Two numbers appending to one file stand for two programs doing so: each line arrives whole,
// also where a line does not fit in what is left of a buffer.
TEST_F(Files, AppendsInterleaveWholeLines) {
  Text name = dir.Name("shared.txt");
  FileOpen(2, name, OpenMode::Append);
  FileOpen(3, name, OpenMode::Append);
  const Text a(997, u'a'), b(997, u'b');
  for (int i = 0; i < 300; ++i) {
    FilePrintLine(2, a);
    FilePrintLine(3, b);
  }
  FileClose(2);
  FileClose(3);
  std::string all = dir.Read("shared.txt");
  ASSERT_EQ(all.size(), 600u * 999u);
  int as = 0;
  for (std::size_t at = 0; at < all.size(); at += 999) {
    const std::string line = all.substr(at, 999);
    ASSERT_TRUE(line == std::string(997, 'a') + "\r\n" || line == std::string(997, 'b') + "\r\n")
        << "torn at " << at;
    as += line[0] == 'a';
  }
  EXPECT_EQ(as, 300);
}

TEST_F(Files, AReadOnlyFileIsNotWrittenInAnyMode) {
  Text name = dir.Write("ro.txt", "old\r\n");
  std::filesystem::permissions(dir.path() / "ro.txt", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read);
  for (OpenMode mode : {OpenMode::Append, OpenMode::Output}) {
    EXPECT_EQ(ErrorOf([&] { FileOpen(2, name, mode); }), Err::PathFileAccessError);
    EXPECT_FALSE(FileIsOpen(2));
  }
  EXPECT_EQ(dir.Read("ro.txt"), "old\r\n");
}

TEST_F(Files, TheHandleOfAnOpenNumberAnswersTheLengthAtOpening) {
  Text name = dir.Write("a.txt", "abcdef");
  FileOpen(1, name, OpenMode::Input);
  EXPECT_EQ(FileHandleOf(1).Length(), 6u);
  EXPECT_EQ(ErrorOf([] { FileHandleOf(2); }), Err::BadFileNameOrNumber);
}

TEST_F(Files, KillAndLength) {
  Text name = dir.Write("k.txt", "abc");
  EXPECT_EQ(FileLen(name), 3);
  std::filesystem::permissions(dir.path() / "k.txt", std::filesystem::perms::owner_read);
  EXPECT_EQ(ErrorOf([&] { FileKill(name); }), Err::PathFileAccessError);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "k.txt"));
  std::filesystem::permissions(dir.path() / "k.txt", std::filesystem::perms::owner_all);
  FileKill(name);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "k.txt"));
  EXPECT_EQ(ErrorOf([&] { FileKill(name); }), Err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { FileLen(name); }), Err::FileNotFound);
}

TEST_F(Files, FileExists) {
  EXPECT_EQ(FileExists(dir.Write("one.txt", "1")), True);
  EXPECT_EQ(FileExists(dir.Write("empty.txt", "")), False);
  EXPECT_EQ(FileExists(dir.Name("none.txt")), False);
  EXPECT_EQ(FileExists(Text()), False);
}

TEST(ErrorHandler, ShowsTheOopsBox) {
  RecordingDesktop desktop;
  ReportError(u"LoadOptions()", 53, u"File not found");
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].prompt, u"LoadOptions(): Error 53, File not found");
  EXPECT_EQ(desktop.messages[0].title, u"oops");
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::OK);
}

TEST(Utils, StrToBool) {
  EXPECT_EQ(StrToBool(u"True"), 1);
  EXPECT_EQ(StrToBool(u"tRuE"), 1);
  EXPECT_EQ(StrToBool(u"False"), 0);
  EXPECT_EQ(StrToBool(u"-1"), 0);
}

#ifndef _WIN32
TEST_F(Files, NamesThatAreNoValidUtf8OpenWithoutThrowing) {
  // Bytes of no valid sequence stand for themselves; a lone surrogate has no byte at all.
  Text odd = dir.Write("odd\xFF\xED\xA0\x80.txt", "x\r\n");
  EXPECT_EQ(odd.substr(odd.size() - 11), u"odd\xDCFF\xDCED\xDCA0\xDC80.txt");
  FileOpen(1, odd, OpenMode::Input);
  EXPECT_EQ(FileReadByte(1), 'x');
  FileClose(1);
  EXPECT_EQ(ErrorOf([&] { FileOpen(1, dir.Name("lone") + u"\xD800", OpenMode::Input); }),
            Err::FileNotFound);
  FileOpen(2, dir.Name("lone") + u"\xD800", OpenMode::Output);
  FileClose(2);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "lone?"));
}
#endif
