#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "shell/basResultsFile.h"
#include "tests/win32/Win32Support.h"

namespace {

Text Probe() { return platform::ExecutableDirectory() + u"\\tolva_args_probe.exe"; }

// Starts the probe with the arguments and gives back how they arrived: the argument text and
// then each argument the runtime split off.
std::string Arrived(const TempDir& dir, const std::vector<Text>& arguments) {
  std::vector<Text> all{FromCodePage(dir.Str("args.txt"))};
  all.insert(all.end(), arguments.begin(), arguments.end());
  Long pid = platform::TheShell().StartProgram(Probe(), all, platform::kShowNormal);
  EXPECT_GT(pid, 0);
  // The probe runs on its own, so its file is read only after it has ended.
  WaitForProcess(static_cast<DWORD>(pid));
  return dir.Read("args.txt");
}

}  // namespace

TEST(Shell, OpeningAMissingDocumentGivesFileNotFound) {
  TempDir dir;
  EXPECT_EQ(ShellOpen(dir.Name("missing.txt")), 2);
  platform::Shell& shell = platform::TheShell();
  EXPECT_EQ(shell.Execute(shell.DesktopWindow(), u"Open", dir.Name("missing.tlv"), u"", u"C:\\",
                          platform::kShowNormal),
            2);
  EXPECT_NE(shell.DesktopWindow(), 0u);
}

// A name holding a NUL names another file to the system, which ends every name there: an options
// file's "run.bat<NUL>.txt" would open the batch file beside it. The shell opens nothing of it,
// while the batch file's own name runs it (so the marker shows what a run leaves).
TEST(Shell, ANameHoldingANulOpensNothing) {
  TempDir dir;
  dir.Write("run.bat", "@echo ran> \"" + dir.Str("ran.txt") + "\"\r\n");
  platform::Shell& shell = platform::TheShell();
  auto open = [&](const Text& name) {
    return shell.Execute(shell.DesktopWindow(), u"Open", name, u"", u"C:\\", platform::kShowNormal);
  };
  auto ranWithin = [&](int tenths) {
    for (int i = 0; i < tenths; ++i, Sleep(100))
      if (std::filesystem::exists(dir.path() / "ran.txt")) return true;
    return false;
  };
  for (const Text& name :
       {dir.Name("run.bat") + Text(1, u'\0') + u".txt", dir.Name("run.bat") + Text(1, u'\0'),
        dir.Name("run.bat") + Text(1, u'\0') + dir.Name("other.txt")}) {
    EXPECT_EQ(open(name), 2) << ToUtf8(name);
    EXPECT_FALSE(ranWithin(30)) << ToUtf8(name);
  }
  EXPECT_GT(open(dir.Name("run.bat")), 32);
  EXPECT_TRUE(ranWithin(100));
}

// A name the code page cannot hold (a results file the user named "Ω-Liste.bat") is opened as
// itself, not as the "?" the code page has in its place.
TEST(Shell, ADocumentNamedOutsideTheCodePageOpens) {
  TempDir dir;
  const Text name =
      dir.Name("run.bat").substr(0, dir.Name("run.bat").size() - 7) + u"\u03a9-run.bat";
  std::ofstream(std::filesystem::path(std::u16string(name)))
      << "@echo ran> \"" << dir.Str("ran.txt") << "\"\r\n";
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(std::u16string(name))));
  platform::Shell& shell = platform::TheShell();
  EXPECT_GT(
      shell.Execute(shell.DesktopWindow(), u"Open", name, u"", u"C:\\", platform::kShowNormal), 32);
  bool ran = false;
  for (int i = 0; i < 100 && !ran; ++i, Sleep(100))
    ran = std::filesystem::exists(dir.path() / "ran.txt");
  EXPECT_TRUE(ran);
}

TEST(Shell, StartedProgramsGetTheirArgumentsUnchanged) {
  TempDir dir;
  std::string probeFile = dir.Str("args.txt");
  struct Case {
    std::vector<Text> args;
    std::string argumentText;  // after the probe's own first argument
    std::string split;
  };
  for (const Case& c : {
           Case{{u"-f", u"a.tlv"}, "-f a.tlv", "-f\na.tlv\n"},
           Case{{u"two words", u""}, "\"two words\" \"\"", "two words\n\n"},
           Case{{u"say \"hi\"", u"back\\slash\\"},
                "\"say \\\"hi\\\"\" back\\slash\\",
                "say \"hi\"\nback\\slash\\\n"},
           Case{{u"end \\", u"\\\\\"q"}, "\"end \\\\\" \"\\\\\\\\\\\"q\"", "end \\\n\\\\\"q\n"},
       }) {
    std::string got = Arrived(dir, c.args);
    std::string first = "\"" + probeFile + "\"";
    // The output file's path is an argument too and follows the same quoting.
    if (probeFile.find(' ') == std::string::npos) first = probeFile;
    EXPECT_EQ(got, first + " " + c.argumentText + "\n" + c.split) << c.argumentText;
  }
}

TEST(Shell, AProgramThatCannotStartIsFileNotFound) {
  TempDir dir;
  for (const Text& path : {dir.Name("none.exe"), Text(), Text(u"no-such-program-here")}) {
    try {
      platform::TheShell().StartProgram(path, {}, platform::kShowNormal);
      ADD_FAILURE() << ToUtf8(path);
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), Err::FileNotFound);
    }
  }
}

TEST(Shell, ABareNameIsLookedForWhereTheSystemKeepsItsPrograms) {
  Long pid = platform::TheShell().StartProgram(u"cmd", {u"/c", u"exit"}, platform::kShowNormal);
  EXPECT_GT(pid, 0);
  WaitForProcess(static_cast<DWORD>(pid));
}
