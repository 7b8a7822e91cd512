#pragma once
// The main window: the search text, the list of files to search, the options, the results and
// the commands that work on them.
#include <utility>
#include <vector>

#include "engine/clsBehavior.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/CommonDialog.h"
#include "ui/controls/Form.h"
#include "ui/controls/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/OptionButton.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"

class frmTolva : public Form {
 public:
  // The pictures are loaded from pictureDirectory; empty means the executable's directory.
  explicit frmTolva(Text pictureDirectory = {});

  // Runs the start-up unless it has run. A fatal start-up error ends the program (ProgramEnded).
  void Create() { Load(); }
  void ShowDebugLabel() { lblDebug.Visible(True); }
  // Puts the values of a settings object into the controls; reports its own errors.
  void CopyFromBehavior(const clsBehavior& pBehavior);
  void DisplayTab();

  // The window's procedures, used by its commands.
  void InitGraphics();
  void ResetToDefaults(Boolean pShowOutputFileControls);
  void ShowOutputFileControls();
  void UpdateMatchesSuffix();
  // Fills gBehavior from the controls; errors (6, 13) pass to the caller.
  void CopyToBehavior();
  void AddFileToSearch();
  void Browse();
  // Files and folders dropped on the window join the list as if typed, in order; an options file
  // dropped alone is loaded as Load Options loads one.
  void Form_OLEDragDrop(const std::vector<Text>& names);
  void ShowSelectedFileCount();
  void UpdateGoButton();

  MenuItem File{*this, "File"};
  MenuItem mnuLoadOptions{*this, "mnuLoadOptions", &File};
  MenuItem mnuSaveOptions{*this, "mnuSaveOptions", &File};
  MenuItem Exit{*this, "Exit", &File};
  MenuItem Help{*this, "Help"};
  MenuItem About{*this, "About", &Help};

  TabContainer tabMenu{*this, "tabMenu"};
  // Tab "Search"
  Label lblDebug{*this, "lblDebug"};
  CommandButton cmdTreeView{*this, "cmdTreeView"};
  Label lblTarget{*this, "lblTarget"};
  TextBox txtTarget{*this, "txtTarget"};
  Label lblSearchIn{*this, "lblSearchIn"};
  TextBox txtFileToSearch{*this, "txtFileToSearch"};
  PictureButton picBrowse{*this, "picBrowse"};
  ComboBox cboFilesToSearch{*this, "cboFilesToSearch"};
  PictureButton picClear{*this, "picClear"};
  Label lblResults{*this, "lblResults"};
  Label lblSelectedFileCount{*this, "lblSelectedFileCount"};
  TextBox txtResults{*this, "txtResults"};
  // Tab "Options"
  CheckBox cbCaseSensitive{*this, "cbCaseSensitive"};
  CheckBox cbDisplayLineNumbers{*this, "cbDisplayLineNumbers"};
  Frame frameDisplayFileNames{*this, "frameDisplayFileNames"};
  OptionButton obDisplayFileNames_Always{*this, "obDisplayFileNames_Always"};
  OptionButton obDisplayFileNames_Match{*this, "obDisplayFileNames_Match"};
  OptionButton obDisplayFileNames_NoMatch{*this, "obDisplayFileNames_NoMatch"};
  OptionButton obDisplayFileNames_Never{*this, "obDisplayFileNames_Never"};
  CheckBox cbDisplayLineofText{*this, "cbDisplayLineofText"};
  CheckBox cbOutputToForm{*this, "cbOutputToForm"};
  Label Label1{*this, "Label1"};
  TextBox txtMatchesPerLine{*this, "txtMatchesPerLine"};
  Label lblMinMatchesSuffix{*this, "lblMinMatchesSuffix"};
  CheckBox cbMatchWholeWordsOnly{*this, "cbMatchWholeWordsOnly"};
  CheckBox cbOutputToFile{*this, "cbOutputToFile"};
  PictureButton picBrowse1{*this, "picBrowse1"};
  CommandButton cmdGenerateOutputFile{*this, "cmdGenerateOutputFile"};
  TextBox txtOutputFile{*this, "txtOutputFile"};
  CheckBox cbAppendToOutputFile{*this, "cbAppendToOutputFile"};
  CheckBox cbOpenResultsFile{*this, "cbOpenResultsFile"};
  CommandButton cmdCreateAssociation{*this, "cmdCreateAssociation"};
  CommandButton cmdResetToDeaults{*this, "cmdResetToDeaults"};
  // Below the tabs
  ProgressBar pb{*this, "pb"};
  Label lblMatchCount{*this, "lblMatchCount"};
  PictureButton picGo{*this, "picGo"};

  CommonDialog cdlInputFileName;
  CommonDialog cdlOutputfileName;

 private:
  struct Shown;
  std::vector<Shown> ShownSettings();
  void Layout();

  void Form_Load();
  void txtTarget_Change() { UpdateGoButton(); }
  void txtFileToSearch_LostFocus() { AddFileToSearch(); }
  // Enter in the search text runs the search, as a default button would, once Go is shown; in
  // the file box it adds the name, as leaving the box does, and the box keeps the focus for the
  // next name.
  void txtTarget_EnterKey() {
    if (picGo.Visible()) picGo_Click();
  }
  void txtFileToSearch_EnterKey() { AddFileToSearch(); }
  void picBrowse_Click() { Browse(); }
  void picClear_Click();
  void cboFilesToSearch_DblClick();
  void txtMatchesPerLine_Change();
  void cbOutputToFile_Click() { ShowOutputFileControls(); }
  void cmdResetToDeaults_Click() { ResetToDefaults(True); }

  // The commands of the search, the menus and the other windows.
  void picGo_Click();
  void mnuLoadOptions_Click();
  void mnuSaveOptions_Click();
  void Exit_Click();
  void About_Click();
  void cmdCreateAssociation_Click();
  void cmdGenerateOutputFile_Click();
  void picBrowse1_Click();
  void cmdTreeView_Click();
  Boolean GetOptionFileName();

  Text pictureDirectory_;
  // What ShowSelectedFileCount last found each entry to be (true: a folder), so that an entry is
  // looked at once however many times the count is shown.
  std::vector<std::pair<Text, bool>> entryIsFolder_;
};

// The program's main window, created (and started up) at its first use.
frmTolva& MainForm();
bool MainFormExists();
