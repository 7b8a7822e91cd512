#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ErrorOf.h"
#include "Files.h"
#include "RuntimeError.h"
#include "Win32Support.h"
#include "basLoadOptions.h"
#include "basTolva.h"
#include "clsBehavior.h"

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

// Names from the system (the command line, the file dialogs) may hold characters that the ANSI
// code page lacks: such files are searched, read and viewed in place alike, and such an options
// file loads.
TEST(WindowsFiles, NamesOutsideTheCodePageAreSearchedAndLoaded) {
  TempDir dir;
  const std::wstring base = dir.path().wstring() + L"\\";
  auto write = [&](const std::wstring& leaf, const std::string& bytes) {
    std::FILE* f = _wfopen((base + leaf).c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  };
  // The second file is big enough to be searched through a view.
  write(L"\u65e5\u672c.txt", "one needle\r\ntwo\r\n");
  write(L"\u03a9 gro\u00df.txt", std::string(9 << 20, 'x') + "\r\nneedle big\r\n");
  clsBehavior b;
  b.Target(u"needle");
  b.DisplayFileNames(DisplayFileNames_Never);
  b.DisplayLineOfText(True);
  b.OutputToForm(True);
  const Text folder(base.begin(), base.end());
  b.FileAdd(folder + u"\u65e5\u672c.txt");
  b.FileAdd(folder + u"\u03a9 gro\u00df.txt");
  StringSink results;
  EXPECT_EQ(Tolva(b, &results), 2);
  EXPECT_EQ(results.GetText(), u"one needle\r\nneedle big\r\n");

  write(L"\u03a9-Suche.tlv",
        "Tolva version = 1.01\r\nFalse\r\n 1 \r\nTrue\r\nTrue\r\n\r\n 1 \r\nFalse\r\nFalse\r\n"
        "\r\nFalse\r\nTrue\r\nloaded\r\nFalse\r\nC:\\a.txt\r\n");
  clsBehavior loaded;
  LoadOptions(folder + u"\u03a9-Suche.tlv", loaded);
  EXPECT_EQ(loaded.Target(), u"loaded");
  EXPECT_EQ(loaded.Files(), std::vector<Text>{u"C:\\a.txt"});
}
