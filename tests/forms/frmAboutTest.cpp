#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "ui/frmAbout.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

const Text kMsinfoKey = u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const Text kLocationKey = u"SOFTWARE\\Microsoft\\Shared Tools Location";
const std::string kUnavailable = "System Information Is Unavailable At This Time";

struct Started {
  Text path;
  std::vector<Text> arguments;
  Long show;
};

class FakeShell : public Shell {
 public:
  ScopedShell installed{this};
  Long Execute(WindowHandle, const Text&, const Text&, const Text&, const Text&, Long) override {
    return 0;
  }
  WindowHandle DesktopWindow() override { return 0; }
  Long StartProgram(const Text& path, const std::vector<Text>& arguments, Long show) override {
    if (fails) Raise(Err::FileNotFound);
    started.push_back({path, arguments, show});
    return 4242;
  }
  bool fails = false;
  std::vector<Started> started;
};

// The user's registry (a hive in a temporary directory), with the keys that were opened.
class WatchedRegistry : public Registry {
 public:
  WatchedRegistry() : hive_(TheRegistry()) {}
  Long CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                   RegKey& result) override {
    return hive_.CreateKeyEx(root, subKey, options, access, result);
  }
  Long OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                 RegKey& result) override {
    opened.push_back(ToUtf8(subKey));
    EXPECT_EQ(access, 0x2003Fu);
    return hive_.OpenKeyEx(root, subKey, options, access, result);
  }
  Long SetValueEx(RegKey key, const Text& name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
    return hive_.SetValueEx(key, name, type, data);
  }
  Long SetValueExW(RegKey key, const Text& name, std::uint32_t type,
                   const std::vector<std::uint8_t>& data) override {
    return hive_.SetValueExW(key, name, type, data);
  }
  Long QueryValueEx(RegKey key, const Text& name, std::uint32_t& type,
                    std::vector<std::uint8_t>& data, std::uint32_t& size) override {
    EXPECT_EQ(size, 1024u);
    EXPECT_GE(data.size(), 1024u);
    return hive_.QueryValueEx(key, name, type, data, size);
  }
  Long CloseKey(RegKey key) override {
    ++closed;
    return hive_.CloseKey(key);
  }
  std::vector<std::string> opened;
  int closed = 0;

 private:
  Registry& hive_;
  ScopedRegistry installed_{this};  // after hive_, which is the registry in force before
};

class About : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv hive{"TOLVA_REGISTRY_DIR", dir.Str("hive")};
  RecordingDesktop desktop;
  FakeShell shell;
  frmAbout form;

  // Stores a value below HKEY_LOCAL_MACHINE, byte for byte.
  void Store(const Text& key, const Text& name, std::uint32_t type, const std::string& bytes) {
    RegKey k = 0;
    ASSERT_EQ(TheRegistry().CreateKeyEx(kLocalMachine, key, 0, 0xF003F, k), kSuccess);
    ASSERT_EQ(TheRegistry().SetValueEx(k, name, type, {bytes.begin(), bytes.end()}), kSuccess);
    TheRegistry().CloseKey(k);
  }
};

}  // namespace

TEST_F(About, ShowsItsTitleAndAddressOnLoad) {
  EXPECT_EQ(form.Caption(), u"");
  form.Show();
  EXPECT_EQ(form.Caption(), u"About Tolva");
  EXPECT_EQ(form.txteMail.GetText(), u"tolva@example.org");
  EXPECT_EQ(form.BorderStyle(), FormBorder::FixedDialog);
  EXPECT_EQ(form.ShowInTaskbar(), False);
  EXPECT_EQ((std::vector<Long>{form.Left(), form.Top(), form.Width(), form.Height()}),
            (std::vector<Long>{2340, 1935, 5730, 3555}));
  EXPECT_EQ(form.lblTolva.Caption(), u"Tolva");
  EXPECT_EQ(form.lblTolva.FontOf(), (Font{u"Tahoma", 14.25, true}));
  EXPECT_EQ(form.lblCompany.FontOf(), (Font{u"Tahoma", 14.25, true}));
  EXPECT_EQ(form.Label1.Caption(), u"Version 1.01");
  EXPECT_EQ(form.Label1.FontOf(), (Font{u"Tahoma", 12, false}));
  EXPECT_EQ(form.Label1.TextAlignment(), Alignment::Center);
  EXPECT_EQ(form.txteMail.Locked(), True);
  EXPECT_EQ(form.txteMail.Border(), False);
  EXPECT_EQ(form.txteMail.BackColor(), RGB(192, 192, 192));
  EXPECT_EQ(form.txteMail.TextAlignment(), Alignment::Center);
  EXPECT_EQ(form.lblDisclaimer.Visible(), False);
  EXPECT_EQ(form.cmdSysInfo.Visible(), False);
  EXPECT_EQ(form.cmdSysInfo.Caption(), u"&System Info...");
  EXPECT_EQ(form.cmdOK.Default(), True);
  EXPECT_EQ(form.cmdOK.Cancel(), True);
  EXPECT_EQ(form.Visible(), True);
}

