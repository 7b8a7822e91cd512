// Viewing files in place on Windows: views at any offset, the files that cannot be viewed, files
// cut short before and while they are viewed, and the engine viewing a large file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/FileScan.h"
#include "platform/MappedFile.h"
#include "runtime/Files.h"
#include "tests/win32/Win32Support.h"

namespace {

std::string RandomBytes(std::size_t n) {
  std::mt19937 random{20261222};
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Compared by hand: a failure would print megabytes.
bool Same(const std::uint8_t* p, const std::string& bytes, std::size_t from, std::size_t n) {
  return std::memcmp(p, bytes.data() + from, n) == 0;
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

DWORD KindOf(const void* p) {
  MEMORY_BASIC_INFORMATION about{};
  VirtualQuery(p, &about, sizeof about);
  return about.Type;
}

TEST(WindowsMappedFile, ViewsGiveTheFilesBytesAtAnyOffset) {
  TempDir dir;
  const std::string bytes = RandomBytes((3 << 20) + 12345);
  const std::size_t n = bytes.size();
  platform::MappedFile file;
  ASSERT_TRUE(file.Open(dir.Write("big.bin", bytes)));
  struct Case {
    std::uint64_t offset;
    std::size_t length;
  };
  const std::uint8_t* previous = nullptr;
  for (const Case& c : {Case{0, 100}, Case{65536, 70000}, Case{65535, 2}, Case{1000003, 250000},
                        Case{(3 << 20) - 1, 12346}, Case{n - 7, 7}, Case{0, n}}) {
    SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.length));
    const std::uint8_t* p = file.View(c.offset, c.length);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Same(p, bytes, c.offset, c.length));
    EXPECT_EQ(KindOf(p), static_cast<DWORD>(MEM_MAPPED));
    // One view at a time: the one before is gone.
    if (previous) {
      EXPECT_EQ(KindOf(previous), 0u);
    }
    previous = p;
  }
  EXPECT_EQ(file.View(5, 0), nullptr);
  EXPECT_FALSE(file.Cut());
}

TEST(WindowsMappedFile, OnlyARegularFileWithBytesOpens) {
  TempDir dir;
  dir.Write("empty.txt", "");
  std::filesystem::create_directory(dir.path() / "sub");
  for (const Text& name :
       {dir.Name("missing.txt"), dir.Name("sub"), dir.Name("empty.txt"), Text(u"NUL")}) {
    platform::MappedFile file;
    EXPECT_FALSE(file.Open(name)) << ToUtf8(name);
    EXPECT_EQ(file.View(0, 1), nullptr) << ToUtf8(name);
  }
}

// The results file may be among the searched files, and other programs may be writing theirs.
TEST(WindowsMappedFile, AFileBeingWrittenCanBeViewedAndWrittenWhileViewed) {
  TempDir dir;
  const std::wstring path = WideOf(dir.path() / "log.txt");
  Text name = dir.Write("log.txt", std::string(100000, 'a'));
  auto openToWrite = [&] {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE writer = openToWrite();
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  platform::MappedFile file;
  ASSERT_TRUE(file.Open(name));
  const std::uint8_t* p = file.View(70000, 30000);
  ASSERT_NE(p, nullptr);
  HANDLE second = openToWrite();
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  DWORD wrote = 0;
  EXPECT_TRUE(WriteFile(writer, "bbbb", 4, &wrote, nullptr));
  CloseHandle(writer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "aaaa");
}

// Windows refuses to cut a file short while it is viewed, but it may be cut between the moment
// its length is taken and its view.
TEST(WindowsMappedFile, AFileCutShortBeforeItIsViewedReadsAsZerosPastTheCut) {
  TempDir dir;
  const std::string bytes = RandomBytes(200000);
  platform::MappedFile file;
  ASSERT_TRUE(file.Open(dir.Write("f.bin", bytes)));
  std::filesystem::resize_file(dir.path() / "f.bin", 70000);
  const std::uint8_t* p = file.View(60000, 100000);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Same(p, bytes, 60000, 10000));
  EXPECT_TRUE(AllZero(p + 10000, 90000));
  EXPECT_TRUE(file.Cut());
  // Past the end altogether.
  p = file.View(100000, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 10));
}

