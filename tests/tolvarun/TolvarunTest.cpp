#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/Stranger.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Results as standard output has them on Linux: each line ended by LF where the results file has
// CR LF.
std::string Lf(const std::string& crLf) {
  std::string out;
  for (size_t i = 0; i < crLf.size(); ++i)
    if (!(crLf[i] == '\r' && i + 1 < crLf.size() && crLf[i + 1] == '\n')) out += crLf[i];
  return out;
}

class Tolvarun : public ::testing::Test {
 protected:
  TempDir dir;
  // No xdg-open: opening the results file finds no program for it.
  ScopedEnv path{"PATH", dir.Str("bin")};
  // The C locale: the Windows-1252 code page, unless a test asks for another.
  ScopedEnv locale{"LC_ALL", "C"};

  // as: a program that starts tolvarun (setpriv, to run it as another user).
  Outcome Run(const std::vector<std::string>& arguments, const std::vector<std::string>& as = {}) {
    std::vector<std::string> args = as;
    args.push_back(TOLVARUN_PATH);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, dir.Str("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir.Str("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Outcome o;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = dir.Read("stdout");
    o.err = dir.Read("stderr");
    return o;
  }

  // An options file: the settings lines as given, then the list.
  std::string Options(const std::string& displayFileNames, bool toForm, bool toFile,
                      bool openResults, const std::string& target,
                      const std::vector<std::string>& files) {
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    std::string s = "Tolva version = 1.01\r\nFalse\r\n" + displayFileNames +
                    "\r\nTrue\r\nTrue\r\n\r\n 1 \r\nFalse\r\n" + b(openResults) + "\r\n" +
                    dir.Str("results.txt") + "\r\n" + b(toFile) + "\r\n" + b(toForm) + "\r\n" +
                    target + "\r\nFalse\r\n";
    for (const std::string& f : files) s += dir.Str(f) + "\r\n";
    return s;
  }
};

}  // namespace

TEST_F(Tolvarun, RunsASavedSearchToStandardOutputAndTheResultsFile) {
  dir.Write("a.txt", "one needle\r\ntwo\r\nneedle caf\xE9 needle\r\n");
  dir.Write("b.txt", "nothing here\r\n");
  dir.Write("results.txt", "earlier run\r\n");
  Text name = dir.Write("s.tlv", Options(" 2 ", true, true, false, "needle", {"a.txt", "b.txt"}));
  Outcome o = Run({ToUtf8(name)});
  const std::string results =
      dir.Str("a.txt") + "\r\n0001 one needle\r\n0003 needle caf\xE9 needle\r\n";
  EXPECT_EQ(o.out, Lf(results));
  EXPECT_EQ(dir.Read("results.txt"), results);
  EXPECT_EQ(o.err, "3 matches found\n");
  EXPECT_EQ(o.status, 0);
}

// Pipes and tools on Linux expect LF: standard output ends each line with it, whatever the line
// (Windows-1252 or UTF-8, long), while the results file keeps CR LF. A CR in a file's name stays.
TEST_F(Tolvarun, StandardOutputEndsItsLinesWithLfAndTheResultsFileWithCrLf) {
  const std::string longLine = std::string(30000, 'x') + " needle";
  dir.Write("mixed.txt", "caf\xE9 needle\r\ncaf\xC3\xA9 needle\r\n" + longLine + "\r\n");
  fs::create_directory(dir.path() / "tree");
  dir.Write("tree/cr\rname.txt", "needle\rnext needle\n");
  Text name =
      dir.Write("s.tlv", Options(" 2 ", true, true, false, "needle", {"mixed.txt", "tree"}));
  Outcome o = Run({ToUtf8(name)});
  const std::string results =
      dir.Str("mixed.txt") + "\r\n0001 caf\xE9 needle\r\n0002 caf\xC3\xA9 needle\r\n0003 " +
      longLine + "\r\n" + dir.Str("tree/cr\rname.txt") + "\r\n0001 needle\r\n0002 next needle\r\n";
  EXPECT_EQ(dir.Read("results.txt"), results);
  EXPECT_EQ(o.out, dir.Str("mixed.txt") + "\n0001 caf\xE9 needle\n0002 caf\xC3\xA9 needle\n0003 " +
                       longLine + "\n" + dir.Str("tree/cr\rname.txt") +
                       "\n0001 needle\n0002 next needle\n");
  EXPECT_EQ(o.err, "5 matches found\n");
  EXPECT_EQ(o.status, 0);
}

