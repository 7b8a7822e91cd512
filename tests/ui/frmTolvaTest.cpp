#include <gtest/gtest.h>

#include <memory>

#include "common/RuntimeError.h"
#include "platform/Paths.h"
#include "runtime/Files.h"
#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"
#include "ui/frmTolva.h"

namespace {
const std::string kGif("GIF89a\x59\x00\x19\x00\x00\x00\x00;", 14);

class FrmTolvaTest : public ::testing::Test {
 protected:
  FrmTolvaTest() {
    ResetGlobalBehavior();
    ResetProgramEnded();
    for (const char* name : {"search.gif", "clear.gif", "browse.gif"}) pictures.Write(name, kGif);
  }
  ~FrmTolvaTest() override { ResetProgramEnded(); }

  frmTolva& Started() {
    form = std::make_unique<frmTolva>(FromUtf8(pictures.path().string()));
    form->Create();
    return *form;
  }
  // The user types a name into the file box and moves the focus away.
  void TypeFile(const Text& name) {
    form->txtFileToSearch.UserType(name);
    form->txtFileToSearch.UserLoseFocus();
  }
  std::vector<Text> Entries() const {
    std::vector<Text> out;
    for (Integer i = 0; i < form->cboFilesToSearch.ListCount(); ++i)
      out.push_back(form->cboFilesToSearch.List(i));
    return out;
  }
  std::vector<Control*> ResultsFileControls() const {
    return {&form->txtOutputFile, &form->picBrowse1, &form->cmdGenerateOutputFile,
            &form->cbOpenResultsFile, &form->cbAppendToOutputFile};
  }

  RecordingDesktop desktop;
  TempDir pictures;
  std::unique_ptr<frmTolva> form;
};

using Texts = std::vector<Text>;
}  // namespace

TEST_F(FrmTolvaTest, StartUpState) {
  frmTolva& f = Started();
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(f.tabMenu.Tab(), 0);
  EXPECT_EQ(f.tabMenu.TabIndex(), 1);
  for (TextBox* box : {&f.txtTarget, &f.txtFileToSearch, &f.txtResults, &f.txtOutputFile})
    EXPECT_EQ(box->GetText(), u"") << box->Name();
  EXPECT_EQ(Entries(), Texts{u""});
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), 0);
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"");
  for (Control* c :
       std::vector<Control*>{&f.lblMatchCount, &f.picGo, &f.pb, &f.lblDebug, &f.cmdTreeView})
    EXPECT_FALSE(c->Visible()) << c->Name();
  for (Control* c : ResultsFileControls()) EXPECT_FALSE(c->Visible()) << c->Name();
  EXPECT_EQ(f.cbCaseSensitive.Value(), 0);
  EXPECT_EQ(f.cbDisplayLineNumbers.Value(), 0);
  EXPECT_TRUE(f.obDisplayFileNames_Match.Value());
  EXPECT_FALSE(f.obDisplayFileNames_Always.Value() || f.obDisplayFileNames_NoMatch.Value() ||
               f.obDisplayFileNames_Never.Value());
  EXPECT_EQ(f.cbDisplayLineofText.Value(), 1);
  EXPECT_EQ(f.cbOutputToForm.Value(), 1);
  EXPECT_EQ(f.txtMatchesPerLine.GetText(), u"1");
  EXPECT_EQ(f.cbMatchWholeWordsOnly.Value(), 0);
  EXPECT_EQ(f.cbOutputToFile.Value(), 0);
  EXPECT_EQ(f.cbAppendToOutputFile.Value(), 0);
  EXPECT_EQ(f.cbOpenResultsFile.Value(), 0);
  EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), u"match per line");
  EXPECT_EQ(f.pb.Min(), 1);
  EXPECT_EQ(f.picGo.Image().path, FromUtf8(pictures.Str("search.gif")));
  EXPECT_EQ(f.picClear.Image().path, FromUtf8(pictures.Str("clear.gif")));
  EXPECT_EQ(f.picBrowse.Image().path, FromUtf8(pictures.Str("browse.gif")));
  EXPECT_EQ(f.picBrowse1.Image().path, FromUtf8(pictures.Str("browse.gif")));
  EXPECT_EQ(f.Caption(), u"Tolva");
  EXPECT_EQ(f.cboFilesToSearch.ToolTipText(), u"Files to be grepped");
}

