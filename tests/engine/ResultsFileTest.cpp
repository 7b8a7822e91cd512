// The verdict on the results file: judged by what is opened, where results never go, the
// ordinary places that take them, races with another user, and read errors of a viewed file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/Text.h"
#include "engine/SearchRun.h"
#include "engine/basTolva.h"
#include "tests/engine/SearchFixture.h"
#include "tests/support/ScopedEnv.h"
#ifndef _WIN32
#include "tests/support/Stranger.h"
#endif

namespace fs = std::filesystem;

namespace {

class ResultsFile_ : public SearchFixture {
 protected:
  void ToResultsFile(const Text& name, bool append) {
    behavior.OutputToFile(True);
    behavior.OutputFile(name);
    behavior.AppendToOutputFile(append ? True : False);
  }
  static std::string Refused(const std::string& name) {
    return "Error 75 ( Path/File access error) attepting to open <" + name;
  }
};

// With "append" and the results file in the list after a file that matches, the results file is
// searched as far as it was long when the run began: not the lines this run wrote to it first.
TEST_F(ResultsFile_, ASearchedResultsFileIsSearchedAsLongAsItWasAtTheStart) {
  for (const char* before : {"", "cat earlier\r\n"}) {
    Reset();
    AddFile("a.txt", "cat 1\r\ncat 2\r\n");
    const Text out = AddFile("out.txt", before);
    behavior.Target(u"cat");
    ToResultsFile(out, true);
    const Integer expected = before[0] ? 3 : 2;
    EXPECT_EQ(Tolva(behavior, &box), expected) << before;
    EXPECT_EQ(Box(), std::string("cat 1\r\ncat 2\r\n") + before) << before;
    EXPECT_EQ(dir.Read("out.txt"), std::string(before) + "cat 1\r\ncat 2\r\n" + before) << before;
    EXPECT_TRUE(desktop.messages.empty()) << before;
  }
}

#ifndef _WIN32

// Devices of every kind take no results, /dev/null aside; the terminal or pipe behind
// /dev/stdout is refused like the rest.
TEST_F(ResultsFile_, NoDeviceTakesResults) {
  struct Case {
    std::string name;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"/dev/stdout", true}, {"/dev/fd/1", true}, {"/proc/self/fd/1", true}, {"/dev/zero", true},
      {"/dev/full", true},   {"/dev/tty", true},  {"/dev/null", false},
  };
  for (const Case& c : cases) {
    Reset();
    AddFile("a.txt", "cat\r\n");
    behavior.Target(u"cat");
    ToResultsFile(FromUtf8(c.name), true);
    const Integer found = Tolva(behavior, &box);
    if (!c.refused) {
      EXPECT_EQ(found, 1) << c.name;
      EXPECT_TRUE(desktop.messages.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(found, 0) << c.name;
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Refused(c.name)}) << c.name;
    EXPECT_TRUE(behavior.FileToSearch().empty()) << c.name << ": nothing was searched";
  }
}