TEST_F(Tolvarun, TheMatchCountAndTheWindowlessResults) {
  dir.Write("a.txt", "x needle\r\n");
  Text name = dir.Write("s.tlv", Options(" 3 ", false, false, false, "needle", {"a.txt"}));
  Outcome o = Run({ToUtf8(name)});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "1 match found\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "results.txt"));
}

TEST_F(Tolvarun, ReportedErrorsGiveStatusOne) {
  dir.Write("a.txt", "needle\r\n");
  struct Case {
    std::string options;
    std::string err;
  } cases[] = {
      // A searched file is missing: reported, the others are searched.
      {Options(" 3 ", false, false, false, "needle", {"gone.txt", "a.txt"}),
       "oops: " + dir.Str("gone.txt") + ": Error 53, File not found\n1 match found\n"},
      // Opening the results file finds no program for it.
      {Options(" 3 ", false, true, true, "needle", {"a.txt"}),
       "1 match found\nTolva: No association for file extension\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Run({ToUtf8(dir.Write("s.tlv", c.options))});
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.status, 1);
  }
}

// Results that make a desktop entry of the results file are not opened: the desktop would start
// the program it names. An opener on PATH leaves a marker when it is asked to open anything.
TEST_F(Tolvarun, AResultsFileThatWouldRunAProgramIsNotOpened) {
  fs::create_directory(dir.path() / "bin");
  dir.Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" > " + dir.Str("marker") + "\n");
  fs::permissions(dir.path() / "bin/xdg-open", fs::perms::owner_all);
  dir.Write("a.txt", "[Desktop Entry]\nType=Application\nExec=touch " + dir.Str("pwned") + "\n");
  struct Case {
    const char* target;
    std::string err;
    int status;
    bool opened;
  } cases[] = {
      {"e",
       "7 matches found\noops: ShowResultsFile(): Error 70, Permission denied: " +
           dir.Str("results.txt") + " would run a program when opened\n",
       1, false},
      {"Type", "1 match found\n", 0, true},
  };
  for (const Case& c : cases) {
    fs::remove(dir.path() / "marker");
    Outcome o =
        Run({ToUtf8(dir.Write("s.tlv", Options(" 3 ", false, true, true, c.target, {"a.txt"})))});
    EXPECT_EQ(o.err, c.err) << c.target;
    EXPECT_EQ(o.status, c.status) << c.target;
    EXPECT_EQ(fs::exists(dir.path() / "marker"), c.opened) << c.target;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

// A results file the run refused is not handed to the opener afterwards: it holds nothing of the
// search, and another user's file or link would show what they chose, or what it became after
// the look at it.
TEST_F(Tolvarun, AResultsFileTheRunRefusedIsNotOpened) {
  fs::create_directory(dir.path() / "bin");
  dir.Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" > " + dir.Str("marker") + "\n");
  fs::permissions(dir.path() / "bin/xdg-open", fs::perms::owner_all);
  dir.Write("a.txt", "needle\r\n");
  dir.Write("mine.txt", "my own\r\n");
  struct Case {
    const char* what;
    std::string results;  // the results file's name
    bool stranger;        // made by another user in a shared directory
  } cases[] = {
      {"a file to search", dir.Str("a.txt"), false},
      {"another user's file", dir.Str("shared/theirs.txt"), true},
      {"another user's link to my file", dir.Str("shared/link.txt"), true},
  };
  for (const Case& c : cases) {
    fs::remove(dir.path() / "marker");
    if (c.stranger && !stranger::Possible()) {
      std::cout << "skipped " << c.what << ": " << stranger::kSkip << "\n";
      continue;
    }
    if (c.stranger) {
      ScopedEnv systemPath("PATH", "/usr/bin:/bin");  // for setpriv and the stranger's tools
      stranger::SharedDirectory(dir.path());
      ASSERT_TRUE(stranger::Run({"sh", "-c", "umask 0; : > " + dir.Str("shared/theirs.txt")}));
      ASSERT_TRUE(stranger::Run({"ln", "-sf", dir.Str("mine.txt"), dir.Str("shared/link.txt")}));
    }
    std::string options = Options(" 3 ", false, true, true, "needle", {"a.txt"});
    options.replace(options.find(dir.Str("results.txt")), dir.Str("results.txt").size(), c.results);
    Outcome o = Run({ToUtf8(dir.Write("s.tlv", options))});
    EXPECT_EQ(o.err, "oops: Error 75 ( Path/File access error) attepting to open <" + c.results +
                         "\n0 matches found\n")
        << c.what;
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "marker")) << c.what;
  }
  EXPECT_EQ(dir.Read("a.txt"), "needle\r\n");
  EXPECT_EQ(dir.Read("mine.txt"), "my own\r\n");
}

