#include <gtest/gtest.h>

#include <functional>

#include "ErrorOf.h"
#include "Files.h"
#include "RuntimeError.h"
#include "Win32Support.h"

// Failures that only Windows has get the numbers of the same failures elsewhere.
TEST(WindowsFiles, AFileInUseOrInThePathGetsTheProgramsNumbers) {
  TempDir dir;
  Text busy = dir.Write("busy.txt", "x");
  Text plain = dir.Write("plain.txt", "x");
  HANDLE h = CreateFileW((dir.path() / "busy.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct Case {
    const char* what;
    std::function<void()> step;
    Long number;
  };
  for (const Case& c : {
           Case{"read a file another holds", [&] { FileOpen(1, busy, OpenMode::Input); },
                Err::PathFileAccessError},
           Case{"append to it", [&] { FileOpen(1, busy, OpenMode::Append); },
                Err::PathFileAccessError},
           Case{"delete it", [&] { FileKill(busy); }, Err::PathFileAccessError},
           Case{"a file as a directory", [&] { FileOpen(1, plain + u"\\x.txt", OpenMode::Input); },
                Err::PathNotFound},
           Case{"create below a file", [&] { FileOpen(1, plain + u"\\x.txt", OpenMode::Output); },
                Err::PathNotFound},
           Case{"missing, named with /",
                [&] { FileOpen(1, FromCodePage(dir.Str("x")) + u"/../none.txt", OpenMode::Input); },
                Err::FileNotFound},
       }) {
    EXPECT_EQ(ErrorOf(c.step), c.number) << c.what;
    EXPECT_FALSE(FileIsOpen(1)) << c.what;
  }
  CloseHandle(h);
  FileKill(busy);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "busy.txt"));
}

TEST(WindowsFiles, AReadOnlyFileIsNotDeleted) {
  TempDir dir;
  Text name = dir.Write("ro.txt", "abc");
  const std::wstring path = (dir.path() / "ro.txt").wstring();
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf([&] { FileKill(name); }), Err::PathFileAccessError);
  EXPECT_EQ(FileLen(name), 3);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}
