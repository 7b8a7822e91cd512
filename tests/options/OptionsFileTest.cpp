#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/File.h"
#include "runtime/Files.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedUtf8CodePage.h"
#ifndef _WIN32
#include "tests/support/Stranger.h"
#endif
#include "common/Text.h"
#include "engine/clsBehavior.h"
#include "options/basLoadOptions.h"
#include "options/basSaveOptions.h"
#include "runtime/basGlobal.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextBytes.h"

namespace fs = std::filesystem;

namespace {

class OptionsFile : public ::testing::Test {
 protected:
  void SetUp() override { gVersion = u"1.01"; }
  // The check comes before FileCloseAll, which would hide a leak. Closing afterwards keeps a
  // number left open by one test from disturbing the next.
  void TearDown() override {
    EXPECT_FALSE(FileIsOpen(1)) << "file number 1 stays open";
    FileCloseAll();
  }
  TempDir dir;
  RecordingDesktop desktop;
};

// Every setting and the list, as one text to compare.
std::string Describe(const clsBehavior& b) {
  // The settings stand in the order of the file's lines, and True prints as -1. The list starts at
  // the first '[', which the round-trip test searches for, so no setting compared there may
  // contain that character.
  std::string s = std::to_string(b.CaseSensitive()) + "|" + std::to_string(b.DisplayFileNames()) +
                  "|" + std::to_string(b.DisplayLineNumbers()) + "|" +
                  std::to_string(b.DisplayLineOfText()) + "|" + ToUtf8(b.FileToSearch()) + "|" +
                  std::to_string(b.MatchesPerLine()) + "|" +
                  std::to_string(b.MatchWholeWordsOnly()) + "|" +
                  std::to_string(b.OpenResultsFile()) + "|" + ToUtf8(b.OutputFile()) + "|" +
                  std::to_string(b.OutputToFile()) + "|" + std::to_string(b.OutputToForm()) + "|" +
                  ToUtf8(b.Target()) + "|" + std::to_string(b.AppendToOutputFile()) + "|";
  for (const Text& f : b.Files()) s += "[" + ToUtf8(f) + "]";
  return s;
}

// The values probe the format: a negative number, the largest 16-bit signed integer, blanks at
// both ends of the target, and accented letters that take one byte each in windows-1252. Other
// tests add to this object and rely on it being savable as it is.
clsBehavior Everything() {
  clsBehavior b;
  b.CaseSensitive(True);
  b.DisplayFileNames(-12);
  b.DisplayLineNumbers(True);
  b.DisplayLineOfText(False);
  b.FileToSearch(u"C:\\data\\caf\u00e9.txt");
  b.MatchesPerLine(32767);
  b.MatchWholeWordsOnly(True);
  b.OpenResultsFile(True);
  b.OutputFile(u"/tmp/Tolva0001.txt");
  b.OutputToFile(True);
  b.OutputToForm(False);
  b.Target(u" needle with blanks ");
  b.AppendToOutputFile(True);
  b.FileAdd(u"/a/one.txt");
  b.FileAdd(u"two \u00fc.txt");
  return b;
}

}  // namespace