TEST_F(FrmTolvaTest, AMissingOrBadPictureEndsTheProgramBeforeTheWindowIsShown) {
  struct Case {
    const char* damage;
    MsgAnswer answer;
    std::string report;
  };
  for (const Case& c :
       {Case{"missing", MsgAnswer::OK, "InitGraphics(): Error 53, File not found"},
        Case{"garbage", MsgAnswer::Cancel, "InitGraphics(): Error 481, Invalid picture"}}) {
    RecordingDesktop d;
    ResetProgramEnded();
    TempDir dir;
    dir.Write("search.gif", kGif);
    dir.Write("browse.gif", kGif);
    if (std::string(c.damage) == "garbage") dir.Write("clear.gif", "GIF");
    d.answers = {MsgAnswer::OK, c.answer};
    frmTolva f(FromUtf8(dir.path().string()));
    EXPECT_THROW(f.Show(), ProgramEnded);
    ASSERT_EQ(d.messages.size(), 2u) << c.damage;
    EXPECT_EQ(ToUtf8(d.messages[0].prompt), c.report);
    EXPECT_EQ(d.messages[0].title, u"oops");
    EXPECT_EQ(d.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(d.messages[1].prompt, u"The program cannot continue.");
    EXPECT_EQ(d.messages[1].title, u"Fatal Error");
    EXPECT_EQ(d.messages[1].icon, MsgIcon::Critical);
    EXPECT_EQ(d.messages[1].buttons, MsgButtons::OKCancel);
    EXPECT_TRUE(d.ended);
    EXPECT_FALSE(f.Loaded());
    EXPECT_FALSE(f.Visible());
    // The start-up stopped: the list never got its blank entry.
    EXPECT_EQ(f.cboFilesToSearch.ListCount(), 0);
  }
}

TEST_F(FrmTolvaTest, MinimumMatchesBoxKeepsOnlyPositiveNumbers) {
  frmTolva& f = Started();
  struct Case {
    Text typed, shown, suffix;
  };
  for (const Case& c :
       {Case{u"0", u"1", u"match per line"}, Case{u"-3", u"1", u"match per line"},
        Case{u"x", u"1", u"match per line"}, Case{u"", u"1", u"match per line"},
        Case{u"1.0", u"1.0", u"match per line"}, Case{u"2", u"2", u"matches per line"},
        Case{u"0.5", u"0.5", u"matches per line"}, Case{u"2.5", u"2.5", u"matches per line"}}) {
    f.txtMatchesPerLine.UserType(u"7");
    f.txtMatchesPerLine.UserType(c.typed);
    EXPECT_EQ(f.txtMatchesPerLine.GetText(), c.shown) << ToUtf8(c.typed);
    EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), c.suffix) << ToUtf8(c.typed);
  }
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(FrmTolvaTest, ResultsFileControlsFollowTheirCheckBox) {
  frmTolva& f = Started();
  f.cbOutputToFile.UserClick();
  for (Control* c : ResultsFileControls()) EXPECT_TRUE(c->Visible()) << c->Name();
  f.txtOutputFile.UserType(u"/tmp/out.txt");
  f.cbOutputToFile.Value(0);
  for (Control* c : ResultsFileControls()) EXPECT_FALSE(c->Visible()) << c->Name();
  EXPECT_EQ(f.txtOutputFile.GetText(), u"/tmp/out.txt");
}

