#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Text.h"
#include "platform/DesktopEnvironment.h"
#include "platform/Paths.h"
#include "shell/basDesktopAssociation.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(DesktopExec, TheProgramIsQuotedWhereItMustBeAndEscapedTwice) {
  struct Case {
    Text program;
    std::string exec;
  };
  const Case cases[] = {
      {u"/usr/lib/tolva/tolva", "/usr/lib/tolva/tolva"},
      {u"/opt/100%/t\u00f6lva", "/opt/100%%/t\xC3\xB6lva"},
      {u"/opt/my apps/t\u00f6lva", "\"/opt/my apps/t\xC3\xB6lva\""},
      // The quoting escapes " ` $ and \ with a backslash and % as %%; the entry file's string
      // escapes then double every backslash and write line ends as \n.
      {u"/a\"b`c$d\\e%f", R"("/a\\"b\\`c\\$d\\\\e%%f")"},
      {u"/x\ny\tz;#'~", R"("/x\ny\tz;#'~")"},
      {u"/a(b)", "\"/a(b)\""},
      {u"/a*?|&<>", R"("/a*?|&<>")"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.program), c.exec) << c.exec;
}

TEST(MimeAppsList, OnlyTheTypesDefaultChanges) {
  const std::string line = "application/x-tolva-options=tolva.desktop;\n";
  struct Case {
    std::string before, after;
  };
  const Case cases[] = {
      {"", "[Default Applications]\n" + line},
      {"[Added Associations]\ntext/plain=a.desktop;",
       "[Added Associations]\ntext/plain=a.desktop;\n\n"
       "[Default Applications]\n" +
           line},
      {"# mine\n[Default Applications]\ntext/plain=a.desktop;\n\n[Removed Associations]\nx/y=b;\n",
       "# mine\n[Default Applications]\ntext/plain=a.desktop;\n" + line +
           "\n[Removed Associations]\nx/y=b;\n"},
      {"[Default Applications]\r\napplication/x-tolva-options = old.desktop;\r\nz/z=c;\r\n",
       "[Default Applications]\r\napplication/x-tolva-options=tolva.desktop;\r\nz/z=c;\r\n"},
      // Added lines end as the file's lines do; a replaced one keeps its own end.
      {"[Default Applications]\r\ntext/plain=a.desktop;\r\n\r\n[Other]\r\n",
       "[Default Applications]\r\ntext/plain=a.desktop;\r\n"
       "application/x-tolva-options=tolva.desktop;\r\n\r\n[Other]\r\n"},
      {"[Added Associations]\r\ntext/plain=a.desktop;",
       "[Added Associations]\r\ntext/plain=a.desktop;\r\n\r\n"
       "[Default Applications]\r\napplication/x-tolva-options=tolva.desktop;\r\n"},
      {"[Default Applications]\r\napplication/x-tolva-options=old;\n",
       "[Default Applications]\r\napplication/x-tolva-options=tolva.desktop;\n"},
      {"[Default Applications]\napplication/x-tolva-options-more=m;",
       "[Default Applications]\napplication/x-tolva-options-more=m;\n" + line},
      {"[Other]\napplication/x-tolva-options=keep;\n[Default Applications]\n",
       "[Other]\napplication/x-tolva-options=keep;\n[Default Applications]\n" + line},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithDefaultApplication(c.before, "application/x-tolva-options", "tolva.desktop"),
              c.after)
        << c.before;
}

namespace {

// A desktop whose directories are a test's and whose tools answer as told.
class FakeDesktopEnvironment : public platform::DesktopEnvironment {
 public:
  FakeDesktopEnvironment(Text data, Text config, bool present = true)
      : data_(std::move(data)), config_(std::move(config)), present_(present) {
    old_ = platform::SetDesktopEnvironment(this);
  }
  ~FakeDesktopEnvironment() override { platform::SetDesktopEnvironment(old_); }
  bool Directories(Text& data, Text& config) override {
    data = data_;
    config = config_;
    return present_;
  }
  int RunTool(const Text& name, const std::vector<Text>& arguments) override {
    std::string call = ToUtf8(name);
    for (const Text& a : arguments) call += " " + ToUtf8(a);
    calls.push_back(call);
    return toolStatus;
  }
  std::vector<std::string> calls;
  int toolStatus = 0;

 private:
  Text data_, config_;
  bool present_;
  platform::DesktopEnvironment* old_;
};

}  // namespace

TEST(DesktopAssociation, WithoutADesktopNothingIsWritten) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"), false);
  EXPECT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(desktop.calls.empty());
}