TEST_F(OptionsFile, SavesTheFixedLinesByteForByte) {
  clsBehavior b;
  b.CaseSensitive(True);
  b.DisplayFileNames(1);
  b.MatchesPerLine(1);
  SaveOptions(dir.Name("a.tlv"), b);
  // The version line is followed by thirteen settings, then the files. A number gets a blank or a
  // minus sign in front and a blank behind, so 1 becomes " 1 " and -12 becomes "-12 ". An empty
  // text still takes a line, since lines are recognised by position alone.
  EXPECT_EQ(dir.Read("a.tlv"),
            "Tolva version = 1.01\r\nTrue\r\n 1 \r\nFalse\r\nFalse\r\n\r\n 1 \r\nFalse\r\nFalse\r\n"
            "\r\nFalse\r\nFalse\r\n\r\nFalse\r\n");
  SaveOptions(dir.Name("b.tlv"), Everything());
  EXPECT_EQ(dir.Read("b.tlv"),
            "Tolva version = 1.01\r\nTrue\r\n-12 \r\nTrue\r\nFalse\r\nC:\\data\\caf\xE9.txt\r\n"
            " 32767 \r\nTrue\r\nTrue\r\n/tmp/Tolva0001.txt\r\nTrue\r\nFalse\r\n needle with "
            "blanks \r\nTrue\r\n/a/one.txt\r\ntwo \xFC.txt\r\n");
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(OptionsFile, ALoadAppendsTheListAndRestoresEverySetting) {
  SaveOptions(dir.Name("b.tlv"), Everything());
  clsBehavior loaded;
  loaded.FileAdd(u"already.txt");
  LoadOptions(dir.Name("b.tlv"), loaded);
  clsBehavior expected = Everything();
  // The settings are overwritten but the list grows, so the expected text is cut at its first '['
  // and given a list that begins with the entry already there.
  EXPECT_EQ(Describe(loaded), Describe(expected).substr(0, Describe(expected).find('[')) +
                                  "[already.txt][/a/one.txt][two \xC3\xBC.txt]");
  LoadOptions(dir.Name("b.tlv"), loaded);
  // Three entries plus the same two again: duplicates are kept.
  EXPECT_EQ(loaded.FileCount(), 5);
  EXPECT_TRUE(desktop.messages.empty());
  // Saved again, it is the same file.
  SaveOptions(dir.Name("c.tlv"), expected);
  EXPECT_EQ(dir.Read("c.tlv"), dir.Read("b.tlv"));
}

TEST_F(OptionsFile, InUtf8TextsAreDecodedAndOddBytesComeBackUnchanged) {
  ScopedUtf8CodePage utf8;
  const std::string bytes =
      "Tolva version = 1.01\r\nFalse\r\n 1 \r\nTrue\r\nTrue\r\n\r\n 1 \r\nFalse\r\nFalse\r\n"
      "r\xC3\xA9sultat.txt\r\nFalse\r\nTrue\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\nFalse\r\n"
      "/d/\xFF\xC3.txt\r\n/d/\xE6\x97\xA5\xE6\x9C\xAC.txt\r\n";
  Text name = dir.Write("u.tlv", bytes);
  clsBehavior b;
  LoadOptions(name, b);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(b.Target(), u"caf\u00e9 \u20ac");
  EXPECT_EQ(b.OutputFile(), u"r\u00e9sultat.txt");
  ASSERT_EQ(b.FileCount(), 2);
  EXPECT_EQ(b.FileGet(1), u"/d/\xDCFF\xDCC3.txt");
  EXPECT_EQ(b.FileGet(2), u"/d/\u65e5\u672c.txt");
  SaveOptions(dir.Name("again.tlv"), b);
  EXPECT_EQ(dir.Read("again.tlv"), bytes);
  // A search text that is not UTF-8 is Windows-1252, as a file from Windows has it; a name that
  // is not keeps its bytes, as the system's names do.
  std::string windows = bytes;
  windows.replace(windows.find("caf\xC3\xA9 \xE2\x82\xAC"), 9, "K\xE4se \x80");
  clsBehavior w;
  LoadOptions(dir.Write("w.tlv", windows), w);
  EXPECT_EQ(w.Target(), u"K\u00e4se \u20ac");
  EXPECT_EQ(w.FileGet(1), u"/d/\xDCFF\xDCC3.txt");
}

// Each case: the file's bytes, the report (empty for none) and the settings afterwards.
TEST_F(OptionsFile, LoadsWhatItCanAndReportsTheRest) {
  // The first line is read but its content is not checked.
  const std::string head = "anything at all\r\n";
  // Booleans are accepted in any letter case and also as the numbers -1 and 0; blanks around a
  // number are ignored.
  const std::string settings =
      "TRUE\r\n 7\r\ntrue\r\n-1\r\nfile\r\n  3  \r\n0\r\nFalse\r\nout\r\nfalse\r\nTrue\r\nwhat\r\n"
      "False\r\n";
  const std::string loadedSettings = "-1|7|-1|-1|file|3|0|0|out|0|-1|what|0|";
  const std::string fresh = "0|0|0|0||1|0|0||0|0||0|";
  // Settings are stored one by one, so those read before an error stay: after True, the value
  // 40000 exceeds 32767 and overflows, leaving only the first setting changed. An empty line ends
  // the list, which is why b is lost after a blank line. LF alone ends no line, so x, y and z form
  // one unfinished line and give error 62. Reading at the very end yields an empty text instead,
  // which cannot become a Boolean or a number, hence error 13 for an empty file.
  struct Case {
    std::string bytes;
    std::string report;
    std::string after;
  } cases[] = {
      {head + settings + "a\r\nb\r\n", "", loadedSettings + "[a][b]"},
      {head + settings + "a\r\n\r\nb\r\n", "", loadedSettings + "[a]"},
      {head + settings, "", loadedSettings},
      {head + settings + "a\r\nlast", "LoadOptions(): Error 62, Input past end of file",
       loadedSettings + "[a]"},
      {head + settings + "a\r", "LoadOptions(): Error 62, Input past end of file", loadedSettings},
      {"", "LoadOptions(): Error 13, Type mismatch", fresh},
      {"x\ny\nz\n", "LoadOptions(): Error 62, Input past end of file", fresh},
      {head + "True\r\n 2 \r\nTrue\r\nTrue\r\n", "LoadOptions(): Error 13, Type mismatch",
       "-1|2|-1|-1||1|0|0||0|0||0|"},
      {head + "yes\r\n", "LoadOptions(): Error 13, Type mismatch", fresh},
      {head + "True\r\n 40000 \r\n", "LoadOptions(): Error 6, Overflow",
       "-1|0|0|0||1|0|0||0|0||0|"},
      {std::string("\0\x01\xff\r\n\x80\r\n", 8), "LoadOptions(): Error 13, Type mismatch", fresh},
      {head + "\r\n", "LoadOptions(): Error 13, Type mismatch", fresh},
      {std::string(3'000'000, 'x'), "LoadOptions(): Error 62, Input past end of file", fresh},
      // A line end of CR alone takes the next character with it.
      {head + "TrueX 5 \rXFalse\r\n", "LoadOptions(): Error 13, Type mismatch", fresh},
      {head + "True\rX 5 \rXFalse\r\n", "LoadOptions(): Error 13, Type mismatch",
       "-1|5|0|0||1|0|0||0|0||0|"},
  };
  for (const Case& c : cases) {
    desktop.messages.clear();
    Text name = dir.Write("case.tlv", c.bytes);
    clsBehavior b;
    LoadOptions(name, b);
    // The cut at 60 keeps a failure message readable for the case with three million characters.
    EXPECT_EQ(Describe(b), c.after) << c.bytes.substr(0, 60);
    std::vector<std::string> reports;
    if (!c.report.empty()) reports.push_back(c.report);
    EXPECT_EQ(desktop.Texts(), reports) << c.bytes.substr(0, 60);
    for (const ShownMessage& m : desktop.messages) {
      EXPECT_EQ(m.title, u"oops");
      EXPECT_EQ(m.icon, MsgIcon::Critical);
    }
    EXPECT_FALSE(FileIsOpen(1));
  }
}

TEST_F(OptionsFile, AMissingFileIsReported) {
  clsBehavior b;
  // Error 53 means that the directory exists but the file does not; 76 means that the directory is
  // missing too. An empty leaf names the directory itself, which cannot be written as a file,
  // hence 75.
  LoadOptions(dir.Name("missing.tlv"), b);
  LoadOptions(dir.Name("nodir/missing.tlv"), b);
  SaveOptions(dir.Name("nodir/a.tlv"), b);
  SaveOptions(dir.Name(""), b);
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{
                                 "LoadOptions(): Error 53, File not found",
                                 "LoadOptions(): Error 76, Path not found",
                                 "SaveOptions(): Error 76, Path not found",
                                 "SaveOptions(): Error 75, Path/File access error",
                             }));
}