TEST_F(FrmTolvaTest, ResetToDefaultsRestoresOnlyTheOptions) {
  frmTolva& f = Started();
  f.txtTarget.UserType(u"needle");
  TypeFile(u"/a.txt");
  f.txtResults.AppendText(u"line\r\n");
  f.tabMenu.UserSelectTab(1);
  f.cbCaseSensitive.UserClick();
  f.cbDisplayLineNumbers.UserClick();
  f.obDisplayFileNames_Never.UserClick();
  f.cbDisplayLineofText.UserClick();
  f.cbOutputToForm.UserClick();
  f.txtMatchesPerLine.UserType(u"3");
  f.cbMatchWholeWordsOnly.UserClick();
  f.cbOutputToFile.UserClick();
  f.cbAppendToOutputFile.UserClick();
  f.cbOpenResultsFile.UserClick();
  f.txtOutputFile.UserType(u"/tmp/out.txt");

  f.cmdResetToDeaults.UserClick();
  EXPECT_EQ(f.cbCaseSensitive.Value(), 0);
  EXPECT_EQ(f.cbDisplayLineNumbers.Value(), 0);
  EXPECT_TRUE(f.obDisplayFileNames_Match.Value());
  EXPECT_FALSE(f.obDisplayFileNames_Never.Value());
  EXPECT_EQ(f.cbDisplayLineofText.Value(), 1);
  EXPECT_EQ(f.cbOutputToForm.Value(), 1);
  EXPECT_EQ(f.txtMatchesPerLine.GetText(), u"1");
  EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), u"match per line");
  EXPECT_EQ(f.cbMatchWholeWordsOnly.Value(), 0);
  EXPECT_EQ(f.cbOutputToFile.Value(), 0);
  EXPECT_EQ(f.cbAppendToOutputFile.Value(), 0);
  EXPECT_EQ(f.cbOpenResultsFile.Value(), 0);
  for (Control* c : ResultsFileControls()) EXPECT_FALSE(c->Visible()) << c->Name();
  EXPECT_EQ(f.txtOutputFile.GetText(), u"/tmp/out.txt");
  EXPECT_EQ(f.txtTarget.GetText(), u"needle");
  EXPECT_EQ(Entries(), Texts{u"/a.txt"});
  EXPECT_EQ(f.txtResults.GetText(), u"line\r\n");
  EXPECT_EQ(f.tabMenu.Tab(), 1);
}

TEST_F(FrmTolvaTest, ResetToDefaultsWithTheBoxAlreadyAtOneRunsNoValidation) {
  frmTolva& f = Started();
  f.lblMinMatchesSuffix.Caption(u"untouched");
  f.ResetToDefaults(False);
  EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), u"untouched");
}

TEST_F(FrmTolvaTest, TypedFileMovesIntoTheListWhenTheBoxLosesTheFocus) {
  frmTolva& f = Started();
  f.txtTarget.UserType(u"needle");
  EXPECT_FALSE(f.picGo.Visible());  // only the blank start-up entry
  TypeFile(u"C:\\a.txt");
  EXPECT_EQ(Entries(), Texts{u"C:\\a.txt"});
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), 0);
  EXPECT_EQ(f.cboFilesToSearch.GetText(), u"C:\\a.txt");
  EXPECT_EQ(f.txtFileToSearch.GetText(), u"");
  EXPECT_TRUE(f.picGo.Visible());
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"1 file will be searched.");

  f.txtFileToSearch.UserLoseFocus();  // empty box: nothing added
  EXPECT_EQ(Entries(), Texts{u"C:\\a.txt"});

  TypeFile(u"C:\\a.txt");
  EXPECT_EQ(Entries(), (Texts{u"C:\\a.txt", u"C:\\a.txt"}));
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), 1);
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"2 files will be searched.");

  f.txtTarget.UserType(u"");
  EXPECT_FALSE(f.picGo.Visible());
  f.txtTarget.UserType(u"  ");
  EXPECT_TRUE(f.picGo.Visible());
}

TEST_F(FrmTolvaTest, BrowseAddsEveryChosenFile) {
  frmTolva& f = Started();
  struct Case {
    Text answer;
    Texts entries;
  };
  const Text sep(1, platform::PathSeparator());
  for (const Case& c :
       {Case{u"/data/one.txt", {u"/data/one.txt"}},
        Case{Text(u"/data\0a.txt\0b.txt\0c.txt", 23),
             {u"/data" + sep + u"a.txt", u"/data" + sep + u"b.txt", u"/data" + sep + u"c.txt"}},
        Case{Text(u"/\0a.txt\0b.txt", 13), {u"/" + sep + u"a.txt", u"/" + sep + u"b.txt"}}}) {
    f.picClear.UserClick();
    desktop.dialogAnswers.push_back({true, c.answer});
    f.picBrowse.UserClick();
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(f.cboFilesToSearch.ListIndex(), Integer(c.entries.size() - 1));
    EXPECT_EQ(f.txtFileToSearch.GetText(), u"");
  }
  EXPECT_TRUE(desktop.messages.empty());
  const FileDialogRequest& r = desktop.dialogs.back();
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.flags, 0x85208);
  EXPECT_EQ(r.maxFileSize, 4096);
  EXPECT_EQ(r.filter, u"");
  EXPECT_EQ(r.dialogTitle, u"");
  EXPECT_EQ(r.initDir, u"");
}

