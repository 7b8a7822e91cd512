/*
 * Runs document opening and program starting against small shell scripts in place of real
 * programs. The fixture narrows PATH to its own bin directory, so the only xdg-open to be found is
 * the one a test writes there. That script records its working directory and arguments in the file
 * "called", which shows both how it was started and whether it was started at all. PATH belongs to
 * the whole process, so TearDown has to put it back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Shell.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// PATH holds only a directory of the test's own, with a stand-in xdg-open when asked for.
class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // A std::string cannot be made from a null pointer, so a PATH that was not set is kept as an
    // empty one.
    oldPath_ = path ? path : "";
    fs::create_directory(dir.path() / "bin");
    setenv("PATH", dir.Str("bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // An xdg-open that writes its working directory and arguments, one per line, and ends with
  // the given code.
  void FakeOpener(int exitCode, const std::string& extra = "") {
    // The first write uses > and the later ones >>, so each run starts a new record. With no
    // system directories in PATH, a command that sh lacks needs its full path, as /bin/sleep has
    // below.
    std::string script = "#!/bin/sh\npwd > '" + dir.Str("called") + "'\nfor a in \"$@\"; do " +
                         "printf '%s\\n' \"$a\" >> '" + dir.Str("called") + "'; done\n" + extra +
                         "exit " + std::to_string(exitCode) + "\n";
    std::ofstream(dir.path() / "bin" / "xdg-open") << script;
    fs::permissions(dir.path() / "bin" / "xdg-open", fs::perms::owner_all);
  }
  Long Open(const Text& file) {
    return TheShell().Execute(TheShell().DesktopWindow(), u"Open", file, u"", u"/", kShowNormal);
  }

  TempDir dir;

 private:
  std::string oldPath_;
};

}  // namespace

TEST_F(ShellOpen, AnOpenerGetsTheFileAsOneArgumentAndItsCodeIsMapped) {
  Text doc = dir.Write("a b;$(touch x)'\".txt", "text");
  struct Case {
    int exitCode;
    Long expected;
  };
  for (const Case& c :
       {Case{0, 42}, Case{2, 2}, Case{3, 31}, Case{4, 31}, Case{1, 0}, Case{9, 0}}) {
    // Without this, an opener that did not start could pass on the record of the case before.
    fs::remove(dir.path() / "called");
    FakeOpener(c.exitCode);
    EXPECT_EQ(Open(doc), c.expected) << c.exitCode;
    // The first line is the working directory, "/". The whole name must follow on one line; a name
    // split at its space would give two.
    EXPECT_EQ(dir.Read("called"), "/\n" + dir.Str("a b;$(touch x)'\".txt") + "\n");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x")) << "no shell saw the name";
}

TEST_F(ShellOpen, ProblemsWithTheDocumentComeBeforeTheOpener) {
  // This opener would give 42, so the other numbers below come from checks made before it is
  // started.
  FakeOpener(0);
  Text doc = dir.Write("doc.txt", "x");
  EXPECT_EQ(Open(dir.Name("missing.txt")), 2);
  EXPECT_EQ(Open(dir.Name("nodir/missing.txt")), 3);
  // A regular file in the place of a directory counts as a missing path, 3, and not as a missing
  // file, 2.
  EXPECT_EQ(Open(dir.Name("doc.txt/x")), 3);
  EXPECT_EQ(Open(u""), 2);
  EXPECT_EQ(TheShell().Execute(0, u"print", doc, u"", u"/", kShowNormal), 31);
  EXPECT_FALSE(fs::exists(dir.path() / "called"));
}

TEST_F(ShellOpen, NoOpenerMeansNoAssociation) {
  Text doc = dir.Write("doc.txt", "x");
  EXPECT_EQ(Open(doc), 31);
  std::ofstream(dir.path() / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";  // not executable
  fs::permissions(dir.path() / "bin" / "xdg-open", fs::perms::owner_read);
  EXPECT_EQ(Open(doc), 31);
}

TEST_F(ShellOpen, AnOpenerThatRunsOnCountsAsOpened) {
  // The script sleeps before it ends, so its exit code is not there for the first ten seconds.
  FakeOpener(0, "/bin/sleep 10\n");
  Text doc = dir.Write("doc.txt", "x");
  EXPECT_EQ(Open(doc), 42);
}

TEST_F(ShellOpen, StartProgramRunsTheProgramWithItsArguments) {
  // The output is written under another name and then renamed, so the waiting loop cannot see
  // "out" half written.
  std::ofstream(dir.path() / "bin" / "prog")
      << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << dir.Str("out.tmp") << "'\n/bin/mv '"
      << dir.Str("out.tmp") << "' '" << dir.Str("out") << "'\n";
  fs::permissions(dir.path() / "bin" / "prog", fs::perms::owner_all);
  Long pid = TheShell().StartProgram(dir.Name("bin/prog"), {u"a b", u"*", u"\u00e9"}, kShowNormal);
  EXPECT_GT(pid, 0);
  // StartProgram gives back a process id and the program may still be running, so the test waits
  // up to 500 times 10 ms, five seconds.
  for (int i = 0; i < 500 && !fs::exists(dir.path() / "out"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The star arrives unexpanded, the space splits nothing, and é is passed as its two UTF-8 bytes.
  EXPECT_EQ(dir.Read("out"), "a b|*|\xC3\xA9|");
  try {
    TheShell().StartProgram(dir.Name("bin/missing"), {}, kShowNormal);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 53);
  }
}
