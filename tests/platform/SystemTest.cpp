#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

Text NameOf(const FindData& d) {
  const char16_t* p = d.fileName.data();
  return Text(p, std::find(p, p + d.fileName.size(), u'\0'));
}

// Every entry of a listing with its attributes.
std::map<std::string, std::uint32_t> List(const Text& pattern) {
  std::map<std::string, std::uint32_t> out;
  FindData d;
  FindHandle h = FindFirstEntry(pattern, d);
  if (h == kInvalidFindHandle) return out;
  do out[ToUtf8(NameOf(d))] = d.attributes;
  while (FindNextEntry(h, d));
  FindCloseListing(h);
  return out;
}

}  // namespace

// The bytes as the environment holds them, whatever they are; empty for a variable not set.
TEST(Environment, ValuesAsTheSystemHoldsThem) {
  {
    ScopedEnv set("TOLVA_TEST_VALUE", "K\xe4se and more");
    EXPECT_EQ(platform::EnvironmentValue("TOLVA_TEST_VALUE"), "K\xe4se and more");
  }
  ScopedEnv unset("TOLVA_TEST_VALUE", nullptr);
  EXPECT_EQ(platform::EnvironmentValue("TOLVA_TEST_VALUE"), "");
}

TEST(TempPath, AsksTwiceTheWayTheSystemDoes) {
  struct Case {
    const char* tmpdir;
    Text expected;
  };
  for (const Case& c : {Case{"/var/tmp/x y", u"/var/tmp/x y"}, Case{"", u"/tmp"},
                        Case{nullptr, u"/tmp"}, Case{"/t\xC3\xA9/", u"/t\u00e9/"}}) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    Text empty;
    std::uint32_t n = QueryTempPath(0, empty);
    EXPECT_EQ(n, c.expected.size() + 1);
    EXPECT_TRUE(empty.empty());
    Text small(3, u'#');
    EXPECT_EQ(QueryTempPath(3, small), n);
    EXPECT_EQ(small, u"###") << "a short buffer is left alone";
    Text buffer(n, u'#');
    EXPECT_EQ(QueryTempPath(n, buffer), n - 1);
    EXPECT_EQ(buffer, c.expected + u'\0');
  }
}

TEST(Listing, NamesAndAttributes) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  dir.Write("plain.txt", "x");
  dir.Write("noext", "x");
  dir.Write(".hidden", "x");
  dir.Write("ro.txt", "x");
  fs::permissions(dir.path() / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "linkdir");
  dir.Write("caf\xC3\xA9.txt", "x");
  std::map<std::string, std::uint32_t> expected = {
      {".", kAttrDirectory},      {"..", kAttrDirectory},   {"sub", kAttrDirectory},
      {"plain.txt", kAttrNormal}, {"noext", kAttrNormal},   {".hidden", kAttrHidden},
      {"ro.txt", kAttrReadOnly},  {"linkdir", kAttrNormal}, {"caf\xC3\xA9.txt", kAttrNormal}};
  EXPECT_EQ(List(dir.Name("*.*")), expected);
  EXPECT_EQ(List(dir.Name("*")), expected);
  using M = std::map<std::string, std::uint32_t>;
  EXPECT_EQ(
      List(dir.Name("*.txt")),
      (M{{"plain.txt", kAttrNormal}, {"ro.txt", kAttrReadOnly}, {"caf\xC3\xA9.txt", kAttrNormal}}));
  EXPECT_EQ(List(dir.Name("?o*")), (M{{"noext", kAttrNormal}, {"ro.txt", kAttrReadOnly}}));
  EXPECT_EQ(List(dir.Name("plain.*")), (M{{"plain.txt", kAttrNormal}}));
  EXPECT_EQ(List(dir.Name("noext.*")), (M{{"noext", kAttrNormal}}));
  EXPECT_EQ(List(dir.Name("sub")), (M{{"sub", kAttrDirectory}}));
  EXPECT_EQ(List(dir.Name("Plain.txt")), M{}) << "POSIX names are case-sensitive";
}

TEST(Listing, TheLongestNameComesWhole) {
  TempDir dir;
  std::string longName(255, 'n');
  dir.Write(longName, "x");
  auto got = List(dir.Name("n*"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->first, longName);
}

TEST(Listing, MissingOrUnreadableDirectoriesGiveNoListing) {
  TempDir dir;
  dir.Write("file", "x");
  FindData d;
  for (const Text& pattern : {dir.Name("missing/*.*"), dir.Name("file/*.*"), dir.Name("nothing*"),
                              dir.Name("absent.txt"), Text()}) {
    EXPECT_EQ(FindFirstEntry(pattern, d), kInvalidFindHandle) << ToUtf8(pattern);
  }
  if (geteuid() != 0) {
    fs::create_directory(dir.path() / "locked");
    fs::permissions(dir.path() / "locked", fs::perms::none);
    EXPECT_EQ(FindFirstEntry(dir.Name("locked/*.*"), d), kInvalidFindHandle);
  }
}

TEST(Process, ExecutableDirectoryAndArguments) {
  EXPECT_EQ(ExecutableDirectory(),
            FromUtf8(fs::canonical("/proc/self/exe").parent_path().string()));
  EXPECT_EQ(ExecutablePath(), FromUtf8(fs::canonical("/proc/self/exe").string()));
  char a0[] = "prog", a1[] = "-f", a2[] = "a b.tlv", a3[] = "\xC3\xA9";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  RememberArguments(4, argv);
  EXPECT_EQ(CommandLineArguments(), u"-f a b.tlv \u00e9");
  RememberArguments(1, argv);
  EXPECT_EQ(CommandLineArguments(), u"");
}

TEST(SystemText, TheLocaleChoosesUtf8OrWindows1252) {
  struct Case {
    const char* locale;
    bool utf8;
    std::string shown;  // the bytes "é" and 0xFF as the code page reads them, back in UTF-8
  };
  const bool old = CodePageIsUtf8();
  for (const Case& c :
       {Case{"C.UTF-8", true, "\xC3\xA9\xFF"}, Case{"C", false, "\xC3\x83\xC2\xA9\xC3\xBF"},
        Case{"POSIX", false, "\xC3\x83\xC2\xA9\xC3\xBF"}}) {
    {
      ScopedEnv all("LC_ALL", c.locale);
      EXPECT_EQ(LocaleIsUtf8(), c.utf8) << c.locale;
      InstallSystemText();
    }
    Text read = FromCodePage("\xC3\xA9\xFF");
    EXPECT_EQ(ToUtf8(read), c.shown) << c.locale;
    EXPECT_EQ(ToCodePage(read), "\xC3\xA9\xFF") << c.locale;
  }
  SetUtf8CodePage(old);
  LocaleIsUtf8();  // back to the test's own locale
}

// The processors a run may use are those of the affinity mask (as taskset sets it), not all of
// the machine's.
TEST(UsableProcessors, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  EXPECT_EQ(UsableProcessors(), cpus.size());
  for (std::size_t n : {std::size_t{1}, std::size_t{2}}) {
    if (n > cpus.size()) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t k = 0; k < n; ++k) CPU_SET(cpus[k], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(UsableProcessors(), n);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  }
}