TEST_F(FrmTolvaTest, BrowseKeepsTheDialogsLastNameAndDefaultExtension) {
  frmTolva& f = Started();
  f.cdlInputFileName.DefaultExt(u".tlv");
  desktop.dialogAnswers.push_back({true, u"/data/one.txt"});
  f.picBrowse.UserClick();
  f.picBrowse.UserClick();  // cancelled
  ASSERT_EQ(desktop.dialogs.size(), 2u);
  EXPECT_EQ(desktop.dialogs[0].fileName, u"");
  EXPECT_EQ(desktop.dialogs[1].fileName, u"/data/one.txt");
  EXPECT_EQ(desktop.dialogs[1].defaultExt, u".tlv");
  EXPECT_EQ(Entries(), Texts{u"/data/one.txt"});
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(FrmTolvaTest, BrowseReportsOtherErrorsAndKeepsTheList) {
  frmTolva& f = Started();
  TypeFile(u"/kept.txt");
  desktop.dialogAnswers.push_back({true, Text(5000, u'x')});
  f.picBrowse.UserClick();
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(ToUtf8(desktop.messages[0].prompt),
            "Browse( ): Error 20476, The FileName buffer is too small to store the selected file "
            "name(s)");
  EXPECT_EQ(Entries(), Texts{u"/kept.txt"});
}

TEST_F(FrmTolvaTest, ClearEmptiesTheListButLeavesTheCountLabel) {
  frmTolva& f = Started();
  f.txtTarget.UserType(u"needle");
  TypeFile(u"/a.txt");
  TypeFile(u"/b.txt");
  f.txtFileToSearch.UserType(u"/typed");
  f.txtResults.AppendText(u"x\r\n");
  f.lblMatchCount.Visible(True);

  f.picClear.UserClick();
  EXPECT_EQ(f.cboFilesToSearch.ListCount(), 0);
  EXPECT_EQ(f.txtFileToSearch.GetText(), u"");
  EXPECT_EQ(f.txtResults.GetText(), u"");
  EXPECT_FALSE(f.picGo.Visible());
  EXPECT_FALSE(f.lblMatchCount.Visible());
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"2 files will be searched.");

  TypeFile(u"/c.txt");
  EXPECT_EQ(Entries(), Texts{u"/c.txt"});
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"1 file will be searched.");
}

TEST_F(FrmTolvaTest, DoubleClickRemovesTheSelectedEntryOnly) {
  frmTolva& f = Started();
  f.txtTarget.UserType(u"needle");
  TypeFile(u"/a.txt");
  TypeFile(u"/b.txt");
  TypeFile(u"/c.txt");
  f.cboFilesToSearch.UserSelect(0);
  f.cboFilesToSearch.UserDblClick();
  EXPECT_EQ(Entries(), (Texts{u"/b.txt", u"/c.txt"}));
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), 1);
  f.cboFilesToSearch.UserDblClick();
  f.cboFilesToSearch.UserDblClick();
  EXPECT_EQ(f.cboFilesToSearch.ListCount(), 0);
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), -1);
  // Neither refresh rule runs.
  EXPECT_TRUE(f.picGo.Visible());
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"3 files will be searched.");
  f.cboFilesToSearch.UserDblClick();  // empty list: nothing happens
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(FrmTolvaTest, DoubleClickWithANameTypedIntoTheEditFieldRemovesNothing) {
  frmTolva& f = Started();
  TypeFile(u"/a.txt");
  f.cboFilesToSearch.UserType(u"typed");
  f.cboFilesToSearch.UserDblClick();
  EXPECT_EQ(Entries(), Texts{u"/a.txt"});
  EXPECT_EQ(f.cboFilesToSearch.GetText(), u"typed");
}

