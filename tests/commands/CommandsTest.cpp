// The main window's commands against the control objects: the search, the options files, the
// association, the results file's name, the other windows and the end of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Text.h"
#include "entry/basMain.h"
#include "options/basSaveOptions.h"
#include "platform/Shell.h"
#include "runtime/Files.h"
#include "runtime/basGlobal.h"
#include "runtime/basUtils.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedDesktopHome.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "ui/MainFormWindow.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/frmTreeView.h"

namespace fs = std::filesystem;

namespace {
const std::string kGif("GIF89a\x59\x00\x19\x00\x00\x00\x00;", 14);
constexpr Long kOptionsFlags = 0x84008;
constexpr Long kBrowseFlags = 0x85208;

using Strings = std::vector<std::string>;
using Texts = std::vector<Text>;

// A shell that answers every document it is asked to open with a given code.
class FakeShell : public platform::Shell {
 public:
  platform::ScopedShell installed{this};
  Long Execute(platform::WindowHandle, const Text& verb, const Text& file, const Text&, const Text&,
               Long) override {
    opened.push_back(ToUtf8(verb) + " " + ToUtf8(file));
    return answer;
  }
  platform::WindowHandle DesktopWindow() override { return 1; }
  Long StartProgram(const Text&, const std::vector<Text>&, Long) override { return 0; }
  Strings opened;
  Long answer = 42;
};

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() {
    ResetGlobalBehavior();
    ResetProgramEnded();
    gVersion = u"1.01";
    for (const char* name : {"search.gif", "clear.gif", "browse.gif"}) pictures.Write(name, kGif);
    form = std::make_unique<frmTolva>(FromUtf8(pictures.path().string()));
    form->Create();
  }
  ~CommandsTest() override {
    FileCloseAll();
    ResetGlobalBehavior();
    ResetProgramEnded();
  }

  void TypeFile(const Text& name) {
    form->txtFileToSearch.UserType(name);
    form->txtFileToSearch.UserLoseFocus();
  }
  // A search text and files typed into the window, then Go; what it did to the desktop alone.
  void Search(const Text& target, const std::vector<std::string>& leaves) {
    form->txtTarget.UserType(target);
    for (const std::string& leaf : leaves) TypeFile(dir.Name(leaf));
    Go();
  }
  void Go() {
    desktop.events.clear();
    desktop.messages.clear();
    form->picGo.UserClick();
  }
  Texts Entries() const {
    Texts out;
    for (Integer i = 0; i < form->cboFilesToSearch.ListCount(); ++i)
      out.push_back(form->cboFilesToSearch.List(i));
    return out;
  }
  std::string Results() const { return ToUtf8(form->txtResults.GetText()); }
  std::string Name(const std::string& leaf) const { return dir.Str(leaf); }
  static FileDialogAnswer Chosen(const Text& name) { return {true, name}; }
  // An options file that holds a search text and some files.
  Text OptionsFile(const std::string& leaf, const Text& target, const Texts& files) {
    clsBehavior b;
    b.Target(target);
    b.MatchesPerLine(1);
    b.DisplayFileNames(DisplayFileNames_Match);
    for (const Text& f : files) b.FileAdd(f);
    SaveOptions(dir.Name(leaf), b);
    return dir.Name(leaf);
  }

  RecordingDesktop desktop;
  TempDir pictures;
  TempDir dir;
  ScopedDesktopHome home{dir.path()};
  std::unique_ptr<frmTolva> form;
};

const Strings kBusyAndBack{"pointer: hourglass", "doevents", "doevents",
                           "pointer: default",   "doevents", "doevents"};
}  // namespace

