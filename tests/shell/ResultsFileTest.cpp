#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "common/TextSink.h"
#include "engine/SearchRun.h"
#include "engine/basTolva.h"
#include "platform/Shell.h"
#include "shell/basResultsFile.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Where the system takes the temporary directory from.
#ifdef _WIN32
constexpr const char* kTempVariable = "TMP";
constexpr const char* kShellDirectory = "C:\\";
#else
constexpr const char* kTempVariable = "TMPDIR";
constexpr const char* kShellDirectory = "/";
#endif

class ResultsFileName : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv tmp{kTempVariable, dir.path().string()};

  void Touch(int from, int to) {
    for (int i = from; i <= to; ++i) std::ofstream(dir.path() / Name(i));
  }
  static std::string Name(int i) { return "Tolva" + ToUtf8(Format0000(i)) + ".txt"; }
  Text Expected(int i) { return dir.Name(Name(i)); }
};

// A shell that records its calls and answers with a given code.
class RecordingShell : public platform::Shell {
 public:
  platform::ScopedShell installed{this};
  Long Execute(platform::WindowHandle owner, const Text& verb, const Text& file,
               const Text& parameters, const Text& directory, Long show) override {
    calls.push_back(std::to_string(owner) + "|" + ToUtf8(verb) + "|" + ToUtf8(file) + "|" +
                    ToUtf8(parameters) + "|" + ToUtf8(directory) + "|" + std::to_string(show));
    return answer;
  }
  platform::WindowHandle DesktopWindow() override { return 77; }
  Long StartProgram(const Text&, const std::vector<Text>&, Long) override { return 0; }
  std::vector<std::string> calls;
  Long answer = 42;
};

}  // namespace

#ifndef _WIN32
TEST(TempDirectory, EndsInOneSeparator) {
  struct Case {
    const char* tmpdir;
    Text expected;
  };
  for (const Case& c : {Case{"/var/tmp", u"/var/tmp/"}, Case{"/var/tmp/", u"/var/tmp/"},
                        Case{"", u"/tmp/"}, Case{"rel", u"rel/"}}) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    EXPECT_EQ(GetTempDirectory(), c.expected);
  }
}
#endif

TEST_F(ResultsFileName, TheLowestFreeCounterWins) {
  EXPECT_EQ(GenerateOutputFileName(), Expected(1));
  EXPECT_EQ(GenerateOutputFileName(), Expected(1)) << "nothing is reserved";
  Touch(2, 2);
  EXPECT_EQ(GenerateOutputFileName(), Expected(1));
  Touch(1, 3);
  EXPECT_EQ(GenerateOutputFileName(), Expected(4));
}

#ifndef _WIN32  // links; tests/win32 sees the attributes of Windows
TEST_F(ResultsFileName, OnlyOrdinaryFilesTakeAName) {
  fs::create_directory(dir.path() / Name(1));
  EXPECT_EQ(GenerateOutputFileName(), Expected(1));
  fs::remove(dir.path() / Name(1));
  // Read-only files and links are ordinary; a link to a directory is no directory.
  Touch(1, 1);
  fs::permissions(dir.path() / Name(1), fs::perms::owner_read);
  fs::create_directory(dir.path() / "d");
  fs::create_directory_symlink(dir.path() / "d", dir.path() / Name(2));
  fs::create_symlink(dir.path() / "nowhere", dir.path() / Name(3));
  EXPECT_EQ(GenerateOutputFileName(), Expected(4));
}
#endif

#ifndef _WIN32  // tens of thousands of files take minutes there; the counting is the same
// Thousands of files: under Wine a listing of one name reads the whole directory, which makes
// these take minutes there; the counting is the same code on every system.
#ifndef _WIN32
TEST_F(ResultsFileName, TheCounterGrowsToFiveDigits) {
  Touch(1, 9999);
  EXPECT_EQ(GenerateOutputFileName(), dir.Name("Tolva10000.txt"));
}

TEST_F(ResultsFileName, EveryNameTakenIsAnError) {
  Touch(1, 32767);
  try {
    GenerateOutputFileName();
    FAIL() << "a name was returned";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), Err::FileAlreadyExists);
    EXPECT_EQ(e.Description(), u"Every results file name from " + Expected(1) + u" to " +
                                   Expected(32767) + u" is taken");
  }
  fs::remove(dir.path() / Name(32767));
  EXPECT_EQ(GenerateOutputFileName(), Expected(32767));
}
#endif
#endif

TEST(ShowResultsFile, OpensTheResultsFileOnlyWhenAsked) {
  RecordingDesktop desktop;
  RecordingShell shell;
  clsBehavior b;
  b.OutputFile(u"/no/such/file.txt");
  b.OutputToFile(False);
  ShowResultsFile(b);
  EXPECT_TRUE(shell.calls.empty());
  b.OpenResultsFile(True);
  ShowResultsFile(b);
  EXPECT_EQ(shell.calls, std::vector<std::string>{"77|Open|/no/such/file.txt||" +
                                                  std::string(kShellDirectory) + "|1"});
  EXPECT_TRUE(desktop.messages.empty());
}