TEST_F(FrmTolvaTest, CopyToBehaviorTransfersEveryControl) {
  frmTolva& f = Started();
  gBehavior().FileAdd(u"/old.txt");
  f.cbCaseSensitive.UserClick();
  f.obDisplayFileNames_NoMatch.UserClick();
  f.cbDisplayLineNumbers.UserClick();
  f.txtTarget.UserType(u" two words ");
  f.txtMatchesPerLine.UserType(u"3");
  f.cbOutputToForm.UserClick();
  f.txtOutputFile.UserType(u"/tmp/r.txt");  // hidden, still transferred
  f.cbAppendToOutputFile.UserClick();
  f.cbMatchWholeWordsOnly.UserClick();
  TypeFile(u"/b.txt");
  TypeFile(u"/a.txt");
  TypeFile(u"/b.txt");

  f.CopyToBehavior();
  const clsBehavior& b = gBehavior();
  EXPECT_EQ(b.CaseSensitive(), True);
  EXPECT_EQ(b.DisplayFileNames(), DisplayFileNames_NoMatch);
  EXPECT_EQ(b.DisplayLineNumbers(), True);
  EXPECT_EQ(b.DisplayLineOfText(), True);
  EXPECT_EQ(b.Target(), u" two words ");
  EXPECT_EQ(b.MatchesPerLine(), 3);
  EXPECT_EQ(b.OutputToForm(), False);
  EXPECT_EQ(b.OutputToFile(), False);
  EXPECT_EQ(b.OutputFile(), u"/tmp/r.txt");
  EXPECT_EQ(b.OpenResultsFile(), False);
  EXPECT_EQ(b.AppendToOutputFile(), True);
  EXPECT_EQ(b.MatchWholeWordsOnly(), True);
  EXPECT_EQ(b.Files(), (Texts{u"/b.txt", u"/a.txt", u"/b.txt"}));
}

TEST_F(FrmTolvaTest, CopyToBehaviorRoundsTheMinimumHalfToEvenAndStoresTheBlankEntry) {
  frmTolva& f = Started();
  for (auto [text, stored] : {std::pair{u"2.5", 2}, {u"3.5", 4}, {u"1", 1}}) {
    f.txtMatchesPerLine.UserType(text);
    f.CopyToBehavior();
    EXPECT_EQ(gBehavior().MatchesPerLine(), stored) << ToUtf8(text);
  }
  EXPECT_EQ(gBehavior().Files(), Texts{u""});
}

TEST_F(FrmTolvaTest, CopyToBehaviorPassesTheOverflowToItsCaller) {
  frmTolva& f = Started();
  f.txtTarget.UserType(u"needle");
  f.txtMatchesPerLine.UserType(u"40000");
  try {
    f.CopyToBehavior();
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), Err::Overflow);
  }
  // What was written before the error stays.
  EXPECT_EQ(gBehavior().Target(), u"needle");
  EXPECT_EQ(gBehavior().MatchesPerLine(), 1);
  EXPECT_EQ(gBehavior().OutputToForm(), False);
}

TEST_F(FrmTolvaTest, CopyFromBehaviorSetsTheControlsAndRunsTheirHandlers) {
  frmTolva& f = Started();
  TypeFile(u"/old.txt");
  clsBehavior b;
  b.CaseSensitive(True);
  b.DisplayFileNames(DisplayFileNames_NoMatch);
  b.DisplayLineOfText(False);
  b.Target(u"needle");
  b.MatchesPerLine(12);
  b.OutputToFile(True);
  b.OutputFile(u"/tmp/r.txt");
  b.OpenResultsFile(True);
  b.MatchWholeWordsOnly(True);
  b.FileAdd(u"a.txt");
  b.FileAdd(u"b.txt");

  f.CopyFromBehavior(b);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(f.cbCaseSensitive.Value(), 1);
  EXPECT_TRUE(f.obDisplayFileNames_NoMatch.Value());
  EXPECT_FALSE(f.obDisplayFileNames_Match.Value());
  EXPECT_EQ(f.cbDisplayLineNumbers.Value(), 0);
  EXPECT_EQ(f.cbDisplayLineofText.Value(), 0);
  EXPECT_EQ(f.txtTarget.GetText(), u"needle");
  EXPECT_TRUE(f.picGo.Visible());  // judged against the old list, at the change of txtTarget
  EXPECT_EQ(f.txtMatchesPerLine.GetText(), u"12");
  EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), u"matches per line");
  EXPECT_EQ(f.cbOutputToForm.Value(), 0);
  EXPECT_EQ(f.cbOutputToFile.Value(), 1);
  for (Control* c : ResultsFileControls()) EXPECT_TRUE(c->Visible()) << c->Name();
  EXPECT_EQ(f.txtOutputFile.GetText(), u"/tmp/r.txt");
  EXPECT_EQ(f.cbOpenResultsFile.Value(), 1);
  EXPECT_EQ(f.cbAppendToOutputFile.Value(), 0);
  EXPECT_EQ(Entries(), (Texts{u"a.txt", u"b.txt"}));
  EXPECT_EQ(f.cboFilesToSearch.ListIndex(), -1);
  EXPECT_EQ(f.cbMatchWholeWordsOnly.Value(), 1);
  // Not refreshed by the copy.
  EXPECT_EQ(f.lblSelectedFileCount.Caption(), u"1 file will be searched.");
}

