/*
 * Checks the role, name and description that the controls model gives to assistive technology. Two
 * tests build the application's forms and compare each control with a table keyed by control name.
 * The comparison works in both directions, so adding, removing or renaming a control on a form
 * means editing its table here. The forms are constructed but neither created nor shown, so the
 * tables hold the texts present at that stage. The other two tests take the naming rule apart: the
 * order in which its sources are tried, and the way a caption is turned into readable text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/Text.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Label.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/TextBox.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/frmTreeView.h"

namespace {
// One table row. An empty name is a real expectation, meaning that no source yields a text, and
// not a value left open.
struct Expected {
  AccessibleRole role;
  Text name;
};
using R = AccessibleRole;

// Every control of the form must be in the table, with the role and name a screen reader gets.
void ExpectAccessible(Form& form, const std::map<std::string, Expected>& table) {
  for (Control* c : form.Controls()) {
    auto it = table.find(c->Name());
    if (it == table.end()) {
      ADD_FAILURE() << form.Name() << "." << c->Name() << " is not in the table";
      // There is no row to read, and using the end iterator below would be undefined. Going on
      // with the next control lets one run list all the missing ones.
      continue;
    }
    EXPECT_EQ(AccessibleRoleOf(*c), it->second.role) << c->Name();
    EXPECT_EQ(AccessibleNameOf(*c), it->second.name) << c->Name();
  }
  // The loop cannot notice a row whose control is gone from the form. Equal sizes close that gap,
  // and also catch two controls sharing one name, which would both match the same row.
  EXPECT_EQ(form.Controls().size(), table.size());
}
}  // namespace

TEST(Accessible, EveryControlOfTheMainWindowHasItsRoleAndName) {
  frmTolva form;
  // Some names are empty because the text comes later: lblSelectedFileCount, for example, gets its
  // caption once a file is in the list.
  ExpectAccessible(
      form, {
                {"tabMenu", {R::PageTabList, u""}},
                {"lblDebug", {R::Label, u"Debug"}},
                {"cmdTreeView", {R::PushButton, u"Tree View"}},
                {"lblTarget", {R::Label, u"Search For"}},
                {"txtTarget", {R::Text, u"Search For"}},
                {"lblSearchIn", {R::Label, u"Search In"}},
                {"txtFileToSearch", {R::Text, u"Search In"}},
                {"picBrowse", {R::PushButton, u"Browse"}},
                {"cboFilesToSearch", {R::ComboBox, u"Search In"}},
                {"picClear", {R::PushButton, u"Clear"}},
                {"lblResults", {R::Label, u"Results"}},
                {"lblSelectedFileCount", {R::Label, u""}},
                {"txtResults", {R::Text, u"Results"}},
                {"cbCaseSensitive", {R::CheckBox, u"Perform a Case Sensitive Search"}},
                {"cbDisplayLineNumbers", {R::CheckBox, u"Display Line Numbers"}},
                {"frameDisplayFileNames", {R::Grouping, u"Display File Names"}},
                {"obDisplayFileNames_Always", {R::RadioButton, u"As They are Searched"}},
                {"obDisplayFileNames_Match", {R::RadioButton, u"Only When a Match is Found"}},
                {"obDisplayFileNames_NoMatch", {R::RadioButton, u"Only When a Match is Not Found"}},
                {"obDisplayFileNames_Never", {R::RadioButton, u"Never"}},
                {"cbDisplayLineofText", {R::CheckBox, u"Display Matching Lines of Text"}},
                {"cbOutputToForm", {R::CheckBox, u"Display Search Results on Form"}},
                {"Label1", {R::Label, u"Require at least"}},
                {"txtMatchesPerLine", {R::Text, u"Require at least"}},
                {"lblMinMatchesSuffix", {R::Label, u""}},
                {"cbMatchWholeWordsOnly", {R::CheckBox, u"Match Whole Words Only"}},
                {"cbOutputToFile", {R::CheckBox, u"Save Search Results to File"}},
                {"picBrowse1", {R::PushButton, u"Browse"}},
                {"cmdGenerateOutputFile", {R::PushButton, u"Generate File Name"}},
                {"txtOutputFile", {R::Text, u"Results File"}},
                {"cbAppendToOutputFile", {R::CheckBox, u"Append if the File Already Exists"}},
                {"cbOpenResultsFile", {R::CheckBox, u"Open After Searching"}},
                {"cmdCreateAssociation", {R::PushButton, u"Association..."}},
                {"cmdResetToDeaults", {R::PushButton, u"Reset to Defaults"}},
                {"pb", {R::ProgressBar, u"Progress"}},
                {"lblMatchCount", {R::Label, u""}},
                {"picGo", {R::PushButton, u"Go"}},
            });
  // The combo box takes its name from "Search In", so its tool tip is still free to serve as the
  // description. The text box has nothing left to describe it.
  EXPECT_EQ(AccessibleDescriptionOf(form.cboFilesToSearch), u"Files to be grepped");
  EXPECT_EQ(AccessibleDescriptionOf(form.txtTarget), u"");
}

TEST(Accessible, EveryControlOfTheOtherWindowsHasItsRoleAndName) {
  frmAbout about;
  // Label1 exists on the main window too, with another caption. Control names are unique only
  // within their form, so each form needs its own table.
  ExpectAccessible(about, {
                              {"lblTolva", {R::Label, u"Tolva"}},
                              {"lblCompany", {R::Label, u"Tolva Developers"}},
                              {"Label1", {R::Label, u"Version 1.01"}},
                              {"txteMail", {R::Text, u"E-mail"}},
                              {"lblDisclaimer", {R::Label, u"Warning: ..."}},
                              {"cmdSysInfo", {R::PushButton, u"System Info..."}},
                              {"cmdOK", {R::PushButton, u"OK"}},
                          });
  frmTreeView tree;
  ExpectAccessible(tree, {
                             {"tvDir", {R::Tree, u"Directory"}},
                             {"cmdInit", {R::PushButton, u"Init Tree"}},
                             {"lblInfo", {R::Label, u""}},
                         });
}

// The name comes from the first of: the name given, the naming label, the caption, the tool tip.
TEST(Accessible, TheNameComesFromTheFirstSourceThatSaysOne) {
  Form form("f");
  Label heading(form, "heading");
  // The mark and the outer blanks show that a label's caption is cleaned before it names another
  // control: the second row expects plain "Heading".
  heading.Caption(u" &Heading ");
  // The first four fields are set on the box, the last two are expected back. Going down the rows,
  // the source that won before is taken away. In row four the caption " & " reads as nothing, so
  // the tip becomes the name, trimmed but with its ampersand, while the description keeps the
  // blanks. In row five the tip equals the name, and the description is empty so that it is not
  // read twice.
  struct Case {
    Text given;
    bool labelled;
    Text caption;
    Text tip;
    Text name;
    Text description;
  } cases[] = {
      {u"Given", true, u"Caption", u"Tip", u"Given", u"Tip"},
      {u"", true, u"Caption", u"Tip", u"Heading", u"Tip"},
      {u"", false, u"Caption", u"Tip", u"Caption", u"Tip"},
      {u"", false, u" & ", u" Tip & more ", u"Tip & more", u" Tip & more "},
      {u"", false, u"", u"Tip", u"Tip", u""},
      {u"", false, u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Each row gets a new box, because a shared one would carry the heading label from the first
    // rows into those that expect no label.
    CheckBox box(form, "box");
    box.AccessibleName(c.given);
    if (c.labelled) box.LabelledBy(heading);
    box.Caption(c.caption);
    box.ToolTipText(c.tip);
    EXPECT_EQ(AccessibleNameOf(box), c.name) << ToUtf8(c.caption);
    EXPECT_EQ(AccessibleDescriptionOf(box), c.description) << ToUtf8(c.caption);
  }
}

TEST(Accessible, ACaptionReadsWithoutItsAccessKeyMarkAndOuterBlanks) {
  // A single ampersand marks the access key and is dropped, a doubled one stands for one real
  // ampersand, and one at the very end has no letter to mark and stays. Blanks alone read as
  // empty, which is what lets the name lookup move on to the next source.
  const std::pair<Text, Text> cases[] = {
      {u"&File", u"File"},
      {u"&Load Options...", u"Load Options..."},
      {u"Fish && Chips", u"Fish & Chips"},
      {u"Require at least ", u"Require at least"},
      {u"Last&", u"Last&"},
      {u"  ", u""},
      {u"", u""},
  };
  for (const auto& [caption, read] : cases) EXPECT_EQ(CaptionAsRead(caption), read);
}