TEST(DesktopAssociation, BytesThatAreNoUtf8CannotBeNamedInAnEntry) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
  EXPECT_FALSE(CreateDesktopAssociation(u"tl\xDCFF", u"tolva.exe"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(desktop.calls.empty());
}

TEST(DesktopAssociation, AFailingToolMakesItFalseAMissingOneDoesNot) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
  desktop.toolStatus = platform::kToolMissing;
  EXPECT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  desktop.toolStatus = 1;
  EXPECT_FALSE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  EXPECT_EQ(desktop.calls.size(), 4u);
}

#ifdef _WIN32
TEST(DesktopAssociation, WindowsHasNoSuchDesktop) {
  Text data, config;
  EXPECT_FALSE(platform::TheDesktopEnvironment().Directories(data, config));
  EXPECT_EQ(platform::TheDesktopEnvironment().RunTool(u"update-mime-database", {}),
            platform::kToolMissing);
}
#else
TEST(DesktopAssociation, WritesTheTypeTheEntryAndTheDefaultThenRebuilds) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
  fs::create_directories(dir.path() / "config");
  dir.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop;\n");
  ASSERT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  // The package's type and entry, the entry starting this program by its path.
  const fs::path packaging = fs::path(TOLVA_SOURCE_DIR) / "packaging" / "linux";
  EXPECT_EQ(dir.Read("data/mime/packages/tolva.xml"), TempDir::ReadFile(packaging / "tolva.xml"));
  const Text program = platform::ExecutableDirectory() + platform::PathSeparator() + u"tolva";
  EXPECT_EQ(ProgramPath(u"tolva.exe"), program);
  std::string entry = TempDir::ReadFile(packaging / "tolva.desktop");
  entry.replace(entry.find("Exec=tolva"), 10, "Exec=" + DesktopExecArgument(program));
  EXPECT_EQ(dir.Read("data/applications/tolva.desktop"), entry);
  EXPECT_EQ(dir.Read("config/mimeapps.list"),
            "[Default Applications]\ntext/plain=gedit.desktop;\n"
            "application/x-tolva-options=tolva.desktop;\n");
  EXPECT_EQ(desktop.calls,
            (std::vector<std::string>{"update-mime-database " + dir.Str("data/mime"),
                                      "update-desktop-database " + dir.Str("data/applications")}));
  // Again: the same files, no temporary left behind.
  ASSERT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  EXPECT_EQ(dir.Read("config/mimeapps.list"),
            "[Default Applications]\ntext/plain=gedit.desktop;\n"
            "application/x-tolva-options=tolva.desktop;\n");
  int files = 0;
  for (auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 3);
}

// The replaced list keeps its permissions and its CR LF line ends.
TEST(DesktopAssociation, AReplacedListKeepsItsModeAndLineEnds) {
  const fs::perms cases[] = {
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
      fs::perms::owner_read | fs::perms::owner_write,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read};
  for (fs::perms mode : cases) {
    TempDir dir;
    FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
    fs::create_directories(dir.path() / "config");
    dir.Write("config/mimeapps.list", "[Default Applications]\r\ntext/plain=gedit.desktop;\r\n");
    fs::permissions(dir.path() / "config/mimeapps.list", mode);
    EXPECT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
    EXPECT_EQ(fs::status(dir.path() / "config/mimeapps.list").permissions(), mode)
        << static_cast<int>(mode);
    EXPECT_EQ(dir.Read("config/mimeapps.list"),
              "[Default Applications]\r\ntext/plain=gedit.desktop;\r\n"
              "application/x-tolva-options=tolva.desktop;\r\n");
  }
}