TEST_F(Tolvarun, AnOptionsFileThatDoesNotLoadRunsNoSearch) {
  dir.Write("a.txt", "needle\r\n");
  dir.Write("results.txt", "keep me\r\n");
  std::string full = Options(" 3 ", true, true, false, "needle", {"a.txt"});
  // Cut after the line that sends results to the file: the line that asks to append is missing.
  std::string cut = full.substr(0, full.find("needle\r\nFalse\r\n"));
  Outcome o = Run({ToUtf8(dir.Write("cut.tlv", cut))});
  EXPECT_EQ(o.err, "oops: LoadOptions(): Error 13, Type mismatch\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(dir.Read("results.txt"), "keep me\r\n");
  o = Run({dir.Str("missing.tlv")});
  EXPECT_EQ(o.err, "oops: LoadOptions(): Error 53, File not found\n");
  EXPECT_EQ(o.status, 1);
}

TEST_F(Tolvarun, AFifoIsRefusedAtOnceAndTheRunGoesOn) {
  dir.Write("a.txt", "needle\r\n");
  ASSERT_EQ(mkfifo(dir.Str("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.Str("fifo.tlv").c_str(), 0600), 0);
  alarm(20);  // nobody writes to the FIFOs: waiting for them would never end
  Outcome o = Run({ToUtf8(
      dir.Write("s.tlv", Options(" 3 ", false, false, false, "needle", {"fifo", "a.txt"})))});
  EXPECT_EQ(o.err,
            "oops: " + dir.Str("fifo") + ": Error 75, Path/File access error\n1 match found\n");
  o = Run({dir.Str("fifo.tlv")});
  EXPECT_EQ(o.err, "oops: LoadOptions(): Error 75, Path/File access error\n");
  EXPECT_EQ(o.status, 1);
  alarm(0);
}

TEST_F(Tolvarun, AnOptionsFileNameOfAnyBytesIsReportedWithItsNumber) {
  for (const char* leaf : {"x\xED\xA0\x80.tlv", "x\xF4\x90\x80\x80.tlv"}) {
    Outcome o = Run({dir.Str(leaf)});
    EXPECT_EQ(o.err, "oops: LoadOptions(): Error 53, File not found\n") << leaf;
    EXPECT_EQ(o.status, 1);
  }
}

TEST_F(Tolvarun, Usage) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tolvarun OPTIONS.tlv\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.tlv", "b.tlv"}, {"--what"}, {"--"}}) {
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, help.out);
    EXPECT_EQ(o.out, "");
  }
  // After "--" a name may begin with "-".
  dir.Write("-x.tlv", Options(" 3 ", false, false, false, "needle", {}));
  fs::path here = fs::current_path();
  fs::current_path(dir.path());
  Outcome o = Run({"--", "-x.tlv"});
  fs::current_path(here);
  EXPECT_EQ(o.err, "0 matches found\n");
  EXPECT_EQ(o.status, 0);
}

// The locale chooses the code page: the same options file and text file searched in a UTF-8
// locale and in the C locale, case-insensitively, for a search text that the file holds in UTF-8.
TEST_F(Tolvarun, EveryLocaleReadsEachLineAsUtf8OrWindows1252) {
  // "cafÃ© ÿ" and "café" are Windows-1252 lines, "CAFÉ" a UTF-8 one.
  dir.Write("a.txt", "caf\xC3\xA9 \xFF\r\nCAF\xC3\x89\r\ncaf\xE9\r\n");
  struct Case {
    const char* locale;
    const char* target;  // "café" in the options file: as the locale writes it
  };
  for (const Case& c : {Case{"C.UTF-8", "caf\xC3\xA9"}, Case{"C", "caf\xE9"}}) {
    Text name = dir.Write("s.tlv", Options(" 3 ", true, false, false, c.target, {"a.txt"}));
    ScopedEnv locale("LC_ALL", c.locale);
    Outcome o = Run({ToUtf8(name)});
    EXPECT_EQ(o.status, 0) << c.locale;
    EXPECT_EQ(o.out, "0002 CAF\xC3\x89\n0003 caf\xE9\n") << c.locale;
    EXPECT_EQ(o.err, "2 matches found\n") << c.locale;
  }
}

// A folder in an options file: the files below it where it stands, the hidden ones, the binary
// ones and links left out; run by a second user, a folder it may not read is reported where it
// stands and the walk goes on.
TEST_F(Tolvarun, AFolderInTheOptionsFileStandsForTheFilesBelowIt) {
  for (const char* folder : {"tree/.hidden", "tree/sub", "tree/closed"})
    fs::create_directories(dir.path() / folder);
  dir.Write("tree/.hidden/h.txt", "needle\r\n");
  dir.Write("tree/b.txt", "needle b\r\n");
  dir.Write("tree/A.txt", "needle A\r\n");
  dir.Write("tree/bin.dat", std::string("needle\0\r\n", 9));
  dir.Write("tree/closed/c.txt", "needle c\r\n");
  dir.Write("tree/sub/s.txt", "two\r\nneedle s\r\n");
  fs::create_directory_symlink(dir.path() / "tree", dir.path() / "tree/sub/loop");
  fs::permissions(dir.path() / "tree/closed", fs::perms::owner_all);
  const std::string options = Options(" 2 ", true, false, false, "needle", {"tree", "tree/A.txt"});
  const Text name = dir.Write("s.tlv", options);
  const std::string a = dir.Str("tree/A.txt") + "\r\n0001 needle A\r\n";
  const std::string rest = dir.Str("tree/b.txt") + "\r\n0001 needle b\r\n";
  const std::string closed = dir.Str("tree/closed/c.txt") + "\r\n0001 needle c\r\n";
  const std::string sub = dir.Str("tree/sub/s.txt") + "\r\n0002 needle s\r\n";
  Outcome o = Run({ToUtf8(name)});
  EXPECT_EQ(o.out, Lf(a + rest + closed + sub + a));
  EXPECT_EQ(o.err, "5 matches found\n");
  EXPECT_EQ(o.status, 0);

  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  o = Run({ToUtf8(name)},
          {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  EXPECT_EQ(o.out, Lf(a + rest + sub + a));
  EXPECT_EQ(o.err, "oops: " + dir.Str("tree/closed") +
                       ": Error 75, Path/File access error\n4 matches found\n");
  EXPECT_EQ(o.status, 1);
}