TEST_F(About, OkClosesAndTheBoxOpensAgain) {
  form.Show();
  form.cmdOK.UserClick();
  EXPECT_EQ(form.Visible(), False);
  EXPECT_FALSE(form.Loaded());
  form.Show();
  EXPECT_EQ(form.Caption(), u"About Tolva");
  EXPECT_EQ(&AboutForm(), &AboutForm());
}

TEST_F(About, ThePathValueNamesTheProgram) {
  Store(kMsinfoKey, u"PATH", kRegSz, std::string("/opt/msinfo/msinfo32\0", 21));
  Store(kLocationKey, u"MSINFO", kRegSz, dir.Str("other"));
  WatchedRegistry registry;
  form.cmdSysInfo.UserClick();
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(shell.started[0].path, u"/opt/msinfo/msinfo32");
  EXPECT_TRUE(shell.started[0].arguments.empty());
  EXPECT_EQ(shell.started[0].show, 1);
  EXPECT_EQ(registry.opened,
            (std::vector<std::string>{"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"}));
  EXPECT_EQ(registry.closed, 1);
  EXPECT_TRUE(desktop.messages.empty());
}

// A test's registry is a directory of its own on Linux; on Windows it is the system's, where the
// values stored by one case stay for the next.
#ifndef _WIN32
TEST_F(About, TheLocationValueNamesTheDirectoryOfTheProgram) {
  struct Case {
    const char* what;
    std::optional<std::string> pathValue;  // below the first key, when present
  };
  const std::string longValue(1025, 'x');
  for (const Case& c : {Case{"no PATH", std::nullopt}, Case{"PATH too long", longValue},
                        Case{"exactly full", std::string(1023, 'y') + '\0'}}) {
    TempDir fresh;
    ScopedEnv freshHive("TOLVA_REGISTRY_DIR", fresh.Str("hive"));
    shell.started.clear();
    fs::create_directories(fresh.path() / "msinfo");
    std::ofstream(fresh.path() / "msinfo" / "MSINFO32.EXE") << "x";
    if (c.pathValue) Store(kMsinfoKey, u"PATH", kRegSz, *c.pathValue);
    Store(kLocationKey, u"MSINFO", kRegSz, fresh.Str("msinfo"));
    form.StartSysInfo();
    ASSERT_EQ(shell.started.size(), 1u) << c.what;
    std::string expected =
        c.what == std::string("exactly full")
            ? std::string(1023, 'y')
            : fresh.Str("msinfo") + char(platform::PathSeparator()) + "MSINFO32.EXE";
    EXPECT_EQ(ToUtf8(shell.started[0].path), expected) << c.what;
  }
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(About, EveryFailureTellsThatTheToolIsUnavailable) {
  struct Case {
    const char* what;
    std::optional<std::string> pathValue;
    std::uint32_t pathType;
    std::optional<std::string> location;  // relative to the fixture directory
    bool startFails;
  };
  fs::create_directories(dir.path() / "empty");
  fs::create_directories(dir.path() / "dironly" / "MSINFO32.EXE");
  fs::create_directories(dir.path() / "tool");
  std::ofstream(dir.path() / "tool" / "MSINFO32.EXE") << "x";
  for (const Case& c : {
           Case{"no entries", std::nullopt, kRegSz, std::nullopt, false},
           Case{"no program in the directory", std::nullopt, kRegSz, "empty", false},
           Case{"a directory of the program's name", std::nullopt, kRegSz, "dironly", false},
           Case{"directory missing", std::nullopt, kRegSz, "missing", false},
           Case{"PATH of no bytes", std::string(), kRegSz, "tool", false},
           Case{"PATH of one NUL", std::string(1, '\0'), kRegSz, std::nullopt, false},
           Case{"PATH of another type", std::string("\x01\x02", 2), 3, std::nullopt, false},
           Case{"PATH that cannot start", std::string("/no/such/program"), kRegSz, std::nullopt,
                true},
           Case{"program in the directory that cannot start", std::nullopt, kRegSz, "tool", true},
       }) {
    TempDir fresh;
    ScopedEnv freshHive("TOLVA_REGISTRY_DIR", fresh.Str("hive"));
    desktop.messages.clear();
    shell.started.clear();
    shell.fails = c.startFails;
    if (c.pathValue) Store(kMsinfoKey, u"PATH", c.pathType, *c.pathValue);
    if (c.location) Store(kLocationKey, u"MSINFO", kRegSz, dir.Str(*c.location));
    form.StartSysInfo();
    EXPECT_TRUE(shell.started.empty()) << c.what;
    ASSERT_EQ(desktop.Texts(), std::vector<std::string>{kUnavailable}) << c.what;
    EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::OK);
    EXPECT_EQ(desktop.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(desktop.messages[0].title, u"Tolva");
  }
}

#endif

TEST_F(About, KeyValuesReadAsText) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {
           Case{"string with its NUL", kRegSz, std::string("C:\\Tools\\x.exe\0", 15),
                "C:\\Tools\\x.exe"},
           Case{"string without it", kRegSz, "C:\\Tools\\x.exe", "C:\\Tools\\x.exe"},
           Case{"code page", kRegSz, "caf\xe9", "caf\xc3\xa9"},
           Case{"a NUL inside is kept", kRegSz, std::string("a\0b", 3), std::string("a\0b", 3)},
           Case{"number", kRegDword, std::string("\x78\x56\x34\x12", 4), "305419896"},
           Case{"number with a zero high byte", kRegDword, std::string("\x05\x01\x00\x00", 4),
                "261"},
           Case{"largest number", kRegDword, "\xff\xff\xff\xff", "4294967295"},
           Case{"other type leaves the text", 3, "\x01", "before"},
       }) {
    Store(kMsinfoKey, u"V", c.type, c.bytes);
    Text value = u"before";
    EXPECT_EQ(GetKeyValue(kLocalMachine, kMsinfoKey, u"V", value), True) << c.what;
    EXPECT_EQ(ToUtf8(value), c.text) << c.what;
  }
}