TEST(ShowResultsFile, AShellFailureBecomesItsMessage) {
  struct Case {
    Long code;
    std::string message;
  } cases[] = {{2, "File not found"},
               {3, "Path not found"},
               {5, "Access denied"},
               {8, "Out of memory"},
               {11, "Invalid EXE file or error in EXE image"},
               {26, "A sharing violation occurred"},
               {27, "Incomplete or invalid file association"},
               {28, "DDE Time out"},
               {29, "DDE transaction failed"},
               {30, "DDE busy"},
               {31, "No association for file extension"},
               {32, "DLL not found"},
               {0, "Unknown error"},
               {1, "Unknown error"},
               {4, "Unknown error"},
               {25, "Unknown error"},
               {-5, "Unknown error"},
               {33, ""},
               {42, ""}};
  RecordingShell shell;
  clsBehavior b;
  b.OpenResultsFile(True);
  b.OutputFile(u"r.txt");
  for (const Case& c : cases) {
    RecordingDesktop desktop;
    shell.answer = c.code;
    ShowResultsFile(b);
    if (c.message.empty()) {
      EXPECT_TRUE(desktop.messages.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(desktop.messages.size(), 1u) << c.code;
    EXPECT_EQ(ToUtf8(desktop.messages[0].prompt), c.message);
    EXPECT_EQ(desktop.messages[0].title, u"Tolva");
    EXPECT_EQ(desktop.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::OK);
  }
}

// Open After Searching opens documents, never programs: a results file that the shell would run
// is not handed to it, and the message names it.
TEST(ShowResultsFile, AFileThatWouldRunAProgramIsNotOpened) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string leaf;  // the results file's name in the directory
    bool runs;
  };
#ifdef _WIN32
  ScopedEnv pathext("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.JS;.TOLVARUN");
  dir.Write("evil.bat", "echo\r\n");
  const Case cases[] = {
      {"a batch file", "evil.bat", true},
      {"in capitals", "EVIL.CMD", true},
      {"a type of PATHEXT", "job.tolvarun", true},
      {"a trailing dot and blank", "evil.bat. ", true},
      {"a stream's name", "evil.bat::$DATA", true},
      {"a shortcut", "x.lnk", true},
      {"an internet shortcut", "x.URL", true},
      {"a PowerShell script", "x.ps1", true},
      {"an installer", "x.msi", true},
      {"registry entries", "x.reg", true},
      {"a name the shell completes to a program", "evil", true},
      {"a text file", "results.txt", false},
      {"a name without a type that no program completes", "plain", false},
  };
#else
  dir.Write("script.txt", "echo hello\n");
  fs::permissions(dir.path() / "script.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_exec);
  dir.Write("app.desktop", "");
  dir.Write("APP.DESKTOP", "");
  dir.Write("entry.txt", "# a comment\n[Desktop Entry]\nExec=touch /tmp/x\n");
  dir.Write("action.txt", "[Desktop Action x]\n");
  dir.Write("results.txt", "a result line that goes on past its first 32 bytes: [Desktop Entry]\n");
  fs::create_symlink(dir.path() / "app.desktop", dir.path() / "link.txt");
  for (const char* leaf : {"x.exe", "x.MSI", "x.lnk", "x.jar", "x.jnlp"}) dir.Write(leaf, "");
  fs::create_symlink(dir.path() / "x.jnlp", dir.path() / "jnlp-link.txt");
  const Case cases[] = {
      {"a program for Wine", "x.exe", true},
      {"an installer for Wine, in capitals", "x.MSI", true},
      {"a shortcut for Wine", "x.lnk", true},
      {"a Java archive", "x.jar", true},
      {"a Java Web Start file", "x.jnlp", true},
      {"a link to a Java Web Start file", "jnlp-link.txt", true},
      {"an execute bit for others", "script.txt", true},
      {"a desktop entry by name", "app.desktop", true},
      {"a desktop entry by name, in capitals", "APP.DESKTOP", true},
      {"a desktop entry by its first bytes", "entry.txt", true},
      {"a desktop action by its first bytes", "action.txt", true},
      {"a link to a desktop entry", "link.txt", true},
      {"a text file", "results.txt", false},
      {"no file at all", "missing.txt", false},
  };
#endif
  RecordingShell shell;
  clsBehavior b;
  b.OpenResultsFile(True);
  for (const Case& c : cases) {
    RecordingDesktop desktop;
    shell.calls.clear();
    b.OutputFile(dir.Name(c.leaf));
    ShowResultsFile(b);
    if (!c.runs) {
      EXPECT_EQ(shell.calls.size(), 1u) << c.what;
      EXPECT_TRUE(desktop.messages.empty()) << c.what;
      continue;
    }
    EXPECT_TRUE(shell.calls.empty()) << c.what;
    EXPECT_EQ(
        desktop.Texts(),
        std::vector<std::string>{"ShowResultsFile(): Error 70, Permission denied: " +
                                 ToUtf8(dir.Name(c.leaf)) + " would run a program when opened"})
        << c.what;
  }
}

// Open After Searching asks the run's own verdict: a results file the run refused by a rule (a
// searched file it would have destroyed, a device) is not opened; one it merely could not open
// (the user's own read-only file, no name at all) is handed to the shell, which tells what it
// finds, and one it wrote is opened.
TEST(ShowResultsFile, OpensWhatTheRunDidNotRefuse) {
  TempDir dir;
  const Text searched = dir.Write("a.txt", "cat\r\n");
  dir.Write("readonly.txt", "mine\r\n");
  fs::permissions(dir.path() / "readonly.txt", fs::perms::owner_read);
  struct Case {
    const char* what;
    Text results;
    bool append;
    bool opened;
    std::vector<std::string> messages;
  };
  const std::string refused = "Error 75 ( Path/File access error) attepting to open <";
  const std::vector<Case> cases = {
      {"written", dir.Name("out.txt"), false, true, {}},
      {"a searched file, overwritten", searched, false, false, {refused + dir.Str("a.txt")}},
#ifndef _WIN32
      {"a device", u"/dev/zero", true, false, {refused + "/dev/zero"}},
#endif
      {"the user's own read-only file",
       dir.Name("readonly.txt"),
       true,
       true,
       {refused + dir.Str("readonly.txt")}},
      {"no name", u"", true, true, {refused}},
  };
  RecordingShell shell;
  for (const Case& c : cases) {
    RecordingDesktop desktop;
    shell.calls.clear();
    clsBehavior b;
    b.FileAdd(searched);
    b.Target(u"cat");
    b.DisplayLineOfText(True);
    b.OutputToFile(True);
    b.OutputFile(c.results);
    b.AppendToOutputFile(c.append ? True : False);
    b.OpenResultsFile(True);
    StringSink box;
    SearchRun run(b, &box);
    Tolva(run);
    ShowResultsFile(b, run.Results());
    EXPECT_EQ(desktop.Texts(), c.messages) << c.what;
    const std::vector<std::string> calls = {"77|Open|" + ToUtf8(c.results) + "||" +
                                            kShellDirectory + "|1"};
    EXPECT_EQ(shell.calls, c.opened ? calls : std::vector<std::string>{}) << c.what;
  }
  EXPECT_EQ(dir.Read("a.txt"), "cat\r\n");
  EXPECT_EQ(dir.Read("out.txt"), "cat\r\n");
}

#ifndef _WIN32
// On FAT, where every file shows an execute bit, what runs is told by what a file holds: a text
// file is appended to and a new results file is opened after the search; a script or a program
// still counts as one that runs. A real FAT image, through fusefat.
TEST(ShowResultsFile, OnFatAFileRunsByWhatItHolds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a FAT image";
  TempDir dir;
  const std::string image = dir.Str("fat.img"), mounted = dir.Str("fat");
  fs::create_directories(mounted);
  if (std::system(("truncate -s 4M " + image + " && mkfs.vfat " + image +
                   " >/dev/null 2>&1 && fusefat -o rw+ " + image + " " + mounted +
                   " >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "cannot make and mount a FAT image here (dosfstools, fusefat)";
  const std::string fat = mounted + "/";
  std::ofstream(fat + "old.txt") << "old lines\r\n";
  std::ofstream(fat + "run.txt") << "#!/bin/sh\necho hello\n";
  std::ofstream(fat + "prog") << "\x7f"
                              << "ELF and the rest of a program";
  std::ofstream(fat + "entry.txt") << "[Desktop Entry]\nExec=touch /tmp/x\n";
  struct Case {
    const char* leaf;
    bool runs;
  } cases[] = {{"old.txt", false}, {"run.txt", true}, {"prog", true}, {"entry.txt", true}};
  for (const Case& c : cases) {
    EXPECT_NE(fs::status(fat + c.leaf).permissions() & fs::perms::owner_exec, fs::perms::none)
        << c.leaf << ": FAT shows an execute bit";
    EXPECT_EQ(platform::RunsWhenOpened(FromUtf8(fat + c.leaf)), c.runs) << c.leaf;
    EXPECT_FALSE(platform::ReadAsCommands(FromUtf8(fat + c.leaf))) << c.leaf;
  }
  RecordingShell shell;
  RecordingDesktop desktop;
  clsBehavior b;
  b.FileAdd(dir.Write("a.txt", "cat\r\n"));
  b.Target(u"cat");
  b.DisplayLineOfText(True);
  b.OutputToFile(True);
  b.OutputFile(FromUtf8(fat + "results.txt"));
  b.OpenResultsFile(True);
  StringSink box;
  SearchRun run(b, &box);
  EXPECT_EQ(Tolva(run), 1);
  ShowResultsFile(b, run.Results());
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(shell.calls, std::vector<std::string>{"77|Open|" + fat + "results.txt||/|1"});
  EXPECT_EQ(dir.Read("fat/results.txt"), "cat\r\n");
  EXPECT_EQ(std::system(("fusermount3 -u " + mounted).c_str()), 0);
}
#endif