TEST_F(OptionsFile, ReadLineDropsTheCharacterAfterCR) {
  // CR ends the line and swallows one more character, whatever it is: the X after cd vanishes just
  // as LF does elsewhere. The empty fourth line and the read past the end look the same to the
  // caller.
  Text name = dir.Write("lines", "ab\r\ncd\rXef\r\n\r\n");
  FileOpen(1, name, OpenMode::Input);
  EXPECT_EQ(ReadLine(1), u"ab");
  EXPECT_EQ(ReadLine(1), u"cd");
  EXPECT_EQ(ReadLine(1), u"ef");
  EXPECT_EQ(ReadLine(1), u"");
  EXPECT_EQ(ReadLine(1), u"") << "at the end: empty, no error";
  FileClose(1);
}

#ifndef _WIN32  // file size limits and links are POSIX's
// The previous options file survives every save that fails, byte for byte.
TEST_F(OptionsFile, AFailedSaveLeavesThePreviousFileAsItWas) {
  const std::string old = "Tolva version = 1.00\r\nold content\r\n";
  Text name = dir.Write("keep.tlv", old);
  fs::permissions(dir.path() / "keep.tlv",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  clsBehavior big = Everything();
  for (int i = 0; i < 5000; ++i) big.FileAdd(u"/some/rather/long/path/to/a/file/number.txt");

  // Writing stops midway when no file may grow beyond 1000 bytes.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ would kill the test process. Ignored, it lets the write fail with an error
  // that SaveOptions can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again. It is restored before the
  // checks, whose own output could otherwise hit it.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SaveOptions(name, big);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], "SaveOptions(): Error 57, Device I/O error");
  EXPECT_EQ(dir.Read("keep.tlv"), old);
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"keep.tlv"}) << "no temporary file is left";

  // A save that succeeds keeps the file's permissions.
  SaveOptions(name, big);
  // Still the one message of the failed save, so this save reported nothing.
  EXPECT_EQ(desktop.Texts().size(), 1u);
  EXPECT_EQ(dir.Read("keep.tlv").substr(0, 22), "Tolva version = 1.01\r\n");
  EXPECT_EQ(fs::status(dir.path() / "keep.tlv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OptionsFile, ASaveWritesThroughALinkAndRefusesADirectory) {
  dir.Write("real.tlv", "old");
  fs::create_symlink(dir.path() / "real.tlv", dir.path() / "link.tlv");
  // Replacing the name itself would turn the link into a regular file and leave real.tlv old; the
  // link has to be resolved first.
  SaveOptions(dir.Name("link.tlv"), clsBehavior());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tlv"));
  EXPECT_EQ(dir.Read("real.tlv").substr(0, 22), "Tolva version = 1.01\r\n");
  fs::create_directory(dir.path() / "sub.tlv");
  SaveOptions(dir.Name("sub.tlv"), clsBehavior());
  EXPECT_EQ(desktop.Texts(),
            std::vector<std::string>{"SaveOptions(): Error 75, Path/File access error"});
}

// In a shared directory (world-writable and sticky, such as /tmp) a save goes through a link, or
// replaces a file, only where the kernel's protected rules would let it: what another user
// planted, in the last part or in a directory part of the name, is refused, and nothing is
// written anywhere.
TEST_F(OptionsFile, ASaveInASharedDirectoryLeavesWhatAStrangerPlantedAlone) {
  if (!stranger::Possible()) GTEST_SKIP() << stranger::kSkip;
  const fs::path victim = dir.path() / "victim";
  const std::string s = "shared/";
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> plant;  // commands run by the stranger
    // The path of the link below the test's directory; empty when the case needs none.
    std::string ownLink;                          // a link of the user's to the victim's file
    std::string save;
    bool saved;
    // What the stranger made, expected to be still there after the refusal; empty for the case
    // that saves.
    std::string plantedName;
  };
  const Case cases[] = {
      {"a stranger's link to the user's file",
       {{"ln", "-s", (victim / "search.tlv").string(), dir.Str(s + "search.tlv")}},
       "",
       s + "search.tlv",
       false,
       s + "search.tlv"},
      {"a stranger's link as a directory part",
       {{"ln", "-s", victim.string(), dir.Str(s + "mydir")}},
       "",
       s + "mydir/search.tlv",
       false,
       s + "mydir"},
      {"a stranger's link as a directory part, a new file",
       {{"ln", "-s", victim.string(), dir.Str(s + "mydir")}},
       "",
       s + "mydir/new.tlv",
       false,
       s + "mydir"},
      {"a stranger's file open to everyone",
       {{"install", "-m", "666", "/dev/null", dir.Str(s + "search.tlv")}},
       "",
       s + "search.tlv",
       false,
       s + "search.tlv"},
      {"the user's own link to the user's file", {}, s + "search.tlv", s + "search.tlv", true, ""},
  };
  for (const Case& c : cases) {
    desktop.messages.clear();
    // Each case starts from scratch. remove_all deletes a planted link itself and not what it
    // points to, and the shared directory has to exist again before the stranger's commands run.
    fs::remove_all(dir.path() / "shared");
    fs::remove_all(victim);
    fs::create_directory(victim);
    dir.Write("victim/search.tlv", "precious\r\n");
    // Named like what a killed save leaves: only a save that reaches this directory removes it.
    dir.Write("victim/new.tlv.5.tmp", "left\r\n");
    stranger::SharedDirectory(dir.path());
    for (const auto& command : c.plant) ASSERT_TRUE(stranger::Run(command)) << command[0];
    if (!c.ownLink.empty()) fs::create_symlink(victim / "search.tlv", dir.path() / c.ownLink);
    SaveOptions(dir.Name(c.save), Everything());
    if (c.saved) {
      EXPECT_TRUE(desktop.messages.empty()) << c.what;
      EXPECT_EQ(dir.Read("victim/search.tlv").substr(0, 22), "Tolva version = 1.01\r\n") << c.what;
      EXPECT_TRUE(fs::is_symlink(dir.path() / c.ownLink)) << c.what;
      continue;
    }
    EXPECT_EQ(desktop.Texts(),
              std::vector<std::string>{"SaveOptions(): Error 75, Path/File access error"})
        << c.what;
    EXPECT_EQ(dir.Read("victim/search.tlv"), "precious\r\n") << c.what;
    std::vector<std::string> left;
    // The iterator does not descend into linked directories, and symlink_status does not follow
    // links. A planted link to a directory is therefore listed as an entry of its own, and the
    // victim's files are not counted twice through it.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (!fs::is_directory(e.symlink_status()))
        left.push_back(e.path().lexically_relative(dir.path()).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{c.plantedName, "victim/new.tlv.5.tmp",
                                              "victim/search.tlv"}))
        << c.what << ": nothing new anywhere";
  }
}

