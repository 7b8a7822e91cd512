#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "shell/basResultsFile.h"
#include "tests/win32/Win32Support.h"

namespace {

using platform::FindData;

// The temporary directory of this process is TMP while the test runs.
class TempPath {
 public:
  explicit TempPath(const std::wstring& dir) {
    DWORD n = GetEnvironmentVariableW(L"TMP", old_, MAX_PATH);
    had_ = n > 0 && n < MAX_PATH;
    SetEnvironmentVariableW(L"TMP", dir.c_str());
  }
  ~TempPath() { SetEnvironmentVariableW(L"TMP", had_ ? old_ : nullptr); }

 private:
  wchar_t old_[MAX_PATH] = {};
  bool had_ = false;
};

Text Name(const FindData& d) {
  return Text(d.fileName.data(),
              std::find(d.fileName.begin(), d.fileName.end(), u'\0') - d.fileName.begin());
}

struct Entry {
  Text name;
  std::uint32_t attributes;
  bool operator<(const Entry& o) const { return name < o.name; }
};

std::vector<Entry> List(const Text& pattern) {
  std::vector<Entry> out;
  FindData d;
  platform::FindHandle h = platform::FindFirstEntry(pattern, d);
  if (h == platform::kInvalidFindHandle) return out;
  do out.push_back({Name(d), d.attributes});
  while (platform::FindNextEntry(h, d));
  platform::FindCloseListing(h);
  std::sort(out.begin(), out.end());
  return out;
}

Text PathText(const std::filesystem::path& p) { return FromCodePage(p.string()); }

}  // namespace

TEST(System, TempPathInTwoCalls) {
  TempDir dir;
  std::wstring tmp = dir.path().wstring();
  TempPath scope(tmp);
  Text expected = PathText(dir.path()) + u"\\";
  Text buffer;
  std::uint32_t n = platform::QueryTempPath(0, buffer);
  EXPECT_EQ(n, expected.size() + 1);
  EXPECT_TRUE(buffer.empty());
  Text small(3, u'x');
  EXPECT_EQ(platform::QueryTempPath(3, small), n);
  EXPECT_EQ(small, u"xxx");
  buffer.assign(n, u'\0');
  EXPECT_EQ(platform::QueryTempPath(n, buffer), n - 1);
  EXPECT_EQ(buffer, expected + u'\0');

  // The results file's procedures on the system's answer.
  EXPECT_EQ(GetTempDirectory(), expected);
  EXPECT_EQ(GenerateOutputFileName(), expected + u"Tolva0001.txt");
}