// A block device (a loop device over an image, as root) keeps its first bytes.
TEST_F(ResultsFile_, ABlockDeviceKeepsItsBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  const std::string image = dir.Str("disk.img");
  dir.Write("disk.img", std::string(1 << 20, 'z'));
  const std::string made = dir.Str("loop.txt");
  if (std::system(("losetup -f --show " + image + " > " + made + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot set up a loop device here";
  std::string device = dir.Read("loop.txt");
  while (!device.empty() && device.back() == '\n') device.pop_back();
  for (bool append : {true, false}) {
    Reset();
    AddFile("a.txt", "cat\r\n");
    behavior.Target(u"cat");
    ToResultsFile(FromUtf8(device), append);
    EXPECT_EQ(Tolva(behavior, &box), 0);
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Refused(device)});
  }
  EXPECT_EQ(std::system(("losetup -d " + device).c_str()), 0);
  EXPECT_EQ(dir.Read("disk.img"), std::string(1 << 20, 'z'));
}

// As root, the system's places take no results, and nothing is made there.
TEST_F(ResultsFile_, RootWritesNoResultsIntoTheSystem) {
  if (geteuid() != 0) GTEST_SKIP() << "the system's places are refused to root";
  const std::string leaf = "tolva-test-" + std::to_string(getpid()) + ".txt";
  for (const std::string place :
       {"/etc/cron.d/", "/etc/", "/usr/local/", "/var/lib/", "/var/spool/", "/lib/", "/boot/"}) {
    if (!fs::is_directory(place)) continue;
    const std::string name = place + leaf;
    Reset();
    AddFile("a.txt", "* * * * * root touch /tmp/x\r\n");
    behavior.Target(u"root");
    ToResultsFile(FromUtf8(name), true);
    EXPECT_EQ(Tolva(behavior, &box), 0) << name;
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Refused(name)}) << name;
    EXPECT_FALSE(fs::exists(name)) << name;
    fs::remove(name);
  }
  // Reached through a link of our own the place is the same.
  fs::create_symlink("/etc", dir.path() / "etc-link");
  Reset();
  AddFile("a.txt", "root\r\n");
  behavior.Target(u"root");
  ToResultsFile(dir.Name("etc-link/" + leaf), true);
  EXPECT_EQ(Tolva(behavior, &box), 0);
  EXPECT_FALSE(fs::exists("/etc/" + leaf));
  fs::remove("/etc/" + leaf);
}

// The home rules take the account's home from the user database as well as HOME: with HOME
// unset, or pointing elsewhere (sudo keeps the caller's), the real home's start-up files are
// still refused.
TEST_F(ResultsFile_, TheAccountsHomeIsAHomeWhateverHomeSays) {
  const struct passwd* account = getpwuid(geteuid());
  if (!account || !account->pw_dir || !fs::is_directory(account->pw_dir))
    GTEST_SKIP() << "the account has no home directory";
  const std::string name =
      std::string(account->pw_dir) + "/.tolva-test-" + std::to_string(getpid()) + "rc";
  for (const char* home : {static_cast<const char*>(nullptr), "/tmp"}) {
    ScopedEnv variable("HOME", home);
    Reset();
    AddFile("a.txt", "cat\r\n");
    behavior.Target(u"cat");
    ToResultsFile(FromUtf8(name), true);
    EXPECT_EQ(Tolva(behavior, &box), 0) << (home ? home : "HOME unset");
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Refused(name)});
    EXPECT_FALSE(fs::exists(name));
    fs::remove(name);
  }
}

// Ordinary choices of users are taken, in both modes: documents, logs, tables, names without a
// type, data directories below the home (~/.cache/tolva/out.txt), the user's own link.
TEST_F(ResultsFile_, OrdinaryNamesTakeResults) {
  const fs::path home = dir.path() / "home";
  for (const char* sub : {"Documents", ".cache/tolva", ".local/share/tolva", ".config/tolva",
                          ".local/state", ".mozilla", "work/.hidden", "Desktop"})
    fs::create_directories(home / sub);
  dir.Write("home/Documents/real.txt", "");
  fs::create_symlink(home / "Documents/real.txt", home / "mine.txt");
  ScopedEnv variable("HOME", home.string());
  const char* leaves[] = {
      "results.txt",
      "Results 2027.TXT",
      "notes",
      "README",
      "report.doc",
      "report.docx",
      "letter.odt",
      "table.csv",
      "table.tsv",
      "run.log",
      "out.json",
      "page.html",
      "data.xml",
      "list.md",
      "x.tlv",
      "Documents/results.txt",
      "Desktop/found.txt",
      "work/.hidden/out.txt",
      "work/.dotted.txt",
      ".cache/tolva/out.txt",
      ".local/share/tolva/out.txt",
      ".local/state/out.txt",
      ".config/tolva/out.txt",
      ".mozilla/out.txt",
      "mine.txt",
  };
  for (const char* leaf : leaves) {
    for (bool append : {false, true}) {
      Reset();
      AddFile("a.txt", "cat here\r\n");
      behavior.Target(u"cat");
      ToResultsFile(dir.Name(std::string("home/") + leaf), append);
      EXPECT_EQ(Tolva(behavior, &box), 1) << leaf << (append ? " appended" : "");
      EXPECT_TRUE(desktop.messages.empty()) << leaf << ": " << desktop.Texts()[0];
    }
    EXPECT_EQ(dir.Read(std::string("home/") + leaf), "cat here\r\ncat here\r\n") << leaf;
  }
}