TEST_F(CommandsTest, SearchShowsItsResultsAndTheirCount) {
  dir.Write("a.txt", "one cat\r\ntwo\r\n");
  dir.Write("b.txt", "no\r\ncat and cat\r\n");
  Search(u"cat", {"a.txt"});
  EXPECT_EQ(desktop.events, kBusyAndBack);
  EXPECT_EQ(Results(), Name("a.txt") + "\r\none cat\r\n");
  EXPECT_EQ(form->lblMatchCount.Caption(), u"1 match found");
  EXPECT_TRUE(form->lblMatchCount.Visible());
  EXPECT_FALSE(form->pb.Visible());
  EXPECT_EQ(desktop.pointer, Pointer::Default);
  EXPECT_EQ(gBehavior().Target(), u"cat");
  EXPECT_EQ(gBehavior().Files(), Texts{dir.Name("a.txt")});

  // A second search empties the box first and shows only its own count.
  TypeFile(dir.Name("b.txt"));
  form->cbDisplayLineNumbers.Value(1);
  Go();
  EXPECT_EQ(Results(),
            Name("a.txt") + "\r\n0001 one cat\r\n" + Name("b.txt") + "\r\n0002 cat and cat\r\n");
  EXPECT_EQ(form->lblMatchCount.Caption(), u"3 matches found");

  form->txtTarget.UserType(u"dog");
  Go();
  EXPECT_EQ(Results(), "");
  EXPECT_EQ(form->lblMatchCount.Caption(), u"0 matches found");
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, SearchWritesTheResultsFile) {
  dir.Write("a.txt", "x cat\r\n\xE9 cat\r\nno\r\n");
  dir.Write("out.txt", "earlier\r\n");
  form->cbOutputToFile.Value(1);
  form->txtOutputFile.UserType(dir.Name("out.txt"));
  form->cbOutputToForm.Value(0);
  Search(u"cat", {"a.txt"});
  EXPECT_EQ(dir.Read("out.txt"), Name("a.txt") + "\r\nx cat\r\n\xE9 cat\r\n");
  EXPECT_EQ(Results(), "");
  EXPECT_EQ(form->lblMatchCount.Caption(), u"2 matches found");
  EXPECT_EQ(desktop.events, kBusyAndBack);
}

// An empty list (the last entry removed by a double-click) still searches.
TEST_F(CommandsTest, SearchOverAnEmptyList) {
  dir.Write("a.txt", "cat\r\n");
  form->txtTarget.UserType(u"cat");
  TypeFile(dir.Name("a.txt"));
  form->cboFilesToSearch.UserDblClick();
  ASSERT_EQ(form->cboFilesToSearch.ListCount(), 0);
  Go();
  EXPECT_EQ(form->lblMatchCount.Caption(), u"0 matches found");
  EXPECT_EQ(desktop.events, kBusyAndBack);
}

TEST_F(CommandsTest, AFailedSearchKeepsWhatWasDoneAndRestoresThePointer) {
  dir.Write("a.txt", "cat\r\n");
  Search(u"cat", {"a.txt"});
  ASSERT_EQ(Results(), Name("a.txt") + "\r\ncat\r\n");

  form->txtMatchesPerLine.UserType(u"40000");
  Go();
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.Texts()[0], "GoClick(): Error 6, Overflow");
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(desktop.messages[0].title, u"oops");
  EXPECT_EQ(desktop.events, (Strings{"pointer: hourglass", "doevents", "doevents",
                                     "message: oops: GoClick(): Error 6, Overflow",
                                     "pointer: default", "doevents", "doevents"}));
  EXPECT_EQ(desktop.pointer, Pointer::Default);
  EXPECT_EQ(Results(), "");
  EXPECT_TRUE(form->pb.Visible());
  EXPECT_EQ(form->lblMatchCount.Caption(), u"1 match found");
  EXPECT_TRUE(form->lblMatchCount.Visible());

  // The next search that ends normally hides the progress bar again.
  form->txtMatchesPerLine.UserType(u"1");
  Go();
  EXPECT_FALSE(form->pb.Visible());
}

TEST_F(CommandsTest, AResultsFileThatCannotBeOpenedIsReportedUnderTheHourglass) {
  FakeShell shell;
  shell.answer = 31;
  dir.Write("a.txt", "cat\r\n");
  form->cbOutputToFile.Value(1);
  form->txtOutputFile.UserType(dir.Name("out.txt"));
  form->cbOpenResultsFile.Value(1);
  Search(u"cat", {"a.txt"});
  EXPECT_EQ(shell.opened, Strings{"Open " + Name("out.txt")});
  EXPECT_EQ(desktop.events, (Strings{"pointer: hourglass", "doevents", "doevents",
                                     "message: Tolva: No association for file extension",
                                     "pointer: default", "doevents", "doevents"}));
  EXPECT_EQ(desktop.messages[0].icon, MsgIcon::None);
  EXPECT_EQ(form->lblMatchCount.Caption(), u"1 match found");
  EXPECT_EQ(dir.Read("out.txt"), Name("a.txt") + "\r\ncat\r\n");
}