#endif

#ifdef _WIN32
// A device is no options file: loading one and saving to one are refused with 75.
TEST_F(OptionsFile, ADeviceIsNoOptionsFile) {
  // The lower-case name with an extension has to be recognised as the device as well.
  for (const Text& device : {Text(u"NUL"), Text(u"CON"), Text(u"nul.txt")}) {
    desktop.messages.clear();
    clsBehavior b;
    LoadOptions(device, b);
    SaveOptions(device, Everything());
    EXPECT_EQ(desktop.Texts(),
              (std::vector<std::string>{"LoadOptions(): Error 75, Path/File access error",
                                        "SaveOptions(): Error 75, Path/File access error"}))
        << ToUtf8(device);
    EXPECT_EQ(Describe(b), Describe(clsBehavior())) << ToUtf8(device);
  }
}
#endif

// A directory that takes no new file makes the save write over the old file itself; its bytes
// survive whatever fails then.
TEST_F(OptionsFile, ASaveInPlaceThatFailsKeepsTheOldBytes) {
  using platform::FileOperation;
  using platform::ScopedFileFault;
  using platform::SystemFault;
  std::string old = "Tolva version = 1.00\r\n";
  while (old.size() < 20000) old += "an older line of the options file\r\n";
  Text name = dir.Write("keep.tlv", old);
  clsBehavior big = Everything();
  // The new text is far longer than the old one, so a write over the old file that stops halfway
  // would be visible in the comparison.
  for (int i = 0; i < 2000; ++i) big.FileAdd(u"/some/rather/long/path/to/a/file/number.txt");
  struct Case {
    const char* what;
    FileOperation operation;
    SystemFault fault;
    int after;
    const char* report;
  };
  for (const Case& c : {
           // The old bytes cannot be read: nothing is written.
           Case{"unreadable", FileOperation::Read, SystemFault::DeviceError, 0,
                "SaveOptions(): Error 57, Device I/O error"},
           // The disk fills up in the middle of the new bytes.
           Case{"disk full", FileOperation::Write, SystemFault::DiskFull, 0,
                "SaveOptions(): Error 61, Disk full"},
       }) {
    desktop.messages.clear();
    // The first open looks at the old file, the second one would make the new file.
    ScopedFileFault noNewFile(FileOperation::Open, SystemFault::AccessDenied, 1, 1);
    // Both faults end with this round of the loop, so neither reaches the next one. The error
    // reported has to be that of the read or write, not the refused open that led to writing in
    // place.
    ScopedFileFault failure(c.operation, c.fault, c.after, 1);
    SaveOptions(name, big);
    EXPECT_EQ(desktop.Texts(), std::vector<std::string>{c.report}) << c.what;
    EXPECT_EQ(dir.Read("keep.tlv"), old) << c.what;
  }
  // Without a failure the same path writes the new options, and only those.
  SaveOptions(dir.Name("fresh.tlv"), Everything());
  // Set only after fresh.tlv is saved, as this fault would otherwise be used up by that save.
  ScopedFileFault noNewFile(FileOperation::Open, SystemFault::AccessDenied, 1, 1);
  SaveOptions(name, Everything());
  // The new text is much shorter than the 20000 bytes it overwrites, so equality also proves that
  // the rest of the old file was cut off.
  EXPECT_EQ(dir.Read("keep.tlv"), dir.Read("fresh.tlv"));
  // The message left from the last round of the loop; the save in place added none.
  EXPECT_EQ(desktop.Texts().size(), 1u);
}