// A name outside the home's places that leads into one (a hard link, a bind mount of the home)
// is judged by the file that was opened.
TEST_F(ResultsFile_, AnotherWayIntoTheHomeIsRefused) {
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / ".config/autostart");
  dir.Write("home/.profile", "# mine\n");
  dir.Write("home/.config/autostart/notes.txt", "");
  ScopedEnv variable("HOME", home.string());
  fs::create_hard_link(home / ".profile", dir.path() / "hard.txt");
  fs::create_hard_link(home / ".config/autostart/notes.txt", dir.path() / "hard2.txt");
  std::vector<std::string> names = {"hard.txt", "hard2.txt"};
  bool bound = false;
  if (geteuid() == 0) {
    fs::create_directories(dir.path() / "bind");
    bound = mount(home.c_str(), dir.Str("bind").c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (bound) names.push_back("bind/.profile");
  }
  for (const std::string& leaf : names) {
    Reset();
    AddFile("a.txt", "touch x\r\n");
    behavior.Target(u"touch");
    ToResultsFile(dir.Name(leaf), true);
    EXPECT_EQ(Tolva(behavior, &box), 0) << leaf;
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{Refused(dir.Str(leaf))}) << leaf;
  }
  if (bound) umount2(dir.Str("bind").c_str(), MNT_DETACH);
  EXPECT_EQ(dir.Read("home/.profile"), "# mine\n");
  EXPECT_EQ(dir.Read("home/.config/autostart/notes.txt"), "");
  if (!bound) GTEST_SKIP() << "a bind mount needs root; the hard links were judged";
}

