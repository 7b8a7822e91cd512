#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/basFileAssociation.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedDesktopHome.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedUtf8CodePage.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A registry that records every call and fails the calls it is told to.
class RecordingRegistry : public Registry {
 public:
  ScopedRegistry installed{this};
  TempDir dir;
  ScopedDesktopHome home{dir.path()};

  Long CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                   RegKey& result) override {
    result = 100 + calls.size();
    return Record("create " + Root(root) + ToUtf8(subKey) + " " + std::to_string(options) + " " +
                  std::to_string(access));
  }
  Long OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                 RegKey& result) override {
    result = 100 + calls.size();
    return Record("open " + Root(root) + ToUtf8(subKey) + " " + std::to_string(options) + " " +
                  std::to_string(access));
  }
  Long SetValueEx(RegKey key, const Text& valueName, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
    return Record("set " + std::to_string(key) + " [" + ToUtf8(valueName) + "] " +
                  std::to_string(type) + " " + std::string(data.begin(), data.end()));
  }
  Long SetValueExW(RegKey key, const Text& valueName, std::uint32_t type,
                   const std::vector<std::uint8_t>& data) override {
    return Record("setW " + std::to_string(key) + " [" + ToUtf8(valueName) + "] " +
                  std::to_string(type) + " " + std::string(data.begin(), data.end()));
  }
  Long QueryValueEx(RegKey, const Text&, std::uint32_t&, std::vector<std::uint8_t>&,
                    std::uint32_t&) override {
    return Record("query");
  }
  Long CloseKey(RegKey key) override { return Record("close " + std::to_string(key)); }

  std::vector<std::string> calls;
  std::size_t failAt = ~std::size_t(0);
  bool raise = false;

 private:
  static std::string Root(RegKey root) { return root == kClassesRoot ? "HKCR\\" : "?\\"; }
  Long Record(const std::string& call) {
    calls.push_back(call);
    if (raise) Raise(Err::FileNotFound, u"advapi32.dll not found");
    return calls.size() - 1 == failAt ? kAccessDenied : kSuccess;
  }
};

std::string Value(const std::string& text) { return text + std::string(1, '\0'); }

// The command the shell runs: this program's own path and the document, each quoted.
std::string Command() { return "\"" + ToCodePage(platform::ExecutablePath()) + "\" -f \"%1\""; }

}  // namespace

TEST(FileAssociation, WritesThreeKeysInTheOrderAndWithTheArguments) {
  RecordingDesktop desktop;
  RecordingRegistry registry;
  EXPECT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), True);
  EXPECT_EQ(registry.calls, (std::vector<std::string>{
                                "create HKCR\\.tlv 0 63",
                                "close 100",
                                "open HKCR\\.tlv 0 63",
                                "set 102 [] 1 " + Value("tolva.exe.Document"),
                                "close 102",
                                "create HKCR\\tolva.exe.Document\\shell\\open\\command 0 63",
                                "close 105",
                                "open HKCR\\tolva.exe.Document 0 63",
                                "set 107 [] 1 " + Value("tolva.exe Document"),
                                "close 107",
                                "open HKCR\\tolva.exe.Document\\shell\\open\\command 0 63",
                                "set 110 [] 1 " + Value(Command()),
                                "close 110",
                            }));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST(FileAssociation, ATextTheCodePageCannotHoldIsWrittenWide) {
  ScopedUtf8CodePage windows1252(false);
  struct Case {
    Text value;
    std::string call;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\Tolva\\tolva.exe",
       "set 7 [] 1 C:\\Program Files\\Tolva\\tolva.exe" + std::string(1, '\0')},
      {u"C:\\T\u00f6lva", "set 7 [] 1 C:\\T\xF6lva" + std::string(1, '\0')},
      // Omega (U+03A9) and the ideograph U+65E5 have no byte in Windows-1252.
      {u"C:\\\u03a9\u65e5", std::string("setW 7 [] 1 C\0:\0\\\0\xA9\x03\xE5\x65\0\0", 24)},
  };
  for (const Case& c : cases) {
    RecordingRegistry registry;
    EXPECT_EQ(SetRegistryValue(7, u"", kRegSz, c.value), kSuccess);
    EXPECT_EQ(registry.calls, std::vector<std::string>{c.call}) << ToUtf8(c.value);
  }
}

