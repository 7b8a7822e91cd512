#include "ui/frmTolva.h"

#include <array>
#include <memory>
#include <vector>

#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "engine/SearchRun.h"
#include "engine/basTolva.h"
#include "options/OptionFields.h"
#include "options/basLoadOptions.h"
#include "options/basSaveOptions.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basGlobal.h"
#include "runtime/basUtils.h"
#include "shell/basFileAssociation.h"
#include "shell/basResultsFile.h"
#include "ui/frmAbout.h"
#include "ui/frmTreeView.h"

namespace {
const Font kHeading{u"Comic Sans MS", 9.75, true};

void Put(Control& c, Control* container, int tab, Long left, Long top, Long width, Long height) {
  if (container) c.Container(*container, tab);
  c.Move(left, top, width, height);
}

bool IsFolder(const Text& name) {
  return platform::StatusOf(name).kind == platform::FileKind::Directory;
}

std::vector<Text> SplitAtNul(const Text& text) {
  std::vector<Text> pieces(1);
  for (char16_t c : text) {
    if (c == u'\0')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

// An options file by its extension, in any letter case; a folder is never one.
bool IsOptionsFile(const Text& name) {
  return name.size() > 4 && LCase(name.substr(name.size() - 4)) == u".tlv" && !IsFolder(name);
}

// What the dialogs for options files are given before they are shown.
void OptionsFileDialog(CommonDialog& dialog) {
  dialog.MaxFileSize(4096);
  dialog.CancelError(True);
  dialog.Flags(OFN::Explorer | OFN::ShareAware | OFN::NoChangeDir);
  dialog.DefaultExt(u".tlv");
}

std::unique_ptr<frmTolva> gMainForm;
}  // namespace

frmTolva& MainForm() {
  if (!gMainForm) {
    gMainForm = std::make_unique<frmTolva>();
    gMainForm->Create();
  }
  return *gMainForm;
}

bool MainFormExists() { return gMainForm != nullptr; }

frmTolva::frmTolva(Text pictureDirectory)
    : Form("frmTolva"), pictureDirectory_(std::move(pictureDirectory)) {
  Layout();
  OnLoad = [this] { Form_Load(); };
  OnOLEDragDrop = [this](const std::vector<Text>& names) { Form_OLEDragDrop(names); };
  txtTarget.OnChange = [this] { txtTarget_Change(); };
  txtFileToSearch.OnLostFocus = [this] { txtFileToSearch_LostFocus(); };
  txtTarget.OnEnterKey = [this] { txtTarget_EnterKey(); };
  txtFileToSearch.OnEnterKey = [this] { txtFileToSearch_EnterKey(); };
  picBrowse.OnClick = [this] { picBrowse_Click(); };
  picClear.OnClick = [this] { picClear_Click(); };
  cboFilesToSearch.OnDblClick = [this] { cboFilesToSearch_DblClick(); };
  txtMatchesPerLine.OnChange = [this] { txtMatchesPerLine_Change(); };
  cbOutputToFile.OnClick = [this] { cbOutputToFile_Click(); };
  cmdResetToDeaults.OnClick = [this] { cmdResetToDeaults_Click(); };
  picGo.OnClick = [this] { picGo_Click(); };
  mnuLoadOptions.OnClick = [this] { mnuLoadOptions_Click(); };
  mnuSaveOptions.OnClick = [this] { mnuSaveOptions_Click(); };
  Exit.OnClick = [this] { Exit_Click(); };
  About.OnClick = [this] { About_Click(); };
  cmdCreateAssociation.OnClick = [this] { cmdCreateAssociation_Click(); };
  cmdGenerateOutputFile.OnClick = [this] { cmdGenerateOutputFile_Click(); };
  picBrowse1.OnClick = [this] { picBrowse1_Click(); };
  cmdTreeView.OnClick = [this] { cmdTreeView_Click(); };
}

// The window as it is designed, before its start-up runs.
void frmTolva::Layout() {
  Caption(u"Tolva");
  Size(8445, 6690);
  BackColor(RGB(192, 192, 192));

  File.Caption(u"&File");
  mnuLoadOptions.Caption(u"&Load Options...");
  mnuSaveOptions.Caption(u"&Save Options");
  Exit.Caption(u"&Exit");
  Help.Caption(u"&Help");
  About.Caption(u"&About");

  Put(tabMenu, nullptr, 0, 0, 120, 8415, 6075);
  tabMenu.TabCaption(0, u"Search");
  tabMenu.TabCaption(1, u"Options");
  Put(pb, nullptr, 0, 0, 6300, 6855, 375);
  pb.Visible(False);
  Put(lblMatchCount, nullptr, 0, 2880, 6300, 3915, 315);
  lblMatchCount.TextAlignment(Alignment::Right);
  lblMatchCount.Visible(False);
  Put(picGo, nullptr, 0, 6960, 6240, 1335, 375);
  picGo.AccessibleName(u"Go");
  pb.AccessibleName(u"Progress");

  Control* tab = &tabMenu;
  Put(lblTarget, tab, 0, 120, 960, 1695, 255);
  lblTarget.Caption(u"Search For");
  lblTarget.SetFont(kHeading);
  Put(txtTarget, tab, 0, 120, 1320, 6855, 375);
  txtTarget.LabelledBy(lblTarget);
  Put(lblSearchIn, tab, 0, 120, 1800, 1695, 255);
  lblSearchIn.Caption(u"Search In");
  lblSearchIn.SetFont(kHeading);
  Put(txtFileToSearch, tab, 0, 120, 2160, 6795, 375);
  txtFileToSearch.LabelledBy(lblSearchIn);
  Put(picBrowse, tab, 0, 6960, 2160, 1335, 375);
  picBrowse.AccessibleName(u"Browse");
  Put(cboFilesToSearch, tab, 0, 120, 2640, 6795, 360);
  cboFilesToSearch.ToolTipText(u"Files to be grepped");
  cboFilesToSearch.LabelledBy(lblSearchIn);
  Put(picClear, tab, 0, 6960, 2640, 1335, 375);
  picClear.AccessibleName(u"Clear");
  Put(lblResults, tab, 0, 120, 3000, 1695, 255);
  lblResults.Caption(u"Results");
  lblResults.SetFont(kHeading);
  Put(lblSelectedFileCount, tab, 0, 2760, 3060, 4095, 195);
  lblSelectedFileCount.TextAlignment(Alignment::Right);
  Put(txtResults, tab, 0, 60, 3300, 8415, 2715);
  txtResults.MultiLine(True);
  txtResults.Locked(True);
  txtResults.LabelledBy(lblResults);
  Put(lblDebug, tab, 0, 3660, 480, 1755, 375);
  lblDebug.Caption(u"Debug");
  lblDebug.TextAlignment(Alignment::Center);
  lblDebug.BackColor(RGB(255, 128, 255));
  lblDebug.SetFont(Font{u"MS Sans Serif", 12, true});
  lblDebug.Visible(False);
  Put(cmdTreeView, tab, 0, 7260, 480, 795, 435);
  cmdTreeView.Caption(u"Tree View");

  Put(cbCaseSensitive, tab, 1, 1440, 420, 3375, 255);
  cbCaseSensitive.Caption(u"Perform a Case Sensitive Search");
  Put(cbDisplayLineNumbers, tab, 1, 1440, 780, 2415, 255);
  cbDisplayLineNumbers.Caption(u"Display Line Numbers");
  Put(frameDisplayFileNames, tab, 1, 1440, 1080, 3195, 1215);
  frameDisplayFileNames.Caption(u"Display File Names");
  Control* frame = &frameDisplayFileNames;
  Put(obDisplayFileNames_Always, frame, 0, 120, 240, 2775, 255);
  obDisplayFileNames_Always.Caption(u"As They are Searched");
  Put(obDisplayFileNames_Match, frame, 0, 120, 480, 2775, 195);
  obDisplayFileNames_Match.Caption(u"Only When a Match is Found");
  Put(obDisplayFileNames_NoMatch, frame, 0, 120, 720, 2775, 195);
  obDisplayFileNames_NoMatch.Caption(u"Only When a Match is Not Found");
  Put(obDisplayFileNames_Never, frame, 0, 120, 960, 2775, 195);
  obDisplayFileNames_Never.Caption(u"Never");
  Put(cbDisplayLineofText, tab, 1, 1440, 2400, 3855, 255);
  cbDisplayLineofText.Caption(u"Display Matching Lines of Text");
  Put(cbOutputToForm, tab, 1, 1440, 2760, 3255, 315);
  cbOutputToForm.Caption(u"Display Search Results on Form");
  Put(Label1, tab, 1, 1440, 3180, 1455, 255);
  Label1.Caption(u"Require at least ");
  Put(txtMatchesPerLine, tab, 1, 2940, 3060, 495, 360);
  txtMatchesPerLine.TextAlignment(Alignment::Center);
  txtMatchesPerLine.LabelledBy(Label1);
  Put(lblMinMatchesSuffix, tab, 1, 3480, 3180, 2295, 255);
  Put(cbMatchWholeWordsOnly, tab, 1, 1440, 3480, 3915, 315);
  cbMatchWholeWordsOnly.Caption(u"Match Whole Words Only");
  Put(cbOutputToFile, tab, 1, 1440, 3960, 2835, 255);
  cbOutputToFile.Caption(u"Save Search Results to File");
  Put(picBrowse1, tab, 1, 4440, 3870, 1335, 375);
  picBrowse1.AccessibleName(u"Browse");
  Put(cmdGenerateOutputFile, tab, 1, 5880, 3870, 1755, 375);
  cmdGenerateOutputFile.Caption(u"Generate File Name");
  Put(txtOutputFile, tab, 1, 1740, 4320, 6555, 375);
  txtOutputFile.AccessibleName(u"Results File");
  Put(cbAppendToOutputFile, tab, 1, 1740, 4740, 3855, 255);
  cbAppendToOutputFile.Caption(u"Append if the File Already Exists");
  Put(cbOpenResultsFile, tab, 1, 1740, 4980, 3915, 315);
  cbOpenResultsFile.Caption(u"Open After Searching");
  Put(cmdCreateAssociation, tab, 1, 180, 5580, 1455, 375);
  cmdCreateAssociation.Caption(u"Association...");
  Put(cmdResetToDeaults, tab, 1, 6720, 5580, 1575, 375);
  cmdResetToDeaults.Caption(u"Reset to Defaults");
}

void frmTolva::Form_Load() {
  InitGraphics();
  ResetToDefaults(False);
  txtFileToSearch.SetText(u"");
  txtTarget.SetText(u"");
  ShowSelectedFileCount();
  cboFilesToSearch.AddItem(u"");
  cboFilesToSearch.ListIndex(0);
  txtResults.SetText(u"");
  tabMenu.TabIndex(1);
  txtMatchesPerLine.SetText(u"1");
  DisplayTab();
  picGo.Visible(False);
  pb.Min(1);
  cbOutputToFile.Value(0);
  txtOutputFile.SetText(u"");
  ShowOutputFileControls();
  UpdateMatchesSuffix();
  cmdTreeView.Visible(False);
}

void frmTolva::InitGraphics() {
  try {
    Text dir = pictureDirectory_.empty() ? platform::ExecutableDirectory() : pictureDirectory_;
    dir += platform::PathSeparator();
    picGo.Image(LoadPicture(dir + u"search.gif"));
    picClear.Image(LoadPicture(dir + u"clear.gif"));
    picBrowse.Image(LoadPicture(dir + u"browse.gif"));
    picBrowse1.Image(LoadPicture(dir + u"browse.gif"));
  } catch (...) {
    ReportError(u"InitGraphics()", TrappedError());
    MsgBox(u"The program cannot continue.", MsgButtons::OKCancel, MsgIcon::Critical,
           u"Fatal Error");
    Unload();
    EndProgram();
  }
}

void frmTolva::ResetToDefaults(Boolean pShowOutputFileControls) {
  cbCaseSensitive.Value(0);
  cbDisplayLineNumbers.Value(0);
  obDisplayFileNames_Match.Value(True);
  cbDisplayLineofText.Value(1);
  cbOutputToForm.Value(1);
  txtMatchesPerLine.SetText(u"1");
  cbMatchWholeWordsOnly.Value(0);
  cbOutputToFile.Value(0);
  cbAppendToOutputFile.Value(0);
  cbOpenResultsFile.Value(0);
  if (pShowOutputFileControls) ShowOutputFileControls();
}

void frmTolva::ShowOutputFileControls() {
  Boolean visible = cbOutputToFile.Value() != 0 ? True : False;
  txtOutputFile.Visible(visible);
  picBrowse1.Visible(visible);
  cmdGenerateOutputFile.Visible(visible);
  cbOpenResultsFile.Visible(visible);
  cbAppendToOutputFile.Visible(visible);
}

void frmTolva::txtMatchesPerLine_Change() {
  double number = 0;
  if (!TryParseNumber(txtMatchesPerLine.GetTextRef(), number) || !(number > 0))
    txtMatchesPerLine.SetText(u"1");
  UpdateMatchesSuffix();
}

void frmTolva::UpdateMatchesSuffix() {
  double number = 0;
  TryParseNumber(txtMatchesPerLine.GetTextRef(), number);
  lblMinMatchesSuffix.Caption(number == 1 ? u"match per line" : u"matches per line");
}

// Reads the tab container's place in the focus order, as the window always has; it changes
// nothing.
void frmTolva::DisplayTab() { [[maybe_unused]] Integer stop = tabMenu.TabIndex(); }

// The settings the window shows, each with its control, in the order the window copies them;
// the list of files to search stands where it is copied (kList). The options file's table says
// how each setting is read and put.
struct frmTolva::Shown {
  enum Kind { Check, Number, Words, Buttons, List } kind;
  Option option;
  CheckBox* check = nullptr;
  TextBox* text = nullptr;
  // Buttons: the button of each value, from 1 up.
  std::array<OptionButton*, 4> buttons{};
};

std::vector<frmTolva::Shown> frmTolva::ShownSettings() {
  using S = Shown;
  return {
      {S::Check, Option::CaseSensitive, &cbCaseSensitive},
      {S::Buttons,
       Option::DisplayFileNames,
       nullptr,
       nullptr,
       {&obDisplayFileNames_Always, &obDisplayFileNames_Match, &obDisplayFileNames_Never,
        &obDisplayFileNames_NoMatch}},
      {S::Check, Option::DisplayLineNumbers, &cbDisplayLineNumbers},
      {S::Check, Option::DisplayLineOfText, &cbDisplayLineofText},
      {S::Words, Option::Target, nullptr, &txtTarget},
      {S::Number, Option::MatchesPerLine, nullptr, &txtMatchesPerLine},
      {S::Check, Option::OutputToForm, &cbOutputToForm},
      {S::Check, Option::OutputToFile, &cbOutputToFile},
      {S::Words, Option::OutputFile, nullptr, &txtOutputFile},
      {S::Check, Option::OpenResultsFile, &cbOpenResultsFile},
      {S::Check, Option::AppendToOutputFile, &cbAppendToOutputFile},
      {S::List, Option::FileToSearch},
      {S::Check, Option::MatchWholeWordsOnly, &cbMatchWholeWordsOnly},
  };
}

void frmTolva::CopyToBehavior() {
  clsBehavior& b = gBehavior();
  for (const Shown& shown : ShownSettings()) {
    const OptionField& field = FieldOf(shown.option);
    switch (shown.kind) {
      case Shown::Check:
        field.setNumber(b, ToBoolean(shown.check->Value() != 0));
        break;
      case Shown::Number:
        field.setNumber(b, TextToInteger(shown.text->GetTextRef()));
        break;
      case Shown::Words:
        field.setText(b, shown.text->GetText());
        break;
      case Shown::Buttons:
        for (std::size_t i = 0; i < shown.buttons.size(); ++i)
          if (shown.buttons[i]->Value()) field.setNumber(b, static_cast<Integer>(i + 1));
        break;
      case Shown::List: {
        // Emptied from the back: the same list as removing the first entry that many times,
        // without moving the rest each time.
        for (Integer i = b.FileCount(); i >= 1; --i) b.FileRemove(i);
        Integer count = cboFilesToSearch.ListCount();
        for (Integer i = 0; i < count; ++i) b.FileAdd(cboFilesToSearch.List(i));
        break;
      }
    }
  }
}

void frmTolva::CopyFromBehavior(const clsBehavior& pBehavior) {
  try {
    for (const Shown& shown : ShownSettings()) {
      const OptionField& field = FieldOf(shown.option);
      switch (shown.kind) {
        case Shown::Check:
          shown.check->Value(StrToBool(BooleanText(field.number(pBehavior))));
          break;
        case Shown::Number:
          shown.text->SetText(DecimalText(field.number(pBehavior)));
          break;
        case Shown::Words:
          shown.text->SetText(field.text(pBehavior));
          break;
        case Shown::Buttons: {
          // A value outside the buttons' leaves them as they are.
          const Integer value = field.number(pBehavior);
          if (value >= 1 && value <= static_cast<Integer>(shown.buttons.size()))
            shown.buttons[static_cast<std::size_t>(value - 1)]->Value(True);
          break;
        }
        case Shown::List: {
          cboFilesToSearch.Clear();
          Integer count = pBehavior.FileCount();
          for (int i = 1; i <= count; ++i) cboFilesToSearch.AddItem(pBehavior.FileGet(Integer(i)));
          break;
        }
      }
    }
  } catch (...) {
    ReportError(u"CopyFromBehavior()", TrappedError());
  }
}

void frmTolva::AddFileToSearch() {
  if (!txtFileToSearch.GetTextRef().empty()) {
    // Each step that fails is skipped; the next one still runs.
    auto step = [](auto&& f) {
      try {
        f();
      } catch (const RuntimeError&) {
      }
    };
    step([&] {
      if (cboFilesToSearch.ListCount() > 0 && cboFilesToSearch.List(0).empty())
        cboFilesToSearch.RemoveItem(0);
    });
    step([&] { cboFilesToSearch.AddItem(txtFileToSearch.GetText()); });
    step([&] { cboFilesToSearch.ListIndex(cboFilesToSearch.ListCount() - 1); });
    step([&] {
      txtFileToSearch.SetText(u"");
      UpdateGoButton();
    });
  }
  ShowSelectedFileCount();
}

void frmTolva::Browse() {
  try {
    cdlInputFileName.MaxFileSize(4096);
    cdlInputFileName.CancelError(True);
    cdlInputFileName.Flags(OFN::Explorer | OFN::ShareAware | OFN::FileMustExist |
                           OFN::AllowMultiSelect | OFN::NoChangeDir);
    cdlInputFileName.ShowOpen();
    std::vector<Text> pieces = SplitAtNul(cdlInputFileName.FileName());
    if (pieces.size() <= 1) {
      txtFileToSearch.SetText(cdlInputFileName.FileName());
      AddFileToSearch();
      return;
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
      txtFileToSearch.SetText(pieces[0] + platform::PathSeparator() + pieces[i]);
      AddFileToSearch();
    }
  } catch (...) {
    const RuntimeError e = TrappedError();
    if (e.Number() == Err::CancelError) return;
    ReportError(u"Browse( )", e);
  }
}

void frmTolva::Form_OLEDragDrop(const std::vector<Text>& names) {
  if (names.size() == 1 && IsOptionsFile(names[0])) {
    LoadOptions(names[0], gBehavior());
    CopyFromBehavior(gBehavior());
    UpdateGoButton();
    return;
  }
  for (const Text& name : names) {
    txtFileToSearch.SetText(name);
    AddFileToSearch();
  }
}

void frmTolva::picClear_Click() {
  cboFilesToSearch.Clear();
  txtFileToSearch.SetText(u"");
  txtResults.SetText(u"");
  picGo.Visible(False);
  ShowSelectedFileCount();
  lblMatchCount.Visible(False);
}

// With no entry selected (an empty list, or a name typed into the edit field) nothing is removed
// and the selection stays.
void frmTolva::cboFilesToSearch_DblClick() {
  Integer selected = cboFilesToSearch.ListIndex();
  if (selected < 0) return;
  cboFilesToSearch.RemoveItem(selected);
  try {
    cboFilesToSearch.ListIndex(cboFilesToSearch.ListCount() - 1);
  } catch (const RuntimeError&) {
  }
}

// A list with folders says how many of its entries are folders rather than a number of files
// that nobody has counted yet.
void frmTolva::ShowSelectedFileCount() {
  Integer count = cboFilesToSearch.ListCount();
  if (count < 1 || cboFilesToSearch.List(0).empty()) return;
  entryIsFolder_.resize(static_cast<std::size_t>(count));
  Integer folders = 0;
  for (Integer i = 0; i < count; ++i) {
    std::pair<Text, bool>& known = entryIsFolder_[static_cast<std::size_t>(i)];
    const Text& entry = cboFilesToSearch.List(i);
    if (known.first != entry) known = {entry, IsFolder(entry)};
    if (known.second) ++folders;
  }
  const Integer files = static_cast<Integer>(count - folders);
  auto counted = [](Integer n, const char16_t* one) {
    return DecimalText(n) + u" " + one + (n == 1 ? u"" : u"s");
  };
  Text text;
  if (files > 0 || folders == 0) text = counted(files, u"file");
  if (files > 0 && folders > 0) text += u" and ";
  if (folders > 0) text += counted(folders, u"folder");
  lblSelectedFileCount.Caption(text + u" will be searched.");
}

void frmTolva::UpdateGoButton() {
  bool go = cboFilesToSearch.ListCount() >= 1 && !cboFilesToSearch.List(0).empty() &&
            !txtTarget.GetTextRef().empty();
  picGo.Visible(ToBoolean(go));
}

// A failure ends the steps where it happens: what was done stays (the progress bar visible, the
// count label as it was), only the pointer is restored.
void frmTolva::picGo_Click() {
  try {
    SetBusy(True);
    pb.Visible(True);
    txtResults.SetText(u"");
    CopyToBehavior();
    SearchRun run(gBehavior(), &txtResults);
    Integer matches = Tolva(run);
    pb.Visible(False);
    lblMatchCount.Caption(MatchCountText(matches));
    lblMatchCount.Visible(True);
    ShowResultsFile(gBehavior(), run.Results());
    SetBusy(False);
  } catch (...) {
    ReportError(u"GoClick()", TrappedError());
    SetBusy(False);
  }
}

// True when a name has been chosen; it is then the file name of cdlInputFileName.
Boolean frmTolva::GetOptionFileName() {
  try {
    OptionsFileDialog(cdlInputFileName);
    cdlInputFileName.ShowOpen();
    return True;
  } catch (...) {
    const RuntimeError e = TrappedError();
    if (e.Number() != Err::CancelError) ReportError(u"GetOptionFileName()", e);
    return False;
  }
}

// The file's names are appended to those gBehavior holds, and the whole list goes into the
// window; a load that fails part-way still shows what was read.
void frmTolva::mnuLoadOptions_Click() {
  if (!GetOptionFileName()) return;
  LoadOptions(cdlInputFileName.FileName(), gBehavior());
  CopyFromBehavior(gBehavior());
  UpdateGoButton();
}

void frmTolva::mnuSaveOptions_Click() {
  try {
    CopyToBehavior();
    OptionsFileDialog(cdlOutputfileName);
    cdlOutputfileName.ShowSave();
    if (cdlOutputfileName.FileName().empty()) return;
    SaveOptions(cdlOutputfileName.FileName(), gBehavior());
  } catch (...) {
    const RuntimeError e = TrappedError();
    if (e.Number() == Err::CancelError) return;
    ReportError(u"mnuSaveOptions_Click()", e);
  }
}

void frmTolva::Exit_Click() { EndProgram(); }

void frmTolva::About_Click() { AboutForm().Show(); }

void frmTolva::cmdCreateAssociation_Click() {
  if (MsgBox(u"Do you want to to add a File Association to the extension .tlv?", MsgButtons::YesNo,
             MsgIcon::Question) != MsgAnswer::Yes)
    return;
  if (CreateFileAssociation(u"tlv", u"tolva.exe"))
    MsgBox(u"File association created for .tlv extension", MsgButtons::OK, MsgIcon::Information);
  else
    MsgBox(u"File association NOT created for .tlv extension", MsgButtons::OK,
           MsgIcon::Information);
}

// No trap: an error (58, every name taken) goes to whoever raised the click.
void frmTolva::cmdGenerateOutputFile_Click() {
  txtOutputFile.SetText(GenerateOutputFileName());
  ShowOutputFileControls();
}

// The dialog gets no settings of its own: it shows what its last user left. Every error is
// ignored. Cancel is told apart by the cancel error, asked for during this one showing only, so
// that the settings the component keeps stay those its last user gave.
void frmTolva::picBrowse1_Click() {
  Boolean cancelError = cdlInputFileName.CancelError();
  cdlInputFileName.CancelError(True);
  bool chosen = false;
  try {
    cdlInputFileName.ShowSave();
    chosen = true;
  } catch (const RuntimeError&) {
  }
  cdlInputFileName.CancelError(cancelError);
  if (chosen) txtOutputFile.SetText(cdlInputFileName.FileName());
}

void frmTolva::cmdTreeView_Click() { TreeViewForm().Show(); }