// An empty file that would run, replaced by the results, loses its execute bit with the rest:
// without "append" a results file is always a new file.
TEST_F(ResultsFile_, AReplacedFileKeepsNothingThatRuns) {
  const Text out = dir.Write("out", "");
  fs::permissions(dir.path() / "out", fs::perms::owner_all);
  AddFile("a.txt", "cat\r\n");
  behavior.Target(u"cat");
  ToResultsFile(out, false);
  EXPECT_EQ(Tolva(behavior, &box), 1);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(dir.Read("out"), "cat\r\n");
  EXPECT_EQ(fs::status(dir.path() / "out").permissions() &
                (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
}

// Another user swaps names in a directory of theirs while the user's runs go: a link between a
// harmless file and a start-up file of the home, a directory between a real one and the home,
// a link to the searched file in overwrite mode. What the runs opened is what was judged, so no
// swap gets a line into the wrong file. TOLVA_RACE_RUNS sets the number of runs (default 200).
TEST_F(ResultsFile_, SwapsByAnotherUserNeverReachTheWrongFile) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  const char* given = std::getenv("TOLVA_RACE_RUNS");
  const int runs = given ? std::atoi(given) : 200;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  dir.Write("home/.profile", "# mine\n");
  ScopedEnv variable("HOME", home.string());
  stranger::SharedDirectory(dir.path(), "unused");
  const fs::path theirs = dir.path() / "theirs";
  fs::create_directories(theirs / "real");
  ASSERT_EQ(chown(theirs.c_str(), stranger::kUid, stranger::kUid), 0);
  ASSERT_EQ(chown((theirs / "real").c_str(), stranger::kUid, stranger::kUid), 0);
  fs::permissions(theirs / "real", fs::perms::all);
  const Text searched = dir.Write("a.txt", "cat 1\r\n");
  struct Probe {
    const char* what;
    std::string name;       // the results file, in their directory
    std::string swapped;    // what they swap
    std::string harmless;   // the target of one of the links they swap in
    std::string dangerous;  // the other
    bool append;
    std::string guarded;  // the leaf below the test directory that must stay as it was
  } probes[] = {
      {"a link to a start-up file", (theirs / "out.txt").string(), "out.txt",
       (theirs / "real/harmless.txt").string(), (home / ".profile").string(), true,
       "home/.profile"},
      {"a directory into the home", (theirs / "d/.profile").string(), "d",
       (theirs / "real").string(), home.string(), true, "home/.profile"},
      {"a link to the searched file", (theirs / "out.txt").string(), "out.txt",
       (theirs / "real/harmless.txt").string(), dir.Str("a.txt"), false, "a.txt"},
  };
  for (const Probe& p : probes) {
    const std::string before = dir.Read(p.guarded);
    // They swap two links in turn, each made beside the name and renamed over it, resting a
    // random few microseconds in between, so that every gap between a look and an open is hit.
    const std::string loop = "chdir '" + theirs.string() + "' or die; while (1) { symlink('" +
                             p.harmless + "', 't1'); rename('t1', '" + p.swapped +
                             "'); select(undef, undef, undef, rand(0.0002)); symlink('" +
                             p.dangerous + "', 't2'); rename('t2', '" + p.swapped +
                             "'); select(undef, undef, undef, rand(0.0002)); }";
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
      execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "perl",
             "-e", loop.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int hits = 0, written = 0;
    for (int r = 0; r < runs; ++r) {
      Reset();
      behavior.FileAdd(searched);
      behavior.Target(u"cat");
      behavior.OutputToForm(False);
      ToResultsFile(FromUtf8(p.name), p.append);
      if (Tolva(behavior, &box) == 1) ++written;
      if (dir.Read(p.guarded) != before) {
        ++hits;
        dir.Write(p.guarded, before);
      }
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(hits, 0) << p.what << ": " << hits << " of " << runs << " runs reached it";
    RecordProperty(p.what, std::to_string(written) + " of " + std::to_string(runs) + " written");
  }
}

// A file that fails with an I/O error from its middle on (a FUSE file system of the test's):
// "Error 57" for that file, the lines found before it stand, and the run goes on, viewed in
// memory, read, or read in parts on several threads.
TEST_F(ResultsFile_, AReadErrorIsError57ForThatFile) {
#ifndef TOLVA_FAILING_FS
  GTEST_SKIP() << "built without libfuse3: no failing file system";
#else
  const std::string mountpoint = dir.Str("failing");
  fs::create_directories(mountpoint);
  if (std::system((std::string(TOLVA_FAILING_FS) + " " + mountpoint + " 2>/dev/null").c_str()) !=
          0 ||
      !fs::exists(mountpoint + "/failing.txt"))
    GTEST_SKIP() << "cannot mount a FUSE file system here";
  // InPartsNoted: the parts note where their lines are and read them again.
  enum class Way { Viewed, Read, InParts, InPartsNoted };
  for (Way way : {Way::Viewed, Way::Read, Way::InParts, Way::InPartsNoted}) {
    Reset();
    TheScanTuning() = ScanTuning{};
    if (way != Way::InParts && way != Way::InPartsNoted) TheScanTuning().splitFrom = UINT64_MAX;
    if (way == Way::Read) TheScanTuning().mapFrom = UINT64_MAX;
    if (way == Way::InPartsNoted) TheScanTuning().partsHeld = 1;
    const int how = static_cast<int>(way);  // 0 viewed, 1 read, 2 in parts, 3 noted
    behavior.FileAdd(FromUtf8(mountpoint + "/failing.txt"));
    AddFile("after.txt", "cat after\r\n");
    behavior.Target(u"cat");
    behavior.OutputToForm(False);
    // Lines of 12 bytes, every thousandth with the text; 16 MiB can be read.
    EXPECT_EQ(Tolva(behavior, &box), (16 << 20) / 12 / 1000 + 1 + 1) << how;
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{mountpoint + "/failing.txt: Error 57, Device I/O error"})
        << how;
  }
  EXPECT_EQ(std::system(("fusermount3 -u " + mountpoint).c_str()), 0);
#endif
}

#endif

}  // namespace