TEST(FileAssociation, EveryStepRunsAfterAFailure) {
  RecordingDesktop desktop;
  // A key that was not created is not closed; one that cannot be opened is neither written
  // nor closed.
  struct Case {
    std::size_t failAt, calls;
    std::string last;
  };
  for (const Case& c : {Case{0, 12, "close 109"}, Case{2, 11, "close 108"},
                        Case{3, 13, "close 110"}, Case{11, 13, "close 110"}}) {
    RecordingRegistry registry;
    registry.failAt = c.failAt;
    EXPECT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), False) << c.failAt;
    EXPECT_EQ(registry.calls.size(), c.calls) << c.failAt;
    EXPECT_EQ(registry.calls.back(), c.last) << c.failAt;
  }
  EXPECT_TRUE(desktop.messages.empty()) << "a failed step is no error report";
}

TEST(FileAssociation, ARunTimeErrorIsReported) {
  RecordingDesktop desktop;
  RecordingRegistry registry;
  registry.raise = true;
  EXPECT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), False);
  EXPECT_EQ(desktop.Texts(),
            std::vector<std::string>{"CreateFileAssociation(): Error 53, advapi32.dll not found"});
  EXPECT_EQ(desktop.messages[0].title, u"oops");
}

#ifndef _WIN32  // the hive is the registry of POSIX systems
class AssociationHive : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedDesktopHome home{dir.path()};
  RecordingDesktop desktop;

  std::string Query(const Text& key, std::uint32_t& type) {
    RegKey k = 0;
    if (TheRegistry().OpenKeyEx(kClassesRoot, key, 0, 0x2003F, k) != kSuccess) return "missing";
    std::vector<std::uint8_t> data(1024);
    std::uint32_t size = 1024;
    Long r = TheRegistry().QueryValueEx(k, u"", type, data, size);
    TheRegistry().CloseKey(k);
    return r == kSuccess ? std::string(data.begin(), data.begin() + size) : "no value";
  }
};

TEST_F(AssociationHive, TheHiveHoldsExactlyTheThreeValues) {
  ScopedEnv hive("TOLVA_REGISTRY_DIR", dir.Str("hive"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), True);
    struct Case {
      Text key;
      std::string value;
    };
    for (const Case& c :
         {Case{u".tlv", "tolva.exe.Document"}, Case{u"tolva.exe.Document", "tolva.exe Document"},
          Case{u"tolva.exe.Document\\shell\\open\\command", Command()}}) {
      std::uint32_t type = 0;
      EXPECT_EQ(Query(c.key, type), Value(c.value)) << ToUtf8(c.key);
      EXPECT_EQ(type, kRegSz);
    }
    std::uint32_t type;
    EXPECT_EQ(Query(u"tolva.exe.Document\\shell", type), "no value");
    EXPECT_EQ(Query(u"tolva.exe.Document\\shell\\open", type), "no value");
  }
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir.path() / "hive"))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir.path() / "hive"));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{
                       "HKEY_CLASSES_ROOT/%2Etlv/%values.txt",
                       "HKEY_CLASSES_ROOT/tolva.exe.Document/%values.txt",
                       "HKEY_CLASSES_ROOT/tolva.exe.Document/shell/open/command/%values.txt"}));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AssociationHive, AHiveThatCannotBeWrittenGivesFalseWithoutAReport) {
  std::ofstream(dir.path() / "file") << "x";
  ScopedEnv hive("TOLVA_REGISTRY_DIR", dir.Str("file/hive"));
  EXPECT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), False);
  EXPECT_TRUE(desktop.messages.empty());
}
#endif