// Go with Open After Searching set never hands a results file that would run a program to the
// shell: it says so under the hourglass instead. A name of a type that runs is not even written
// (Windows); results that make a desktop entry of a plain name become one only once written.
TEST_F(CommandsTest, AResultsFileThatWouldRunAProgramIsNotOpened) {
  FakeShell shell;
#ifdef _WIN32
  const std::string leaf = "evil.bat";
  dir.Write("a.txt", "echo cat > marker.txt\r\n");
  const std::string message =
      "message: oops: Error 75 ( Path/File access error) attepting to open <" + Name(leaf);
  const char16_t* count = u"0 matches found";
#else
  const std::string leaf = "evil.txt";
  dir.Write("a.txt", "[Desktop Entry] cat\r\n");
  form->obDisplayFileNames_Never.Value(True);
  const std::string message =
      "message: oops: ShowResultsFile(): Error 70, Permission denied: " + Name(leaf) +
      " would run a program when opened";
  const char16_t* count = u"1 match found";
#endif
  form->cbOutputToFile.Value(1);
  form->txtOutputFile.UserType(dir.Name(leaf));
  form->cbOpenResultsFile.Value(1);
  Search(u"cat", {"a.txt"});
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(desktop.events, (Strings{"pointer: hourglass", "doevents", "doevents", message,
                                     "pointer: default", "doevents", "doevents"}));
  EXPECT_EQ(form->lblMatchCount.Caption(), count);
#ifdef _WIN32
  EXPECT_FALSE(std::filesystem::exists(dir.path() / leaf));
#else
  EXPECT_EQ(dir.Read(leaf), dir.Read("a.txt"));
#endif
}

// A results file the search refused as unusable is not opened after it: it holds nothing of the
// search, and it may be a searched file or another user's. The next search that writes its
// results file opens it again.
TEST_F(CommandsTest, AResultsFileTheSearchRefusedIsNotOpened) {
  FakeShell shell;
  dir.Write("a.txt", "cat\r\n");
  form->cbOutputToFile.Value(1);
  form->cbOpenResultsFile.Value(1);
  form->txtOutputFile.UserType(dir.Name("a.txt"));
  Search(u"cat", {"a.txt"});
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(desktop.events,
            (Strings{"pointer: hourglass", "doevents", "doevents",
                     "message: oops: Error 75 ( Path/File access error) attepting to open <" +
                         Name("a.txt"),
                     "pointer: default", "doevents", "doevents"}));
  EXPECT_EQ(dir.Read("a.txt"), "cat\r\n");

  form->txtOutputFile.UserType(dir.Name("out.txt"));
  Go();
  EXPECT_EQ(shell.opened, Strings{"Open " + Name("out.txt")});
  EXPECT_EQ(desktop.events, kBusyAndBack);
  EXPECT_EQ(dir.Read("out.txt"), Name("a.txt") + "\r\ncat\r\n");
}

TEST_F(CommandsTest, SetBusy) {
  struct Case {
    Boolean busy;
    const char* pointer;
  };
  for (const Case& c : {Case{True, "pointer: hourglass"}, Case{False, "pointer: default"},
                        Case{1, "pointer: default"}}) {
    desktop.events.clear();
    SetBusy(c.busy);
    EXPECT_EQ(desktop.events, (Strings{c.pointer, "doevents", "doevents"})) << c.busy;
  }
}

TEST_F(CommandsTest, CancelledDialogsChangeNothingAndSayNothing) {
  form->txtOutputFile.UserType(u"kept.txt");
  TypeFile(u"a.txt");
  form->mnuLoadOptions.UserClick();
  form->mnuSaveOptions.UserClick();
  form->picBrowse1.UserClick();
  EXPECT_EQ(desktop.events, (Strings{"dialog: open", "dialog: save", "dialog: save"}));
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(Entries(), Texts{u"a.txt"});
  EXPECT_EQ(form->txtOutputFile.GetText(), u"kept.txt");
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // Save Options has copied the controls before its dialog.
  EXPECT_EQ(gBehavior().Files(), Texts{u"a.txt"});
}