// A save killed between making its temporary and putting it in place leaves the temporary
// behind: the next save of the same file removes it. What is another's, in use or only named
// alike stays.
TEST_F(OptionsFile, ASaveRemovesTheTemporariesAKilledSaveLeft) {
  const Text name = dir.Write("search.tlv", "old\r\n");
  // Of these, only the names with 12345678 and 5 are removed: the saved file's full name, a
  // number, then .tmp at the end. A letter, no digits, ten digits, another file's name or anything
  // after .tmp keeps a file.
  for (const char* leaf : {"search.tlv.12345678.tmp", "search.tlv.5.tmp", "search.tlv.x5.tmp",
                           "search.tlv..tmp", "search.tlv.1234567890.tmp", "other.tlv.123.tmp",
                           "search.tlv.123.tmp.keep", "search.tlv.77.tmp.d/inside"}) {
    fs::create_directories((dir.path() / leaf).parent_path());
    dir.Write(leaf, "killed\r\n");
  }
  fs::create_directory(dir.path() / "search.tlv.66.tmp");
  dir.Write("search.tlv.9.tmp", "read-only\r\n");
  fs::permissions(dir.path() / "search.tlv.9.tmp", fs::perms::owner_read);
  // A save of the same file in progress holds its temporary open.
  platform::File inProgress = platform::File::CreateNew(dir.Name("search.tlv.31.tmp"));
  SaveOptions(name, Everything());
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(dir.Read("search.tlv").substr(0, 22), "Tolva version = 1.01\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    left.push_back(e.path().lexically_relative(dir.path()).generic_string());
  std::sort(left.begin(), left.end());
  // Besides the names that do not match, three that do remain: 31 is open, 66 is a directory and 9
  // is read-only.
  EXPECT_EQ(left, (std::vector<std::string>{"other.tlv.123.tmp", "search.tlv", "search.tlv..tmp",
                                            "search.tlv.123.tmp.keep", "search.tlv.1234567890.tmp",
                                            "search.tlv.31.tmp", "search.tlv.66.tmp",
                                            "search.tlv.77.tmp.d", "search.tlv.77.tmp.d/inside",
                                            "search.tlv.9.tmp", "search.tlv.x5.tmp"}));
  // Closed and made writable again so that the temporary directory can be removed where open or
  // read-only files resist deletion.
  inProgress.Close();
  fs::permissions(dir.path() / "search.tlv.9.tmp", fs::perms::owner_all);
}

TEST_F(OptionsFile, AReadOnlyFileIsLeftAlone) {
  Text name = dir.Write("ro.tlv", "old");
  fs::permissions(dir.path() / "ro.tlv", fs::perms::owner_read);
  // On POSIX, renaming a new file over this one needs write access to the directory only, so the
  // refusal has to come from the file's own permissions.
  SaveOptions(name, clsBehavior());
  EXPECT_EQ(desktop.Texts(),
            std::vector<std::string>{"SaveOptions(): Error 75, Path/File access error"});
  EXPECT_EQ(dir.Read("ro.tlv"), "old");
}

// UTF-8 bytes of a text, for the expected files.
std::string U8(const Text& text) { return ToUtf8(text); }

// A text or name that the code page cannot hold is saved, with the whole file in UTF-8 behind
// its mark, and loads back as it was; the hidden name of the last file searched no longer stops
// every later save once the list is cleared.
TEST_F(OptionsFile, ATextOrNameTheCodePageCannotHoldIsSavedInUtf8AndLoadsBack) {
  ScopedUtf8CodePage windows1252(false);
  struct Case {
    const char* what;
    void (*set)(clsBehavior&);
  };
  const Case cases[] = {
      {"a file to search", [](clsBehavior& b) { b.FileAdd(u"C:\\Suche\\\u03a9.txt"); }},
      {"the last file",
       [](clsBehavior& b) {
         b.FileAdd(u"a.txt");
         b.FileAdd(u"\u65e5\u672c\U0001F600.txt");
       }},
      {"the results file", [](clsBehavior& b) { b.OutputFile(u"C:\\\u0159.txt"); }},
      {"the name last searched, the list cleared",
       [](clsBehavior& b) {
         b.FileToSearch(u"\u0431.txt");
         while (b.FileCount() > 0) b.FileRemove(1);
       }},
      // Held by the code page, but its bytes there would read back as UTF-8 ("\xC3\xA9").
      {"a search text like mojibake", [](clsBehavior& b) { b.Target(u"\u00c3\u00a9"); }},
      {"the search text",
       [](clsBehavior& b) { b.Target(u"\u03a9mega \u03c3\u03bf\u03c6\u03af\u03b1"); }},
  };
  for (const Case& c : cases) {
    desktop.messages.clear();
    const Text name = dir.Write("keep.tlv", "Tolva version = 1.00\r\nold content\r\n");
    clsBehavior b = Everything();
    c.set(b);
    SaveOptions(name, b);
    EXPECT_TRUE(desktop.messages.empty()) << c.what;
    const std::string saved = dir.Read("keep.tlv");
    EXPECT_EQ(saved.substr(0, 25), "\xEF\xBB\xBFTolva version = 1.01\r\n") << c.what;
    EXPECT_EQ(saved.find('?'), std::string::npos) << c.what;
    clsBehavior loaded;
    LoadOptions(name, loaded);
    EXPECT_TRUE(desktop.messages.empty()) << c.what;
    EXPECT_EQ(Describe(loaded), Describe(b)) << c.what;
  }
  // The Greek search text, byte for byte: every line in UTF-8, the file's own included.
  clsBehavior greek;
  greek.Target(u"\u03a9mega");
  greek.FileAdd(u"caf\u00e9.txt");
  SaveOptions(dir.Name("greek.tlv"), greek);
  EXPECT_EQ(dir.Read("greek.tlv"),
            "\xEF\xBB\xBFTolva version = 1.01\r\nFalse\r\n 0 \r\nFalse\r\nFalse\r\n\r\n 1 \r\n"
            "False\r\nFalse\r\n\r\nFalse\r\nFalse\r\n" +
                U8(u"\u03a9mega") + "\r\nFalse\r\ncaf\xC3\xA9.txt\r\n");
  // A text that not even UTF-8 holds (half a surrogate pair) is refused; the old file stays.
  desktop.messages.clear();
  const Text kept = dir.Write("keep.tlv", "old\r\n");
  clsBehavior broken;
  broken.FileAdd(Text(u"x") + char16_t(0xD800) + u".txt");
  SaveOptions(kept, broken);
  EXPECT_EQ(desktop.Texts(),
            std::vector<std::string>{"SaveOptions(): Error 52, Bad file name or number"});
  EXPECT_EQ(dir.Read("keep.tlv"), "old\r\n");
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"greek.tlv", "keep.tlv"}))
      << "no temporary file is left";
}