TEST_F(FrmTolvaTest, CopyFromBehaviorEdgeCases) {
  frmTolva& f = Started();
  f.obDisplayFileNames_Never.UserClick();
  for (Integer matches : {0, -5}) {
    clsBehavior fresh;  // DisplayFileNames 0, no files
    fresh.MatchesPerLine(matches);
    f.txtMatchesPerLine.UserType(u"3");
    f.CopyFromBehavior(fresh);
    EXPECT_TRUE(f.obDisplayFileNames_Never.Value());
    EXPECT_EQ(f.txtMatchesPerLine.GetText(), u"1") << matches;
    EXPECT_EQ(f.lblMinMatchesSuffix.Caption(), u"match per line");
    EXPECT_EQ(f.cboFilesToSearch.ListCount(), 0);  // the blank entry is not put back
    EXPECT_EQ(fresh.DisplayFileNames(), 0);
  }
}

TEST_F(FrmTolvaTest, CopyFromBehaviorReportsItsErrorAndSkipsTheRest) {
  frmTolva& f = Started();
  clsBehavior b;
  b.Target(u"needle");
  b.MatchWholeWordsOnly(True);
  for (int i = 0; i < 32768; ++i) b.FileAdd(u"f");
  f.CopyFromBehavior(b);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(ToUtf8(desktop.messages[0].prompt), "CopyFromBehavior(): Error 6, Overflow");
  EXPECT_EQ(desktop.messages[0].title, u"oops");
  EXPECT_EQ(f.txtTarget.GetText(), u"needle");
  EXPECT_EQ(f.cbMatchWholeWordsOnly.Value(), 0);
}

TEST_F(FrmTolvaTest, ControlsToSettingsAndBackGiveTheSameControls) {
  frmTolva& f = Started();
  f.cbDisplayLineNumbers.UserClick();
  f.obDisplayFileNames_Always.UserClick();
  f.txtTarget.UserType(u"x");
  f.txtMatchesPerLine.UserType(u"2.5");
  f.cbOutputToFile.UserClick();
  f.txtOutputFile.UserType(u"/o");
  TypeFile(u"/a");
  TypeFile(u"/b");
  f.CopyToBehavior();

  frmTolva g(FromUtf8(pictures.path().string()));
  g.Create();
  g.CopyFromBehavior(gBehavior());
  EXPECT_EQ(g.cbDisplayLineNumbers.Value(), 1);
  EXPECT_TRUE(g.obDisplayFileNames_Always.Value());
  EXPECT_EQ(g.txtTarget.GetText(), u"x");
  EXPECT_EQ(g.txtMatchesPerLine.GetText(), u"2");
  EXPECT_EQ(g.cbOutputToFile.Value(), 1);
  EXPECT_EQ(g.cbOutputToForm.Value(), 1);
  EXPECT_EQ(g.txtOutputFile.GetText(), u"/o");
  EXPECT_EQ(g.cboFilesToSearch.ListCount(), 2);
  EXPECT_EQ(g.cboFilesToSearch.List(1), u"/b");
  EXPECT_EQ(g.cboFilesToSearch.ListIndex(), -1);
}