TEST_F(CommandsTest, OptionsDialogsGetTheirSettings) {
  form->mnuLoadOptions.UserClick();
  form->mnuSaveOptions.UserClick();
  ASSERT_EQ(desktop.dialogs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const FileDialogRequest& r = desktop.dialogs[i];
    EXPECT_EQ(r.save, i == 1);
    EXPECT_EQ(r.flags, kOptionsFlags);
    EXPECT_EQ(r.maxFileSize, 4096);
    EXPECT_EQ(r.defaultExt, u".tlv");
    EXPECT_EQ(r.filter, u"");
    EXPECT_EQ(r.dialogTitle, u"");
    EXPECT_EQ(r.initDir, u"");
  }
  EXPECT_EQ(form->cdlInputFileName.CancelError(), True);
  EXPECT_EQ(form->cdlOutputfileName.CancelError(), True);
}

TEST_F(CommandsTest, LoadOptionsAppendsToTheListOfTheLastSearch) {
  dir.Write("a.txt", "cat\r\n");
  dir.Write("b.txt", "cat\r\n");
  Search(u"cat", {"a.txt", "b.txt"});
  Text options = OptionsFile("c.tlv", u"dog", {dir.Name("c.txt")});
  desktop.dialogAnswers = {Chosen(options), Chosen(options)};
  form->mnuLoadOptions.UserClick();
  EXPECT_EQ(Entries(), (Texts{dir.Name("a.txt"), dir.Name("b.txt"), dir.Name("c.txt")}));
  EXPECT_EQ(form->txtTarget.GetText(), u"dog");
  EXPECT_TRUE(form->picGo.Visible());
  form->mnuLoadOptions.UserClick();
  EXPECT_EQ(Entries(),
            (Texts{dir.Name("a.txt"), dir.Name("b.txt"), dir.Name("c.txt"), dir.Name("c.txt")}));
  EXPECT_EQ(form->cdlInputFileName.FileName(), options);
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, LoadingAMissingFileShowsAFreshSettingsObject) {
  form->txtTarget.UserType(u"cat");
  TypeFile(u"a.txt");
  form->cbOutputToForm.Value(1);
  form->cbOpenResultsFile.Value(1);
  ASSERT_TRUE(form->picGo.Visible());
  desktop.dialogAnswers = {Chosen(dir.Name("missing"))};
  form->mnuLoadOptions.UserClick();
  EXPECT_EQ(desktop.Texts(), Strings{"LoadOptions(): Error 53, File not found"});
  EXPECT_EQ(form->txtTarget.GetText(), u"");
  EXPECT_EQ(Entries(), Texts{});
  EXPECT_EQ(form->txtMatchesPerLine.GetText(), u"1");
  for (CheckBox* c :
       {&form->cbCaseSensitive, &form->cbDisplayLineNumbers, &form->cbDisplayLineofText,
        &form->cbOutputToForm, &form->cbOutputToFile, &form->cbOpenResultsFile,
        &form->cbAppendToOutputFile, &form->cbMatchWholeWordsOnly})
    EXPECT_EQ(c->Value(), 0) << c->Name();
  EXPECT_TRUE(form->obDisplayFileNames_Match.Value());
  EXPECT_FALSE(form->picGo.Visible());
}

TEST_F(CommandsTest, SaveOptionsWithTheBlankStartUpEntryStoresOneEmptyName) {
  desktop.dialogAnswers = {Chosen(dir.Name("saved.tlv"))};
  form->mnuSaveOptions.UserClick();
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(dir.Read("saved.tlv"),
            "Tolva version = 1.01\r\nFalse\r\n 2 \r\nFalse\r\nTrue\r\n\r\n 1 \r\nFalse\r\n"
            "False\r\n\r\nFalse\r\nTrue\r\n\r\nFalse\r\n\r\n");
  EXPECT_EQ(form->cdlOutputfileName.FileName(), dir.Name("saved.tlv"));
}