TEST(System, GeneratedNamesSkipOnlyOrdinaryFiles) {
  // Attribute 0 makes a directory of that name.
  struct Entry {
    const char* leaf;
    DWORD attributes;
  };
  struct Case {
    std::vector<Entry> entries;
    const char16_t* expected;
  };
  for (const Case& c : {
           Case{{}, u"0001"},
           Case{{{"Tolva0001.txt", FILE_ATTRIBUTE_HIDDEN}}, u"0001"},
           Case{{{"Tolva0001.txt", FILE_ATTRIBUTE_SYSTEM}}, u"0001"},
           Case{{{"Tolva0001.txt", 0}}, u"0001"},
           Case{{{"Tolva0002.txt", FILE_ATTRIBUTE_NORMAL}}, u"0001"},
           Case{{{"Tolva0001.txt", FILE_ATTRIBUTE_READONLY},
                 {"Tolva0002.txt", FILE_ATTRIBUTE_ARCHIVE},
                 {"Tolva0003.txt", FILE_ATTRIBUTE_NORMAL}},
                u"0004"},
       }) {
    TempDir dir;
    for (const Entry& e : c.entries) {
      if (e.attributes == 0) {
        std::filesystem::create_directory(dir.path() / e.leaf);
        continue;
      }
      dir.Write(e.leaf, "x");
      ASSERT_TRUE(SetFileAttributesW((dir.path() / e.leaf).wstring().c_str(), e.attributes));
    }
    {
      TempPath scope(dir.path().wstring());
      EXPECT_EQ(GenerateOutputFileName(), PathText(dir.path()) + u"\\Tolva" + c.expected + u".txt");
      EXPECT_EQ(GenerateOutputFileName(), GenerateOutputFileName());
    }
    for (const Entry& e : c.entries)
      SetFileAttributesW((dir.path() / e.leaf).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(System, ListingGivesNamesAndAttributes) {
  TempDir dir;
  dir.Write("plain.txt", "1");
  dir.Write("hidden.txt", "2");
  dir.Write("caf\xe9.txt", "3");  // the name's byte in the code page
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_TRUE(
      SetFileAttributesW((dir.path() / "hidden.txt").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  const Text root = PathText(dir.path()) + u"\\";
  std::vector<Entry> all = List(root + u"*.*");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].name, u".");
  EXPECT_EQ(all[1].name, u"..");
  EXPECT_NE(all[0].attributes & platform::kAttrDirectory, 0u);
  EXPECT_EQ(all[2].name, u"caf\u00e9.txt");
  EXPECT_EQ(all[3].name, u"hidden.txt");
  EXPECT_EQ(all[3].attributes & (platform::kAttrHidden | platform::kAttrDirectory),
            platform::kAttrHidden);
  EXPECT_EQ(all[4].name, u"plain.txt");
  EXPECT_EQ(all[4].attributes & (platform::kAttrHidden | platform::kAttrDirectory), 0u);
  EXPECT_EQ(all[5].name, u"sub");
  EXPECT_NE(all[5].attributes & platform::kAttrDirectory, 0u);

  std::vector<Entry> one = List(root + u"plain.txt");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, u"plain.txt");
  EXPECT_EQ(List(root + u"p*.t?t").size(), 1u);
  FindData d;
  EXPECT_EQ(platform::FindFirstEntry(root + u"none\\*.*", d), platform::kInvalidFindHandle);
  EXPECT_EQ(platform::FindFirstEntry(root + u"none.txt", d), platform::kInvalidFindHandle);
  EXPECT_EQ(platform::FindFirstEntry(Text(), d), platform::kInvalidFindHandle);
  EXPECT_FALSE(platform::FindNextEntry(platform::kInvalidFindHandle, d));
  platform::FindCloseListing(platform::kInvalidFindHandle);  // harmless
}

TEST(System, ExecutableDirectoryHoldsThisProgram) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(n, 0u);
  Text dir = platform::ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), u'\\');
  Text full(self, self + n);
  EXPECT_EQ(full.substr(0, dir.size() + 1), dir + u"\\");
  EXPECT_EQ(full.find(u'\\', dir.size() + 1), Text::npos);
  EXPECT_EQ(platform::ExecutablePath(), full);
}

// The wide value in UTF-8, also where the code page lacks its characters, and longer than the
// first guess of room; empty for a variable not set.
TEST(System, EnvironmentValuesInUtf8) {
  const std::wstring longer(300, L'x');
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOLVA_TEST_VALUE", (L"K\u00e4se \u03a9" + longer).c_str()));
  EXPECT_EQ(platform::EnvironmentValue("TOLVA_TEST_VALUE"),
            "K\xc3\xa4se \xce\xa9" + std::string(300, 'x'));
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOLVA_TEST_VALUE", nullptr));
  EXPECT_EQ(platform::EnvironmentValue("TOLVA_TEST_VALUE"), "");
}

TEST(System, Separator) { EXPECT_EQ(platform::PathSeparator(), u'\\'); }

TEST(SystemText, TheAnsiCodePageByteForByte) {
  platform::InstallSystemText();
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    wchar_t c = 0;
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1);
    char16_t got = CodePage()[b];
    if (n == 1) {
      EXPECT_EQ(got, static_cast<char16_t>(c)) << b;
    }
    EXPECT_TRUE(seen.insert(got).second) << "two bytes give U+" << std::hex << int{got};
    unsigned char back = 0;
    ASSERT_TRUE(CodePageByte(got, back)) << b;
    EXPECT_EQ(back, b);
  }
  if (GetACP() == 1252) {
    EXPECT_EQ(CodePage()[0x80], u'\u20ac');
    EXPECT_EQ(ToCodePage(u"\u00e9\u20ac\u4e00"), "\xe9\x80?");
  }
}

TEST(SystemText, TheLocalesCaseOneCharacterForOne) {
  platform::InstallSystemText();
  EXPECT_EQ(UCase(u"abc\u00e9\u00ff\u0101\u03b1\u0436z"), u"ABC\u00c9\u0178\u0100\u0391\u0416Z");
  EXPECT_EQ(LCase(u"ABC\u00c9\u0178\u0391\u0416"), u"abc\u00e9\u00ff\u03b1\u0436");
  // Characters whose upper case is longer keep their place and length.
  Text odd = u"stra\u00dfe \ufb01 \u0149";
  EXPECT_EQ(UCase(odd).size(), odd.size());
  EXPECT_EQ(UCase(odd).substr(0, 4), u"STRA");
  EXPECT_EQ(UCase(u"\xd800\xdc00"), u"\xd800\xdc00");
  EXPECT_EQ(UpperChar(u'1'), u'1');
}
