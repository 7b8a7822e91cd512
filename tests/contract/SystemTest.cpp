// The promises of the registry, the shell and the smaller services, the same for every system:
// these run against the POSIX implementation here and the Win32 one under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "common/RuntimeError.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

Text LeafOf(const FindData& data) {
  const char16_t* p = data.fileName.data();
  return Text(p, std::char_traits<char16_t>::length(p));
}

}  // namespace

TEST(RegistryContract, KeysValuesAndTheirResultCodes) {
  TempDir dir;
  ScopedEnv hive("TOLVA_REGISTRY_DIR", dir.Str("hive"));  // POSIX: the user's hive is here
  std::random_device rd;
  const Text top = u"Software\\TolvaContract" + DecimalText(rd() % 1000000);
  Registry& registry = TheRegistry();
  RegistryKey key;
  ASSERT_EQ(key.Create(kCurrentUser, top + u"\\a\\b", kOptionNonVolatile, 0x3F), kSuccess);
  const std::vector<std::uint8_t> abc{'a', 'b', 'c', 0};
  EXPECT_EQ(registry.SetValueEx(key.Handle(), u"", kRegSz, abc), kSuccess);
  EXPECT_EQ(key.Close(), kSuccess);

  ASSERT_EQ(key.Open(kCurrentUser, top + u"\\A\\B", 0x3F), kSuccess) << "any letter case";
  std::uint32_t type = 0, size = 16;
  std::vector<std::uint8_t> data(16);
  EXPECT_EQ(registry.QueryValueEx(key.Handle(), u"", type, data, size), kSuccess);
  EXPECT_EQ(type, kRegSz);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 4), abc);
  size = 2;
  EXPECT_EQ(registry.QueryValueEx(key.Handle(), u"", type, data, size), kMoreData);
  EXPECT_EQ(size, 4u);
  size = 16;
  EXPECT_EQ(registry.QueryValueEx(key.Handle(), u"none", type, data, size), kFileNotFound);

  RegistryKey missing;
  EXPECT_EQ(missing.Open(kCurrentUser, top + u"\\a\\none", 0x3F), kFileNotFound);
  EXPECT_EQ(missing.Close(), kSuccess) << "nothing held, nothing closed";
}

TEST(ShellContract, AMissingDocumentOrProgramIsFileNotFound) {
  TempDir dir;
  Shell& shell = TheShell();
  EXPECT_EQ(shell.Execute(shell.DesktopWindow(), u"Open", PathText(dir.path() / "none.txt"), u"",
                          u"", kShowNormal),
            2);
  EXPECT_EQ(
      ErrorOf([&] { shell.StartProgram(PathText(dir.path() / "none.exe"), {}, kShowNormal); }),
      Err::FileNotFound);
}

TEST(SystemContract, TheTemporaryPathInTwoCalls) {
  Text small;
  const std::uint32_t needed = QueryTempPath(0, small);
  ASSERT_GT(needed, 1u);
  EXPECT_TRUE(small.empty()) << "a short buffer is left alone";
  Text buffer(needed, u'\0');
  EXPECT_EQ(QueryTempPath(needed, buffer), needed - 1);
  EXPECT_EQ(buffer.size(), needed);
}

TEST(SystemContract, AListingAndTheExistenceOfOrdinaryFiles) {
  TempDir dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  fs::create_directory(dir.path() / "sub");
  const Text base = PathText(dir.path()) + PathSeparator();
  std::set<Text> names;
  {
    FindData data;
    Listing listing(base + u"*.txt", data);
    ASSERT_TRUE(listing.IsOpen());
    do names.insert(LeafOf(data));
    while (listing.Next(data));
    EXPECT_FALSE(listing.Next(data)) << "the end stays the end";
  }
  EXPECT_EQ(names, (std::set<Text>{u"a.txt", u"b.txt"}));
  FindData data;
  EXPECT_FALSE(Listing(base + u"none*", data).IsOpen());

  EXPECT_TRUE(OrdinaryFileExists(base + u"a.txt"));
  fs::permissions(dir.path() / "a.txt", fs::perms::owner_read);
  EXPECT_TRUE(OrdinaryFileExists(base + u"a.txt")) << "read-only files are ordinary";
  fs::permissions(dir.path() / "a.txt", fs::perms::owner_all);
  EXPECT_FALSE(OrdinaryFileExists(base + u"sub"));
  EXPECT_FALSE(OrdinaryFileExists(base + u"none.txt"));
  EXPECT_FALSE(OrdinaryFileExists(Text()));
}

TEST(SystemContract, ANameBecomesAPathAndBackUnchanged) {
  for (const Text& name :
       {Text(u"plain.txt"), Text(u"caf\u00e9 \u20ac.tlv"), Text(u"\U0001F600.txt")}) {
    EXPECT_EQ(PathText(NativePath(name)), name);
  }
  // A lone surrogate has no form in UTF-8: it is still a name, and nothing is thrown.
  EXPECT_NO_THROW(NativePath(Text(1, char16_t(0xD800))));
}
