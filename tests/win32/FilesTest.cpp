#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "common/RuntimeError.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "options/basLoadOptions.h"
#include "options/basSaveOptions.h"
#include "platform/FileSystem.h"
#include "platform/Listing.h"
#include "runtime/Files.h"
#include "tests/support/ErrorOf.h"
#include "tests/win32/Win32Support.h"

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

// Only disk files are opened: what is written to a device or a pipe is gone, and reading one can
// wait for ever. Every kind of open refuses them with 75, the results file, an options file and
// a searched file alike.
TEST(WindowsFiles, WhatIsNotADiskFileIsRefused) {
  TempDir dir;
  // A pipe with a server, so that opening it as a client succeeds and its type can be seen.
  HANDLE server =
      CreateNamedPipeW(L"\\\\.\\pipe\\tolva-files-test", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const Text names[] = {u"NUL",        u"nul",          u"CON",
                        u"COM1",       u"AUX",          u"nul.txt",
                        u"\\\\.\\NUL", dir.Name("NUL"), u"\\\\.\\pipe\\tolva-files-test"};
  for (const Text& name : names) {
    for (OpenMode mode : {OpenMode::Input, OpenMode::Output, OpenMode::Append}) {
      const Long number = ErrorOf([&] {
        FileOpen(1, name, mode);
        FilePrintLine(1, u"results");
        FileClose(1);
      });
      EXPECT_EQ(number, Err::PathFileAccessError)
          << ToUtf8(name) << " mode " << static_cast<int>(mode);
      EXPECT_FALSE(FileIsOpen(1)) << ToUtf8(name);
    }
  }
  CloseHandle(server);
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

// Names longer than MAX_PATH (260 characters) work in every file call: a folder 300 characters
// deep holds the searched file, the results file and the options file; they are written, read,
// searched, listed, measured and deleted there.
TEST(WindowsFiles, NamesLongerThanMaxPathWorkInEveryFileCall) {
  TempDir dir;
  Text folder = FromCodePage(dir.Str(""));
  while (folder.size() < 300) folder += u"\\a folder with a long name";
  ASSERT_TRUE(platform::MakeDirectories(folder));
  folder += u"\\";
  const Text searched = folder + u"searched.txt", results = folder + u"results.txt",
             options = folder + u"search.tlv";
  ASSERT_GT(searched.size(), 300u);

  FileOpen(1, searched, OpenMode::Output);
  FilePrintLine(1, u"one needle");
  FilePrintLine(1, u"two");
  FileClose(1);
  EXPECT_EQ(FileLen(searched), 17);
  FileOpen(1, searched, OpenMode::Input);
  EXPECT_EQ(FileReadChar(1), u'o');
  FileClose(1);

  clsBehavior b;
  b.Target(u"needle");
  b.DisplayFileNames(DisplayFileNames_Always);
  b.DisplayLineOfText(True);
  b.OutputToForm(True);
  b.OutputToFile(True);
  b.OutputFile(results);
  b.FileAdd(searched);
  SaveOptions(options, b);
  clsBehavior loaded;
  LoadOptions(options, loaded);
  EXPECT_EQ(loaded.Files(), std::vector<Text>{searched});
  StringSink shown;
  EXPECT_EQ(Tolva(loaded, &shown), 1);
  EXPECT_EQ(shown.GetText(), searched + u"\r\none needle\r\n");
  EXPECT_EQ(platform::ReadWholeFile(results), ToCodePage(searched) + "\r\none needle\r\n");

  EXPECT_TRUE(platform::OrdinaryFileExists(searched));
  platform::FindData found;
  std::vector<Text> names;
  platform::Listing listing(folder + u"*.*", found);
  for (bool more = listing.IsOpen(); more; more = listing.Next(found))
    names.push_back(Text(found.fileName.data()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<Text>{u".", u"..", u"results.txt", u"search.tlv", u"searched.txt"}));
  FileKill(results);
  EXPECT_FALSE(platform::NameTaken(results));
}