// Options files as editors and shells write them: Notepad's UTF-8 with and without a mark,
// PowerShell's UTF-16, and lines of UTF-8 and Windows-1252 mixed in one file.
TEST_F(OptionsFile, AFileInEachTextFormLoadsItsTextsAndNames) {
  ScopedUtf8CodePage windows1252(false);
  const std::u16string lines =
      u"Tolva version = 1.01\r\nfalse\r\n 2 \r\nTrue\r\nTrue\r\nC:\\Daten\\K\u00e4se.txt\r\n 1 \r\n"
      u"False\r\nFalse\r\nC:\\\u00dcbersicht.txt\r\nFalse\r\nTrue\r\n\u03a9mega\r\nFalse\r\n"
      u"C:\\\u65e5\u672c.log\r\nC:\\na\u00efve.txt\r\n";
  const std::string expected =
      "0|2|-1|-1|C:\\Daten\\K\xC3\xA4se.txt|1|0|0|C:\\\xC3\x9C"
      "bersicht.txt|0|-1|\xCE\xA9mega|0|"
      "[C:\\\xE6\x97\xA5\xE6\x9C\xAC.log][C:\\na\xC3\xAFve.txt]";
  auto utf16 = [&](bool bigEndian) {
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf16Bytes(lines, bigEndian);
  };
  std::string mixed = U8(lines);  // the names of the list in UTF-8, the rest in Windows-1252
  mixed.replace(mixed.find("K\xC3\xA4se"), 5, "K\xE4se");
  mixed.replace(mixed.find("\xC3\x9C"), 2, "\xDC");
  struct Case {
    const char* what;
    std::string bytes;
    std::string report;
    std::string after;
  } cases[] = {
      {"UTF-8", U8(lines), "", expected},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + U8(lines), "", expected},
      {"UTF-16 little-endian", utf16(false), "", expected},
      {"UTF-16 big-endian", utf16(true), "", expected},
      {"UTF-8 and Windows-1252 lines", mixed, "", expected},
      // The UTF-16 file's last name without its line end: reported, the names before it kept.
      {"UTF-16 cut", utf16(false).substr(0, utf16(false).size() - 4),
       "LoadOptions(): Error 62, Input past end of file",
       expected.substr(0, expected.find("[C:\\na"))},
  };
  for (const Case& c : cases) {
    desktop.messages.clear();
    clsBehavior b;
    LoadOptions(dir.Write("form.tlv", c.bytes), b);
    EXPECT_EQ(Describe(b), c.after) << c.what;
    std::vector<std::string> reports;
    if (!c.report.empty()) reports.push_back(c.report);
    EXPECT_EQ(desktop.Texts(), reports) << c.what;
  }
}