// Under Wine a program of the host system can cut a file short while it is viewed, which makes
// its pages vanish as those of a file on a share that went away do.
TEST(WindowsMappedFile, AViewWhosePagesVanishReadsAsZeros) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) GTEST_SKIP() << "no way here to make the pages of a view vanish";
  TempDir dir;
  Text name = dir.Write("f.txt", std::string(5 * 4096, 'x'));
  platform::MappedFile file;
  ASSERT_TRUE(file.Open(name));
  const std::uint8_t* p = file.View(0, 5 * 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[100], 'x');
  char* host = unixName(WideOf(dir.path() / "f.txt").c_str());
  ASSERT_NE(host, nullptr);
  std::string command = std::string("/usr/bin/truncate -s 4096 ") + host;
  HeapFree(GetProcessHeap(), 0, host);
  ASSERT_EQ(RunToEnd(std::wstring(command.begin(), command.end()), WideOf(dir.path() / "out.txt")),
            0);
  // Wine does not wait for the end of a host program: its end shows in the file.
  for (int i = 0; i < 1000 && std::filesystem::file_size(dir.path() / "f.txt") != 4096; ++i)
    Sleep(10);
  ASSERT_EQ(std::filesystem::file_size(dir.path() / "f.txt"), 4096u);
  EXPECT_EQ(p[3 * 4096 + 7], 0);
  EXPECT_TRUE(file.Cut());
  // The whole view gave way to zeros, the part still in the file too.
  EXPECT_TRUE(AllZero(p, 5 * 4096));
}

struct Scanned : QualifiedLines {
  Integer total = 0;
  std::vector<std::string> lines;
  bool anyViewed = false;
  void Qualified(Long, std::string_view line) override {
    lines.emplace_back(line);
    anyViewed = anyViewed || KindOf(line.data()) == MEM_MAPPED;
  }
  // A line too long to keep comes in pieces.
  void Began(Long number, std::string_view bytes) override { Qualified(number, bytes); }
  void More(std::string_view bytes) override { lines.back() += bytes; }
  void Ended() override {}
};

// The engine's way through one open file.
Scanned Scan(const Text& name) {
  Scanned s;
  const Needle needle(u"needle", true);
  ScanSettings settings;
  settings.wantText = true;
  settings.tuning = TheScanTuning();  // the sizes the test sets, as a run takes them
  FileOpen(9, name, OpenMode::Input);
  FileScan scan;
  scan.Run(FileHandleOf(9), true, needle, settings, s);
  s.total = scan.Total();
  FileClose(9);
  return s;
}

// A large file is viewed, with the engine's own sizes, and gives what reading it gives (one that
// is not searched in parts: those are read).
TEST(WindowsMappedFile, TheEngineViewsALargeFileAndFindsWhatReadingFinds) {
  TempDir dir;
  std::string bytes;
  int needles = 0;
  for (int i = 0; bytes.size() < (9u << 20); ++i) {
    bytes += "line " + std::to_string(i) + " of some text to fill the file";
    if (i % 97 == 0) {
      bytes += " needle";
      ++needles;
    }
    bytes += "\r\n";
  }
  bytes += "last needle";
  ++needles;
  Text name = dir.Write("large.txt", bytes);
  TheScanTuning() = ScanTuning{};
  TheScanTuning().splitFrom = UINT64_MAX;
  Scanned viewed = Scan(name);
  TheScanTuning().mapFrom = UINT64_MAX;
  Scanned read = Scan(name);
  TheScanTuning() = ScanTuning{};
  EXPECT_TRUE(viewed.anyViewed);
  EXPECT_FALSE(read.anyViewed);
  EXPECT_EQ(viewed.total, needles);
  EXPECT_EQ(read.total, needles);
  EXPECT_EQ(viewed.lines.size(), static_cast<std::size_t>(needles));
  EXPECT_TRUE(viewed.lines == read.lines);
  EXPECT_EQ(viewed.lines.back(), "last needle");
}

}  // namespace