TEST_F(CommandsTest, SaveOptionsStopsAtAnEmptyNameAndReportsItsErrors) {
  desktop.dialogAnswers = {Chosen(u"")};
  form->mnuSaveOptions.UserClick();
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));

  form->txtMatchesPerLine.UserType(u"40000");
  desktop.dialogs.clear();
  form->mnuSaveOptions.UserClick();
  EXPECT_EQ(desktop.Texts(), Strings{"mnuSaveOptions_Click(): Error 6, Overflow"});
  EXPECT_TRUE(desktop.dialogs.empty());
}

TEST_F(CommandsTest, SavedOptionsLoadBackIntoTheWindow) {
  form->txtTarget.UserType(u"needle");
  TypeFile(u"one.txt");
  form->cbCaseSensitive.Value(1);
  form->obDisplayFileNames_Never.Value(True);
  desktop.dialogAnswers = {Chosen(dir.Name("round.tlv")), Chosen(dir.Name("round.tlv"))};
  form->mnuSaveOptions.UserClick();
  form->picClear.UserClick();
  form->ResetToDefaults(True);
  form->txtTarget.UserType(u"");
  form->mnuLoadOptions.UserClick();
  EXPECT_EQ(form->txtTarget.GetText(), u"needle");
  EXPECT_EQ(form->cbCaseSensitive.Value(), 1);
  EXPECT_TRUE(form->obDisplayFileNames_Never.Value());
  // gBehavior held one.txt since the save; the file adds it again.
  EXPECT_EQ(Entries(), (Texts{u"one.txt", u"one.txt"}));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, ResultsFileChoiceInheritsTheDialogsLastSettings) {
  // Unused yet, the component shows its defaults, and a cancel changes none of them.
  form->picBrowse1.UserClick();
  ASSERT_EQ(desktop.dialogs.size(), 1u);
  EXPECT_TRUE(desktop.dialogs[0].save);
  EXPECT_EQ(desktop.dialogs[0].flags, 0);
  EXPECT_EQ(desktop.dialogs[0].maxFileSize, 260);
  EXPECT_EQ(form->cdlInputFileName.CancelError(), False);

  desktop.dialogAnswers = {Chosen(dir.Name("x.txt")), Chosen(dir.Name("r.txt"))};
  form->picBrowse.UserClick();
  form->picBrowse1.UserClick();
  ASSERT_EQ(desktop.dialogs.size(), 3u);
  const FileDialogRequest& save = desktop.dialogs[2];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.flags, kBrowseFlags);
  EXPECT_EQ(save.maxFileSize, 4096);
  EXPECT_EQ(save.fileName, dir.Name("x.txt"));
  EXPECT_EQ(save.defaultExt, u"");
  EXPECT_EQ(form->txtOutputFile.GetText(), dir.Name("r.txt"));

  // Browse after Load Options has the default extension of the options files.
  form->mnuLoadOptions.UserClick();
  form->picBrowse.UserClick();
  ASSERT_EQ(desktop.dialogs.size(), 5u);
  EXPECT_EQ(desktop.dialogs[4].defaultExt, u".tlv");
  EXPECT_EQ(desktop.dialogs[4].flags, kBrowseFlags);
  EXPECT_EQ(form->cdlInputFileName.CancelError(), True);
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, ResultsFileChoiceIgnoresItsErrors) {
  form->txtOutputFile.UserType(u"kept.txt");
  // Longer than the component's buffer of 260 characters.
  desktop.dialogAnswers = {Chosen(Text(300, u'x'))};
  form->picBrowse1.UserClick();
  EXPECT_EQ(form->txtOutputFile.GetText(), u"kept.txt");
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, AssociationQuestion) {
  struct Case {
    MsgAnswer answer;
    bool hiveWritable;
    Strings texts;
  };
  const std::string question = "Do you want to to add a File Association to the extension .tlv?";
  for (const Case& c :
       {Case{MsgAnswer::No, true, {question}},
        Case{MsgAnswer::Yes, true, {question, "File association created for .tlv extension"}},
        Case{MsgAnswer::Yes,
             false,
             {question, "File association NOT created for .tlv extension"}}}) {
    TempDir hive;
    // A hive below a regular file cannot be written, whoever runs the test.
    if (!c.hiveWritable) hive.Write("file", "x");
    ScopedEnv env("TOLVA_REGISTRY_DIR", hive.Str(c.hiveWritable ? "registry" : "file/registry"));
    desktop.messages.clear();
    desktop.answers = {c.answer};
    form->cmdCreateAssociation.UserClick();
    EXPECT_EQ(desktop.Texts(), c.texts);
    ASSERT_FALSE(desktop.messages.empty());
    EXPECT_EQ(desktop.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(desktop.messages[0].icon, MsgIcon::Question);
    for (const ShownMessage& m : desktop.messages) EXPECT_EQ(m.title, u"Tolva");
    if (desktop.messages.size() == 2) {
      EXPECT_EQ(desktop.messages[1].buttons, MsgButtons::OK);
      EXPECT_EQ(desktop.messages[1].icon, MsgIcon::Information);
    }
    bool registered = fs::exists(hive.path() / "registry" / "HKEY_CLASSES_ROOT" / "%2Etlv");
    EXPECT_EQ(registered, c.answer == MsgAnswer::Yes && c.hiveWritable);
  }
}

TEST_F(CommandsTest, GenerateFileNameInTheTemporaryDirectory) {
  ScopedEnv tmp("TMPDIR", dir.path().string());
  form->cbOutputToFile.Value(1);
  form->cmdGenerateOutputFile.UserClick();
  EXPECT_EQ(form->txtOutputFile.GetText(), dir.Name("Tolva0001.txt"));
  for (Control* c :
       std::vector<Control*>{&form->txtOutputFile, &form->picBrowse1, &form->cmdGenerateOutputFile,
                             &form->cbOpenResultsFile, &form->cbAppendToOutputFile})
    EXPECT_TRUE(c->Visible()) << c->Name();
  // The name is taken once a search has written the file.
  dir.Write("a.txt", "cat\r\n");
  Search(u"cat", {"a.txt"});
  form->cmdGenerateOutputFile.UserClick();
  EXPECT_EQ(form->txtOutputFile.GetText(), dir.Name("Tolva0002.txt"));
}

TEST_F(CommandsTest, AboutAndTreeViewOpenBesideTheWindow) {
  form->About.UserClick();
  EXPECT_TRUE(AboutForm().Visible());
  form->cmdTreeView.UserClick();
  EXPECT_TRUE(TreeViewForm().Visible());
  EXPECT_TRUE(form->Loaded());
  EXPECT_TRUE(desktop.messages.empty());
  AboutForm().Unload();
  TreeViewForm().Unload();
}

TEST_F(CommandsTest, ExitEndsTheProgramAndClosesItsFiles) {
  dir.Write("a.txt", "x\r\n");
  FileOpen(1, dir.Name("a.txt"), OpenMode::Input);
  form->About.UserClick();
  EXPECT_THROW(form->Exit.UserClick(), ProgramEnded);
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_EQ(desktop.events.back(), "end");
  EXPECT_FALSE(FileIsOpen(1));
  AboutForm().Unload();
}

// The program's own window, through the entry: the only test that makes it (it lives to the end).
// A search loaded with -f can be run at once: the count and the Go button are judged again.
TEST_F(CommandsTest, TheEntryMakesTheProgramsWindowAtItsFirstUse) {
  dir.Write("c.txt", "a dog\r\ncat\r\n");
  dir.Write("d.txt", "dog dog\r\n");
  clsBehavior search;
  search.Target(u"dog");
  search.MatchesPerLine(1);
  search.DisplayFileNames(DisplayFileNames_Match);
  search.OutputToForm(True);
  search.DisplayLineOfText(True);
  search.FileAdd(dir.Name("c.txt"));
  search.FileAdd(dir.Name("d.txt"));
  const Text options = dir.Name("start.tlv");
  SaveOptions(options, search);
  ASSERT_FALSE(MainFormExists());
  gDebug = False;
  Main(MainFormWindow, {u"-d", u"-f", options});
  gDebug = False;
  EXPECT_EQ(desktop.Texts(), Strings{"Opening Options File " + ToUtf8(options)});
  ASSERT_TRUE(MainFormExists());
  frmTolva& window = MainForm();
  EXPECT_TRUE(window.Visible());
  EXPECT_TRUE(window.lblDebug.Visible());
  EXPECT_EQ(window.txtTarget.GetText(), u"dog");
  EXPECT_EQ(window.cboFilesToSearch.ListCount(), 2);
  EXPECT_EQ(window.cboFilesToSearch.List(0), dir.Name("c.txt"));
  EXPECT_EQ(window.lblSelectedFileCount.Caption(), u"2 files will be searched.");
  EXPECT_TRUE(window.picGo.Visible());
  EXPECT_FALSE(ProgramHasEnded());
  window.picGo.UserClick();
  EXPECT_EQ(ToUtf8(window.txtResults.GetText()),
            Name("c.txt") + "\r\na dog\r\n" + Name("d.txt") + "\r\ndog dog\r\n");
  EXPECT_EQ(window.lblMatchCount.Caption(), u"3 matches found");
}

TEST_F(CommandsTest, DroppedFilesAndFoldersJoinTheListInTheirOrder) {
  fs::create_directories(dir.path() / "logs");
  dir.Write("a.txt", "cat\r\n");
  form->txtTarget.UserType(u"cat");
  form->UserDrop({dir.Name("a.txt"), dir.Name("logs"), dir.Name("missing.txt")});
  EXPECT_EQ(Entries(), (Texts{dir.Name("a.txt"), dir.Name("logs"), dir.Name("missing.txt")}));
  EXPECT_EQ(form->cboFilesToSearch.ListIndex(), 2);
  EXPECT_EQ(form->txtFileToSearch.GetText(), u"");
  EXPECT_TRUE(form->picGo.Visible());
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, AnOptionsFileDroppedAloneIsLoadedAndWithOthersIsAnEntry) {
  dir.Write("a.txt", "cat\r\n");
  TypeFile(dir.Name("a.txt"));
  const Text options = OptionsFile("saved.TLV", u"dog", {dir.Name("c.txt")});
  form->UserDrop({options});
  // As Load Options: the file's names join those of the last search (none), and the whole list
  // goes into the window.
  EXPECT_EQ(Entries(), (Texts{dir.Name("c.txt")}));
  EXPECT_EQ(form->txtTarget.GetText(), u"dog");
  EXPECT_TRUE(form->picGo.Visible());
  EXPECT_TRUE(desktop.dialogs.empty()) << "no dialog for a dropped options file";

  form->UserDrop({options, dir.Name("a.txt")});
  EXPECT_EQ(Entries(), (Texts{dir.Name("c.txt"), options, dir.Name("a.txt")}));
  EXPECT_EQ(form->txtTarget.GetText(), u"dog");

  fs::create_directories(dir.path() / "folder.tlv");
  form->UserDrop({dir.Name("folder.tlv")});
  EXPECT_EQ(Entries().back(), dir.Name("folder.tlv")) << "a folder is never an options file";
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CommandsTest, TheCountLabelOfAListWithFoldersCountsEntriesByKind) {
  fs::create_directories(dir.path() / "one");
  fs::create_directories(dir.path() / "two");
  struct Case {
    std::vector<std::string> leaves;
    const char16_t* label;
  };
  for (const Case& c : {
           Case{{"a.txt"}, u"1 file will be searched."},
           Case{{"a.txt", "b.txt"}, u"2 files will be searched."},
           Case{{"one"}, u"1 folder will be searched."},
           Case{{"one", "two"}, u"2 folders will be searched."},
           Case{{"a.txt", "one"}, u"1 file and 1 folder will be searched."},
           Case{{"one", "a.txt", "b.txt", "two", "one"},
                u"2 files and 3 folders will be searched."},
       }) {
    form->picClear.UserClick();
    for (const std::string& leaf : c.leaves) TypeFile(dir.Name(leaf));
    EXPECT_EQ(form->lblSelectedFileCount.Caption(), c.label) << c.leaves.size();
  }
  // An entry that becomes another one is looked at anew.
  form->picClear.UserClick();
  TypeFile(dir.Name("one"));
  form->cboFilesToSearch.ListIndex(0);
  form->cboFilesToSearch.UserDblClick();
  TypeFile(dir.Name("a.txt"));
  EXPECT_EQ(form->lblSelectedFileCount.Caption(), u"1 file will be searched.");
}