TEST_F(About, AValueThatCannotBeReadGivesFalseAndNoText) {
  Store(kMsinfoKey, u"Long", kRegSz, std::string(1025, 'x'));
  Store(kMsinfoKey, u"Full", kRegSz, std::string(1024, 'x'));
  WatchedRegistry registry;
  for (const auto& [key, name] : {std::pair{kMsinfoKey, u"Missing"}, std::pair{kMsinfoKey, u"Long"},
                                  std::pair{Text(u"SOFTWARE\\Nowhere"), u"PATH"}}) {
    Text value = u"before";
    EXPECT_EQ(GetKeyValue(kLocalMachine, key, name, value), False) << ToUtf8(Text(name));
    EXPECT_EQ(value, u"");
  }
  EXPECT_EQ(registry.closed, 2);  // every key that opened
  Text value;
  EXPECT_EQ(GetKeyValue(kLocalMachine, kMsinfoKey, u"Full", value), True);
  EXPECT_EQ(value, Text(1024, u'x'));
}

TEST_F(About, AValueOfNoBytesIsAnError) {
  Store(kMsinfoKey, u"Empty", kRegSz, "");
  WatchedRegistry registry;
  Text value = u"before";
  try {
    GetKeyValue(kLocalMachine, kMsinfoKey, u"Empty", value);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 5);
  }
  EXPECT_EQ(registry.closed, 1);
}
