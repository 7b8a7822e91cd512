/*
 * Checks a registry that lives on disk as folders and text files: each root has a folder, keys are
 * folders below it, and a key's values stand in one file inside its folder. Tests write through
 * one HiveRegistry and read back mostly through Query, which opens a second registry on the same
 * directory, so the data must have reached the disk. Other tests look at the files themselves,
 * plant symbolic links among them, or steer the location through environment variables. HivePath()
 * lies inside the fixture's temporary directory and does not exist until a test or the registry
 * creates it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/Text.h"
#include "platform/posix/HiveRegistry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Adds no terminator, so a test that wants a stored NUL has to put it into the string itself.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class Hive : public ::testing::Test {
 protected:
  // gtest builds a new fixture for every test, so no hive is shared between tests.
  TempDir dir;
  fs::path HivePath() const { return dir.path() / "hive"; }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the test goes on with whatever is in key. The caller closes the key.
  RegKey Create(HiveRegistry& r, RegKey root, const Text& path) {
    RegKey key = 0;
    EXPECT_EQ(r.CreateKeyEx(root, path, kOptionNonVolatile, 0x3F, key), kSuccess);
    return key;
  }
  // The value's bytes and type through a registry of its own, as another run would see them.
  Long Query(RegKey root, const Text& path, const Text& name, std::uint32_t& type,
             std::string& value) {
    HiveRegistry r(HivePath());
    RegKey key = 0;
    Long opened = r.OpenKeyEx(root, path, 0, 0x2003F, key);
    // A failed open returns here with type and value untouched, so callers look at them only after
    // kSuccess.
    if (opened != kSuccess) return opened;
    std::vector<std::uint8_t> data(1024);
    std::uint32_t size = 1024;
    Long result = r.QueryValueEx(key, name, type, data, size);
    // size comes back as the stored length, so only that part of the 1024-byte buffer is taken,
    // embedded NULs included.
    if (result == kSuccess) value.assign(data.begin(), data.begin() + size);
    r.CloseKey(key);
    return result;
  }
  // Every file below the directory, as paths relative to it.
  std::vector<fs::path> FilesBelow(const fs::path& top) {
    std::vector<fs::path> out;
    // The paths begin with top itself. A link to a directory is listed but not entered, which is
    // the iterator's default.
    for (auto& e : fs::recursive_directory_iterator(top)) out.push_back(e.path());
    return out;
  }
};

}  // namespace

TEST_F(Hive, ValuesPersistWithTheirExactBytesAndType) {
  {
    // The block destroys the writing registry before anything is read back.
    HiveRegistry r(HivePath());
    RegKey key = Create(r, kClassesRoot, u"tolva.exe.Document\\shell\\open\\command");
    // The length is given because the string ends in a NUL that must be stored too: ten visible
    // characters and the NUL make 11.
    EXPECT_EQ(r.SetValueEx(key, u"", kRegSz, Bytes(std::string("c:\\p -f %1\0", 11))), kSuccess);
    // These nine bytes include the ones the values file uses for itself: tab between fields,
    // newline at the end of a line, % for escapes, @ for the unnamed value and # for the heading
    // line.
    EXPECT_EQ(r.SetValueEx(key, u"Bin", 3, Bytes(std::string("\0\x01\xff\r\n\t%@#", 9))), kSuccess);
    EXPECT_EQ(r.CloseKey(key), kSuccess);
  }
  // Starts at a type that is not expected, so a query that leaves it alone is noticed.
  std::uint32_t type = 99;
  std::string value;
  ASSERT_EQ(Query(kClassesRoot, u"tolva.exe.Document\\shell\\open\\command", u"", type, value),
            kSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(value, std::string("c:\\p -f %1\0", 11));
  // Both the key path and the value name are asked for in a case other than the one they were
  // created with.
  ASSERT_EQ(Query(kClassesRoot, u"TOLVA.EXE.document\\Shell\\OPEN\\command", u"bin", type, value),
            kSuccess);
  EXPECT_EQ(type, 3u);
  EXPECT_EQ(value, std::string("\0\x01\xff\r\n\t%@#", 9));
  // The key on the way came into being with its subkey.
  HiveRegistry r(HivePath());
  RegKey key = 0;
  EXPECT_EQ(r.OpenKeyEx(kClassesRoot, u"tolva.exe.Document", 0, 0x3F, key), kSuccess);
  // A person can read the hive.
  std::string text = TempDir::ReadFile(HivePath() / "HKEY_CLASSES_ROOT" / "tolva.exe.Document" /
                                       "shell" / "open" / "command" / "%values.txt");
  // The unnamed value is written as @. A % becomes %25 and a NUL becomes %00, so the ending %1 and
  // NUL reads %251%00, while the backslash stays as it is.
  EXPECT_NE(text.find("@\tREG_SZ\tc:\\p -f %251%00\n"), std::string::npos) << text;
}

TEST_F(Hive, KeysAreFoundInAnyCaseAndKeepTheirCreatedCase) {
  HiveRegistry r(HivePath());
  r.CloseKey(Create(r, kClassesRoot, u"MyKey\\Sub"));
  // The first two parts must find the existing folders despite their case; only Deeper is new.
  RegKey again = Create(r, kClassesRoot, u"MYKEY\\sub\\Deeper");
  r.SetValueEx(again, u"Name", kRegSz, Bytes("one"));
  r.SetValueEx(again, u"NAME", kRegSz, Bytes("two"));  // the same value
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(HivePath() / "HKEY_CLASSES_ROOT")) {
    names.push_back(e.path().filename().string());
  }
  // A second folder called MYKEY would make this list longer.
  EXPECT_EQ(names, std::vector<std::string>{"MyKey"});
  EXPECT_TRUE(fs::is_directory(HivePath() / "HKEY_CLASSES_ROOT" / "MyKey" / "Sub" / "Deeper"));
  std::uint32_t type;
  std::string value;
  EXPECT_EQ(Query(kClassesRoot, u"mykey\\SUB\\deeper", u"name", type, value), kSuccess);
  EXPECT_EQ(value, "two");
  std::string text = TempDir::ReadFile(HivePath() / "HKEY_CLASSES_ROOT" / "MyKey" / "Sub" /
                                       "Deeper" / "%values.txt");
  // The heading carries the path in its created case. The value keeps its first spelling, Name,
  // because writing NAME replaced the data and not the name.
  EXPECT_EQ(text, "# HKEY_CLASSES_ROOT\\MyKey\\Sub\\Deeper\nName\tREG_SZ\ttwo\n");
}

TEST_F(Hive, RootsAreSeparateAndMissingThingsAreNotFound) {
  HiveRegistry r(HivePath());
  RegKey key = Create(r, kLocalMachine, u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
  r.SetValueEx(key, u"PATH", kRegSz, Bytes("/usr/bin/true"));
  std::uint32_t type;
  std::string value;
  // Here the key itself is missing under the other roots, so the code comes from Query's open.
  EXPECT_EQ(Query(kClassesRoot, u"SOFTWARE", u"", type, value), kFileNotFound);
  EXPECT_EQ(Query(kCurrentUser, u"SOFTWARE", u"", type, value), kFileNotFound);
  // The key exists and the value does not, which gives the same code as a missing key.
  EXPECT_EQ(
      Query(kLocalMachine, u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", u"Missing", type, value),
      kFileNotFound);
  // This path continues the name of an existing key, Shared Tools, so a match on the beginning of
  // a name would be wrong.
  EXPECT_EQ(
      Query(kLocalMachine, u"SOFTWARE\\Microsoft\\Shared Tools Location", u"MSINFO", type, value),
      kFileNotFound);
  EXPECT_EQ(r.SetValueEx(0x1234567, u"", kRegSz, Bytes("x")), kInvalidHandle);
  EXPECT_EQ(r.CloseKey(0x1234567), kInvalidHandle);
}

TEST_F(Hive, QueryGivesTheLengthAndMoreDataWhenTheBufferIsShort) {
  HiveRegistry r(HivePath());
  RegKey key = Create(r, kLocalMachine, u"K");
  // Five letters and the NUL are six bytes: a capacity of 6 just fits and 5 is one short.
  ASSERT_EQ(r.SetValueEx(key, u"v", kRegSz, Bytes(std::string(5, 'a') + '\0')), kSuccess);
  struct Case {
    std::uint32_t capacity;
    Long result;
  };
  for (const Case& c :
       {Case{6, kSuccess}, Case{1024, kSuccess}, Case{5, kMoreData}, Case{0, kMoreData}}) {
    // At least one element is kept so that data[0] can be read even when the capacity is 0.
    std::vector<std::uint8_t> data(std::max<std::uint32_t>(c.capacity, 1), 'z');
    // size goes in as the capacity and comes back as the stored length, 6, whether or not the
    // value fitted.
    std::uint32_t size = c.capacity, type = 0;
    EXPECT_EQ(r.QueryValueEx(key, u"v", type, data, size), c.result) << c.capacity;
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(data[0], c.result == kSuccess ? 'a' : 'z') << "nothing is copied on 234";
  }
  // A key opened without the right to set values may not set them.
  RegKey readOnly = 0;
  ASSERT_EQ(r.OpenKeyEx(kLocalMachine, u"K", 0, 0x1, readOnly), kSuccess);
  // The right belongs to the handle and not to the key: key, opened with 0x3F on the same K, could
  // write this value.
  EXPECT_EQ(r.SetValueEx(readOnly, u"v", kRegSz, Bytes("x")), kAccessDenied);
}

TEST_F(Hive, NoKeyNameLeadsOutOfTheHive) {
  fs::create_directories(HivePath());
  HiveRegistry r(HivePath());
  // The names climb upwards, start at the file system's root, hold a NUL, look like an escaped
  // "..", equal the name of the values file, or hold half of a surrogate pair. Each must be stored
  // as an ordinary name and found again.
  const Text names[] = {
      u"..",     u"..\\..\\..\\escape", u"../../escape",     u"/tmp/escape", u".", Text(u"a\0b", 3),
      u"%2E%2E", u"%values.txt",        u"\U0001F600\xD800x"};
  for (const Text& name : names) {
    RegKey key = Create(r, kCurrentUser, name);
    // The same text also serves as the value's name, so value names go through the same trial.
    EXPECT_EQ(r.SetValueEx(key, name, kRegSz, Bytes("v")), kSuccess);
    r.CloseKey(key);
    std::uint32_t type;
    std::string value;
    EXPECT_EQ(Query(kCurrentUser, name, name, type, value), kSuccess) << ToUtf8(name);
    EXPECT_EQ(value, "v");
  }
  // Everything stays inside the current user's part of the hive.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path(), HivePath());
  for (auto& e : fs::directory_iterator(HivePath()))
    EXPECT_EQ(e.path().filename(), "HKEY_CURRENT_USER");
  // "." and ".." are separate keys, and no stored name is "." or "..".
  for (const fs::path& p : FilesBelow(HivePath())) {
    std::string leaf = p.filename().string();
    EXPECT_NE(leaf, ".");
    EXPECT_NE(leaf, "..");
    EXPECT_EQ(leaf.find('\0'), std::string::npos);
  }
  // A link planted in the hive is no key.
  fs::create_directories(dir.path() / "outside");
  // The link is planted while r is already in use, next to real keys.
  fs::create_directory_symlink(dir.path() / "outside", HivePath() / "HKEY_CURRENT_USER" / "link");
  RegKey key = 0;
  EXPECT_EQ(r.OpenKeyEx(kCurrentUser, u"link", 0, 0x3F, key), kFileNotFound);
  EXPECT_EQ(r.OpenKeyEx(kCurrentUser, u"LINK", 0, 0x3F, key), kFileNotFound);
}

// Links planted anywhere inside the hive lead nowhere: not a root's folder, not a key's folder
// (also one planted after the key was opened), not the values file, not a temporary file.
TEST_F(Hive, NoPlantedLinkLeadsOutOfTheHive) {
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "victim") << "precious";
  const fs::path root = HivePath() / "HKEY_CLASSES_ROOT";
  auto untouched = [&](const char* what) {
    // A write through a link would show either as changed text in victim or as another entry
    // beside it.
    EXPECT_EQ(TempDir::ReadFile(outside / "victim"), "precious") << what;
    std::vector<fs::path> expected{outside / "victim"};
    EXPECT_EQ(FilesBelow(outside), expected) << what;
  };
  // The hive's folder is made by hand so that a link can take the root's place before the registry
  // creates that folder.
  fs::create_directories(HivePath());
  HiveRegistry r(HivePath());
  RegKey key = 0;

  fs::create_directory_symlink(outside, root);
  EXPECT_EQ(r.CreateKeyEx(kClassesRoot, u".tlv", 0, 0x3F, key), kAccessDenied);
  EXPECT_EQ(r.SetValueEx(kClassesRoot, u"", kRegSz, Bytes("x")), kAccessDenied);
  // An empty path opens the root itself. A link in a root's place is refused, whereas a link below
  // a root counted as not found in the test before.
  EXPECT_EQ(r.OpenKeyEx(kClassesRoot, u"", 0, 0x3F, key), kAccessDenied);
  untouched("a root's folder");
  // This removes the link and not the directory it points to, which makes room for a real folder.
  fs::remove(root);

  key = Create(r, kClassesRoot, u"k");
  const fs::path keyDir = root / "k";
  // The handle was opened while the folder was real, so the check has to be made again at each use
  // of the handle.
  fs::rename(keyDir, dir.path() / "moved");
  fs::create_directory_symlink(outside, keyDir);
  EXPECT_EQ(r.SetValueEx(key, u"", kRegSz, Bytes("x")), kAccessDenied);
  std::uint32_t type = 0, size = 16;
  std::vector<std::uint8_t> data(16);
  EXPECT_EQ(r.QueryValueEx(key, u"", type, data, size), kAccessDenied);
  untouched("a key's folder swapped for a link");
  fs::remove(keyDir);
  // With the real folder back, the same handle serves for the rest of the test.
  fs::rename(dir.path() / "moved", keyDir);

  fs::create_symlink(outside / "victim", keyDir / "%values.txt");
  EXPECT_EQ(r.QueryValueEx(key, u"", type, data, size), kAccessDenied);
  EXPECT_EQ(r.SetValueEx(key, u"", kRegSz, Bytes("x")), kAccessDenied);
  untouched("the values file");
  fs::remove(keyDir / "%values.txt");

  // The temporary file's name was once predictable.
  fs::create_symlink(outside / "victim", keyDir / ("%values." + std::to_string(getpid()) + ".tmp"));
  // Unlike the links before, this one does not make the write fail; the value is stored and victim
  // stays as it was.
  EXPECT_EQ(r.SetValueEx(key, u"", kRegSz, Bytes("x")), kSuccess);
  untouched("a temporary file");
  std::string value;
  EXPECT_EQ(Query(kClassesRoot, u"k", u"", type, value), kSuccess);
  EXPECT_EQ(value, "x");
  r.CloseKey(key);
}

TEST_F(Hive, AHiveThatCannotBeWrittenGivesAccessDenied) {
  std::ofstream(dir.path() / "file") << "x";
  // The path leads through a regular file, so no directory can be made there whoever runs the
  // test, even root, whom permission bits would not stop.
  HiveRegistry r(dir.path() / "file" / "hive");
  RegKey key = 0;
  EXPECT_EQ(r.CreateKeyEx(kClassesRoot, u".tlv", 0, 0x3F, key), kAccessDenied);
  // Opening only looks, so it reports a missing key, while the calls that have to write report the
  // refusal.
  EXPECT_EQ(r.OpenKeyEx(kClassesRoot, u".tlv", 0, 0x3F, key), kFileNotFound);
  EXPECT_EQ(r.SetValueEx(kClassesRoot, u"", kRegSz, Bytes("x")), kAccessDenied);
}

TEST_F(Hive, TheUsersHiveFollowsTheEnvironment) {
  {
    ScopedEnv hive("TOLVA_REGISTRY_DIR", HivePath().string());
    RegKey key = 0;
    EXPECT_EQ(TheRegistry().CreateKeyEx(kClassesRoot, u".tlv", 0, 0x3F, key), kSuccess);
    TheRegistry().CloseKey(key);
    // A leading dot is escaped as %2E, while the dots inside tolva.exe.Document stay as they are.
    EXPECT_TRUE(fs::is_directory(HivePath() / "HKEY_CLASSES_ROOT" / "%2Etlv"));
  }
  // From here on each step takes away the setting that came first: without TOLVA_REGISTRY_DIR the
  // hive goes below XDG_DATA_HOME, and without that below .local/share in HOME.
  ScopedEnv noHive("TOLVA_REGISTRY_DIR", nullptr);
  {
    ScopedEnv data("XDG_DATA_HOME", dir.Str("data"));
    EXPECT_EQ(HiveRegistry().Directory(), dir.path() / "data" / "tolva" / "registry");
  }
  ScopedEnv noData("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", dir.Str("home"));
  EXPECT_EQ(HiveRegistry().Directory(),
            dir.path() / "home" / ".local" / "share" / "tolva" / "registry");
}