// A program whose path some opener would not take as it stands is named by a plain link, made
// again at every registration; the path itself is never read as anything but a name.
TEST(DesktopAssociation, ExecNamesAPlainPathOrAPlainLinkToTheProgram) {
  struct Case {
    std::string program;
    bool linked;
  };
  const Case cases[] = {
      {"/usr/lib/tolva/tolva", false}, {"/opt/t\xC3\xB6lva-1.01/bin_x/t+v,a@b:c", false},
      {"/opt/my apps/tolva", true},    {"/opt/100%/tolva", true},
      {"/opt/a\"b/tolva", true},       {"/opt/$HOME/tolva", true},
      {"/opt/`id`/tolva", true},       {"/opt/it's/tolva", true},
      {"/opt/x;y/tolva", true},        {"relative/tolva", true},
  };
  TempDir dir;
  const std::string link = dir.Str("data") + "/tolva/tolva";
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(DesktopExecProgram(FromUtf8(c.program), dir.Name("data"), ok),
              c.linked ? link : c.program)
        << c.program;
    EXPECT_TRUE(ok);
    if (c.linked) {
      EXPECT_EQ(fs::read_symlink(link).string(), c.program);
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "data/tolva"), {}), 1)
      << "no temporary link is left";

  // Where the data directory itself needs quoting, the link is named quoted.
  fs::create_directories(dir.path() / "my data");
  bool ok = false;
  EXPECT_EQ(DesktopExecProgram(u"/opt/100%/tolva", dir.Name("my data"), ok),
            "\"" + dir.Str("my data") + "/tolva/tolva\"");
  EXPECT_TRUE(ok);
  // A file in the link's place is replaced; a directory there cannot be, and the program is
  // named itself.
  dir.Write("data/tolva/tolva", "planted");
  EXPECT_EQ(DesktopExecProgram(u"/opt/my apps/tolva", dir.Name("data"), ok), link);
  EXPECT_EQ(fs::read_symlink(link).string(), "/opt/my apps/tolva");
  fs::remove(link);
  fs::create_directories(link);
  EXPECT_EQ(DesktopExecProgram(u"/opt/my apps/tolva", dir.Name("data"), ok),
            "\"/opt/my apps/tolva\"");
  EXPECT_FALSE(ok);
}

TEST(DesktopAssociation, AnUnreadableListIsLeftAsItWas) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
  fs::create_directories(dir.path() / "config/mimeapps.list");  // a directory, not a file
  EXPECT_FALSE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "config/mimeapps.list"));
  // The rest is still done.
  EXPECT_TRUE(fs::exists(dir.path() / "data/applications/tolva.desktop"));
  EXPECT_EQ(desktop.calls.size(), 2u);
}

TEST(DesktopAssociation, ALinkedListIsUpdatedWhereItLives) {
  TempDir dir;
  FakeDesktopEnvironment desktop(dir.Name("data"), dir.Name("config"));
  fs::create_directories(dir.path() / "config");
  fs::create_directories(dir.path() / "dotfiles");
  dir.Write("dotfiles/mimeapps.list", "[Default Applications]\n");
  fs::create_symlink("../dotfiles/mimeapps.list", dir.path() / "config/mimeapps.list");
  EXPECT_TRUE(CreateDesktopAssociation(u"tlv", u"tolva.exe"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "config/mimeapps.list"));
  EXPECT_EQ(dir.Read("dotfiles/mimeapps.list"),
            "[Default Applications]\napplication/x-tolva-options=tolva.desktop;\n");
}

TEST(DesktopAssociation, TheSystemsDirectoriesComeFromXdgOrHome) {
  struct Case {
    const char *data, *config, *home;
    bool present;
    std::string expected;
  };
  const Case cases[] = {
      {"/d", "/c", "/h", true, "/d|/c"},
      {nullptr, nullptr, "/h", true, "/h/.local/share|/h/.config"},
      {"relative", "", "/h", true, "/h/.local/share|/h/.config"},
      {nullptr, "/c", nullptr, false, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.data), config("XDG_CONFIG_HOME", c.config),
        home("HOME", c.home);
    Text d, k;
    bool present = platform::TheDesktopEnvironment().Directories(d, k);
    EXPECT_EQ(present, c.present) << c.expected;
    if (present) {
      EXPECT_EQ(ToUtf8(d) + "|" + ToUtf8(k), c.expected);
    }
  }
}

TEST(DesktopAssociation, TheSystemRunsToolsAndWaitsForThem) {
  TempDir dir;
  dir.Write("tool-ok", "#!/bin/sh\n[ \"$1\" = 'a b' ] && [ \"$2\" = '$x' ] && : >\"$3\"\n");
  dir.Write("tool-fails", "#!/bin/sh\nexit 3\n");
  fs::permissions(dir.path() / "tool-ok", fs::perms::owner_all);
  fs::permissions(dir.path() / "tool-fails", fs::perms::owner_all);
  ScopedEnv path("PATH", dir.path().string());
  platform::DesktopEnvironment& system = platform::TheDesktopEnvironment();
  EXPECT_EQ(system.RunTool(u"tool-ok", {u"a b", u"$x", dir.Name("done")}), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "done"));
  EXPECT_EQ(system.RunTool(u"tool-fails", {}), 3);
  EXPECT_EQ(system.RunTool(u"no-such-tool", {}), platform::kToolMissing);
}
#endif
