/*
 * Runs Main on argument texts or ready-made pieces and compares what comes out: the texts shown on
 * the recording desktop, the ordered calls on a fake window, and the debug, version and
 * program-ended globals. Options files are written by SaveOptions into a temporary directory, so
 * Main loads real files. The fake window is made when Main first asks for it, so a null pointer
 * afterwards proves that Main never asked. Messages and window calls pile up over several runs
 * within one test unless the test clears them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "entry/basMain.h"
#include "options/basSaveOptions.h"
#include "runtime/Desktop.h"
#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedDesktopHome.h"
#include "tests/support/TempDir.h"

namespace {

// TearDown passes an empty value: _putenv_s then removes the variable, whereas setenv keeps it
// with an empty text. The final 1 makes setenv replace a value that is already there.
void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Records what Main asks of the window.
class FakeWindow : public MainWindow {
 public:
  void ShowDebugLabel() override { calls.push_back("debug"); }
  // Flattens the settings at the moment of the call, so later changes to the object cannot alter
  // the record. A fresh object gives "copy " with its trailing blank, as no target or file
  // follows.
  void CopyFromBehavior(clsBehavior& b) override {
    std::string entry = "copy " + ToUtf8(b.Target());
    for (const Text& f : b.Files()) entry += " " + ToUtf8(f);
    calls.push_back(entry);
  }
  void Show() override { calls.push_back("show"); }
  std::vector<std::string> calls;
};

class MainTest : public ::testing::Test {
 protected:
  // These globals outlive a test, so a debug switch or an ended program would otherwise leak into
  // the next one.
  void SetUp() override {
    gDebug = False;
    gVersion.clear();
    ResetProgramEnded();
    SetEnv("TOLVA_REGISTRY_DIR", dir.Str("registry"));
  }
  void TearDown() override { SetEnv("TOLVA_REGISTRY_DIR", ""); }

  // A Windows argument text, split as the Windows program splits it.
  void Run(const std::string& arguments) { RunPieces(SplitArguments(FromUtf8(arguments))); }
  void RunPieces(const std::vector<Text>& pieces) {
    Main(
        [this]() -> MainWindow& {
          if (!window) window = std::make_unique<FakeWindow>();
          return *window;
        },
        pieces);
  }
  // An options file with a target and files.
  std::string Options(const std::string& leaf, const std::u16string& target,
                      std::vector<std::u16string> files) {
    clsBehavior b;
    b.Target(target);
    for (auto& f : files) b.FileAdd(f);
    gVersion = u"1.01";
    SaveOptions(dir.Name(leaf), b);
    return dir.Str(leaf);
  }

  TempDir dir;
  // Members are built in this order and destroyed in reverse, so the directory outlives the home
  // that was given its path.
  ScopedDesktopHome home{dir.path()};
  RecordingDesktop desktop;
  std::unique_ptr<FakeWindow> window;
};

const std::string kIgnored = "\r\n This argument will be ignored.";

}  // namespace

TEST_F(MainTest, NoArgumentsShowsTheWindowAndSetsTheVersion) {
  Run("");
  EXPECT_EQ(gVersion, u"1.01");
  EXPECT_TRUE(desktop.messages.empty());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->calls, (std::vector<std::string>{"show"}));
  EXPECT_FALSE(ProgramHasEnded());
}

TEST_F(MainTest, SwitchesInAnyCaseAndInvalidPieces) {
  std::string a = Options("a.tlv", u"alpha", {u"x.txt"});
  // The two blanks after -debug enclose an empty piece, which is reported as an invalid argument
  // with no text. The opening message appears because -D came earlier.
  Run("-D -debug  /F " + a + " --d -fname.tlv");
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{
                                 "Invalid argument: -debug" + kIgnored,
                                 "Invalid argument: " + kIgnored,
                                 "Opening Options File " + a,
                                 "Invalid argument: --d" + kIgnored,
                                 "Invalid argument: -fname.tlv" + kIgnored,
                             }));
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(desktop.messages[0].title, u"Tolva");
  EXPECT_EQ(desktop.messages[2].icon, MsgIcon::Information);
  EXPECT_EQ(gDebug, True);
  EXPECT_EQ(window->calls, (std::vector<std::string>{"debug", "copy alpha x.txt", "show"}));
}

TEST_F(MainTest, FilenameNotSpecifiedThenInvalidNameEndsTheProgram) {
  for (std::string last : {"-f", "-F"}) {
    desktop.messages.clear();
    window.reset();
    ResetProgramEnded();
    // With nothing after it, the switch itself ends up as the name in the second message, in the
    // case it was typed.
    Run("-d " + last);
    EXPECT_EQ(desktop.Texts(),
              (std::vector<std::string>{"Filename not specified.",
                                        "Invalid Options Filename.(" + last + ")"}));
    EXPECT_EQ(desktop.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(desktop.messages[1].icon, MsgIcon::Critical);
    EXPECT_TRUE(ProgramHasEnded());
    EXPECT_EQ(window->calls, (std::vector<std::string>{"debug"}));  // never shown
  }
}

TEST_F(MainTest, DashFFollowedByASwitchIsAnInvalidName) {
  // -f takes the next piece as its name, so -d is refused as a name and never acts as a switch;
  // hence no window.
  Run("-f -d");
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{"Invalid Options Filename.(-d)"}));
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_FALSE(window);
}

TEST_F(MainTest, DebugTakesEffectFromItsPiece) {
  std::string a = Options("a.tlv", u"t", {});
  // Pieces act from left to right: debug is still off while the file loads, so no opening message
  // is shown.
  Run("-f " + a + " -d");
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(window->calls, (std::vector<std::string>{"copy t", "debug", "show"}));
}

TEST_F(MainTest, TwoFilesLoadIntoOneSettingsObject) {
  std::string a = Options("a.tlv", u"first", {u"a1", u"a2"});
  std::string b = Options("b.tlv", u"second", {u"b1"});
  // The second load replaces the target but appends to the list, hence a1 a2 b1 in the second
  // copy.
  Run("-f " + a + " -f " + b);
  EXPECT_EQ(window->calls,
            (std::vector<std::string>{"copy first a1 a2", "copy second a1 a2 b1", "show"}));
}

TEST_F(MainTest, AMissingFileIsReportedAndAFreshObjectCopied) {
  Run("-f " + dir.Str("none.tlv"));
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{"LoadOptions(): Error 53, File not found"}));
  // A failed load is not fatal: the window still gets the untouched object and is shown.
  EXPECT_EQ(window->calls, (std::vector<std::string>{"copy ", "show"}));
}

TEST_F(MainTest, ANameOfOddCodeUnitsIsNotFoundAndTheWindowIsShown) {
  for (const Text& odd :
       {Text(1, char16_t(0xD800)), Text(1, char16_t(0xDFFF)), Text(u"\U0010FFFF")}) {
    desktop.messages.clear();
    window.reset();
    RunPieces({u"-f", dir.Name("x") + odd + u".tlv"});
    EXPECT_EQ(desktop.Texts(),
              (std::vector<std::string>{"LoadOptions(): Error 53, File not found"}));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"copy ", "show"}));
  }
}

TEST(SplitArguments, SingleBlanksSplitAndQuotedPiecesHoldBlanks) {
  struct Case {
    Text text;
    std::vector<Text> pieces;
  };
  // Outside quotes each blank ends a piece, so a single blank alone gives two empty pieces, while
  // an empty text gives none. A quote opens a quoted stretch only as the first character of a
  // piece. In "a""b c" the second quote closes it, the third is then an ordinary character, and
  // the blank ends the piece a"b.
  const Case cases[] = {
      {u"", {}},
      {u"-d", {u"-d"}},
      {u"-f a.tlv", {u"-f", u"a.tlv"}},
      {u"-d  -f", {u"-d", u"", u"-f"}},
      {u" ", {u"", u""}},
      {u"-d ", {u"-d", u""}},
      {u"-f \"C:\\My Searches\\a b.tlv\"", {u"-f", u"C:\\My Searches\\a b.tlv"}},
      {u"\"a b\" -d", {u"a b", u"-d"}},
      {u"\"\"", {u""}},
      {u"\"\" \"\"", {u"", u""}},
      {u"\"a  b\"  c", {u"a  b", u"", u"c"}},
      // Unclosed, the quote runs to the end.
      {u"-f \"a b -d", {u"-f", u"a b -d"}},
      {u"\"", {u""}},
      // After the closing quote the piece goes on to the next blank.
      {u"\"a b\"c d", {u"a bc", u"d"}},
      {u"\"a\"\"b c\"", {u"a\"b", u"c\""}},
      // A quote inside a piece is a character like any other.
      {u"a\"b c\"", {u"a\"b", u"c\""}},
      {u"\t\"x y\"", {u"\t\"x", u"y\""}},
      {u"\"\u03a9 \u65e5\"", {u"\u03a9 \u65e5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.text), c.pieces) << ToUtf8(c.text);
}

TEST_F(MainTest, ANameWithABlankArrivesWholeWhenQuotedOrGivenAsOnePiece) {
  std::string spaced = Options("my options \xC3\xA9.tlv", u"spaced", {u"s.txt"});
  Run("-f \"" + spaced + "\"");
  RunPieces({u"-d", u"-f", FromUtf8(spaced)});
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{"Opening Options File " + spaced}));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"copy spaced s.txt", "show", "debug",
                                                     "copy spaced s.txt", "show"}));
  // Unquoted, it still falls apart at the blanks.
  desktop.messages.clear();
  // The run with -d left debug on; without this an opening message would join the expected texts.
  gDebug = False;
  Run("-f " + dir.Str("my") + " options.tlv");
  EXPECT_EQ(desktop.Texts(),
            (std::vector<std::string>{"LoadOptions(): Error 53, File not found",
                                      "Invalid argument: options.tlv" + kIgnored}));
}

TEST_F(MainTest, AssociationEndsTheProgramAfterEarlierPiecesTookEffect) {
  // -o ends the run at once: the file named after it brings no error message, while the earlier -d
  // has already reached the window.
  Run("-d -o -f whatever.tlv");
  EXPECT_EQ(desktop.Texts(),
            (std::vector<std::string>{"File association created for .tlv extension"}));
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Information);
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_EQ(window->calls, (std::vector<std::string>{"debug"}));
}

#ifndef _WIN32
// The registry stand-in's hive below a regular file cannot be written.
TEST_F(MainTest, AssociationThatCannotBeWritten) {
  dir.Write("file", "x");
  SetEnv("TOLVA_REGISTRY_DIR", dir.Str("file/registry"));
  Run("/O");
  EXPECT_EQ(desktop.Texts(),
            (std::vector<std::string>{"File association NOT created for .tlv extension"}));
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_FALSE(window);
}
#endif

TEST_F(MainTest, AnAbsolutePathIsANameWhereSlashSeparatesPaths) {
  std::string a = Options("abs.tlv", u"abs", {});
  // On POSIX the path starts with the same slash that introduces a switch; right after /f it is
  // taken as a name.
  Run("/f " + a);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(window->calls, (std::vector<std::string>{"copy abs", "show"}));
}
