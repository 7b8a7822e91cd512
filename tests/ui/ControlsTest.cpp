/*
 * Exercises the controls model with no real window behind it. Tests set values as the program
 * would, or call the User... methods to act as the user, and then check the state, the events and
 * what the views were told. A rule that runs through many of them is that setting a value it
 * already has raises nothing. File dialogs are answered by RecordingDesktop, and ErrorOf turns a
 * raised error into its number for comparison. Where order matters, one recorder serves as form
 * host, menu view and control view, so that all notifications land in a single list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"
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
#include "ui/controls/TreeView.h"

namespace {

// The handler keeps a pointer to this object, so the object must stay where it is for as long as
// the event can fire.
struct Counting {
  int count = 0;
  Handler handler() {
    return [this] { ++count; };
  }
};
}  // namespace

TEST(Controls, ChangeAndClickRaiseOnlyOnARealChange) {
  Form form("f");
  TextBox box(form, "box");
  CheckBox check(form, "check");
  Counting changes, clicks;
  box.OnChange = changes.handler();
  check.OnClick = clicks.handler();

  box.SetText(u"a");
  box.SetText(u"a");
  box.UserType(u"ab");
  box.AppendText(u"");
  box.AppendText(u"c");
  // The three changes are "a", the typed "ab" and the appended "c". Setting "a" again and
  // appending nothing leave the text as it was.
  EXPECT_EQ(changes.count, 3);
  EXPECT_EQ(box.GetText(), u"abc");

  check.Value(1);
  check.Value(5);  // still set
  check.UserClick();
  // One click comes from the program's change from 0 to 1 and one from the user's click back to 0.
  // The 5 only confirms a box that is already set.
  EXPECT_EQ(clicks.count, 2);
  EXPECT_EQ(check.Value(), 0);
}

// What a text box's widget has yet to show after each step: appended text adds to it, a new text
// is shown whole at once, and the widget's showing the box to its end empties it.
TEST(Controls, TextBoxKeepsTheRangeAppendedButNotYetShown) {
  enum Op { Append, Set, Shown };
  struct Step {
    Op op;
    Text text;
    size_t from;  // UnshownFrom() afterwards
    Text unshown;
  };
  // Each inner list runs on a fresh box. In the first, "ab" and "c" make three characters unshown
  // from 0, then Shown moves the start to 3, where the next append begins. In the second, the
  // shorter text "q" pulls the start back from 3 to 1, so it does not point past the end of the
  // text.
  const std::vector<std::vector<Step>> cases = {
      {{Append, u"ab", 0, u"ab"},
       {Append, u"", 0, u"ab"},
       {Append, u"c", 0, u"abc"},
       {Shown, u"", 3, u""},
       {Append, u"d\r\n", 3, u"d\r\n"}},
      {{Set, u"xyz", 3, u""},
       {Append, u"1", 3, u"1"},
       {Set, u"q", 1, u""},
       {Append, u"2", 1, u"2"},
       {Append, u"3", 1, u"23"}},
      {{Append, u"long", 0, u"long"}, {Set, u"", 0, u""}, {Append, u"z", 0, u"z"}},
      // The same text again is no change: what was unshown stays so.
      {{Append, u"ab", 0, u"ab"}, {Set, u"ab", 0, u"ab"}, {Shown, u"", 2, u""}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Form form("f");
    TextBox box(form, "box");
    for (size_t i = 0; i < cases[c].size(); ++i) {
      const Step& step = cases[c][i];
      if (step.op == Append) box.AppendText(step.text);
      if (step.op == Set) box.SetText(step.text);
      if (step.op == Shown) box.MarkShown();
      EXPECT_EQ(box.UnshownFrom(), step.from) << "case " << c << ", step " << i;
      EXPECT_EQ(Text(box.Unshown()), step.unshown) << "case " << c << ", step " << i;
    }
  }
}

TEST(Controls, SelectingAnOptionButtonClearsTheOthersOfItsContainerOnly) {
  Form form("f");
  Frame frameA(form, "a"), frameB(form, "b");
  OptionButton a1(form, "a1"), a2(form, "a2"), b1(form, "b1");
  a1.Container(frameA);
  a2.Container(frameA);
  b1.Container(frameB);
  Counting clicks;
  a2.OnClick = clicks.handler();

  // Selected first, so that the later choices in frameA would clear it if the whole form were one
  // group.
  b1.Value(True);
  a1.Value(True);
  a2.UserClick();
  a2.Value(True);  // already selected: no click
  EXPECT_EQ(clicks.count, 1);
  EXPECT_FALSE(a1.Value());
  EXPECT_TRUE(a2.Value());
  EXPECT_TRUE(b1.Value());
}

TEST(Controls, ComboBoxSelectionFollowsRemovalsAndTheEditFieldShowsIt) {
  Form form("f");
  ComboBox combo(form, "combo");
  combo.AddItem(u"a");
  combo.AddItem(u"b");
  combo.AddItem(u"c");
  combo.ListIndex(2);
  EXPECT_EQ(combo.GetText(), u"c");
  // The selected "c" moves up from 2 to 1, and the index follows it.
  combo.RemoveItem(0);
  EXPECT_EQ(combo.ListIndex(), 1);
  // This removes the selected entry itself. The selection does not pass to a neighbour: it becomes
  // -1 and the edit field is emptied.
  combo.RemoveItem(1);
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(combo.GetText(), u"");
  EXPECT_EQ(combo.ListCount(), 1);
  // One entry is left, so 0 is the only valid position. The three calls report a bad position with
  // three different errors, so a caller cannot test for a single number.
  EXPECT_EQ(ErrorOf([&] { combo.RemoveItem(1); }), Err::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { combo.ListIndex(1); }), 380);
  EXPECT_EQ(ErrorOf([&] { combo.List(-1); }), 381);
}

TEST(Controls, FileDialogKeepsItsSettingsAndLastNameAndRaisesTheCancelError) {
  RecordingDesktop desktop;
  CommonDialog cdl;
  cdl.DefaultExt(u".tlv");
  cdl.Flags(0x84008);
  cdl.MaxFileSize(4096);
  // One answer serves one dialog. With the queue empty, the two later dialogs count as cancelled.
  desktop.dialogAnswers.push_back({true, u"/data/x.tlv"});
  cdl.ShowSave();
  EXPECT_EQ(cdl.FileName(), u"/data/x.tlv");

  // Cancelled without CancelError: silent, the name stays.
  cdl.ShowOpen();
  EXPECT_EQ(cdl.FileName(), u"/data/x.tlv");
  cdl.CancelError(True);
  EXPECT_EQ(ErrorOf([&] { cdl.ShowOpen(); }), Err::CancelError);

  // Cancelled dialogs are recorded as well. The third request shows that the settings and the name
  // from the first call are still in use.
  ASSERT_EQ(desktop.dialogs.size(), 3u);
  const FileDialogRequest& last = desktop.dialogs[2];
  EXPECT_FALSE(last.save);
  EXPECT_EQ(last.fileName, u"/data/x.tlv");
  EXPECT_EQ(last.defaultExt, u".tlv");
  EXPECT_EQ(last.flags, 0x84008);
  EXPECT_EQ(last.maxFileSize, 4096);
  EXPECT_TRUE(desktop.dialogs[0].save);
}

TEST(Controls, FileDialogAnswerThatDoesNotFitTheBufferIsAnError) {
  RecordingDesktop desktop;
  CommonDialog cdl;
  cdl.MaxFileSize(10);
  // Ten characters do not fit a MaxFileSize of 10, while the nine of the second answer do: the
  // limit must be at least one more than the length of the name. The refused answer leaves
  // FileName as it was.
  desktop.dialogAnswers.push_back({true, u"/123456789"});
  EXPECT_EQ(ErrorOf([&] { cdl.ShowOpen(); }), 20476);
  EXPECT_EQ(cdl.FileName(), u"");
  desktop.dialogAnswers.push_back({true, u"/12345678"});
  cdl.ShowOpen();
  EXPECT_EQ(cdl.FileName(), u"/12345678");
}

TEST(Controls, TreeViewKeysParentsAndFullPaths) {
  Form form("f");
  TreeView tree(form, "tv");
  tree.Add(u"2/", u"Windows");
  tree.Add(u"2/", Relationship::Child, u"3/", u"System32");
  tree.Add(u"3/", Relationship::Child, u"4/", u"drivers");
  tree.Add(u"5/", u"boot.ini");
  // The path is made of the texts from the root down, joined by backslashes. The keys do not
  // appear in it.
  EXPECT_EQ(tree.Item(u"4/").FullPath(), u"Windows\\System32\\drivers");
  EXPECT_EQ(tree.Item(u"5/").FullPath(), u"boot.ini");
  EXPECT_EQ(tree.Roots().size(), 2u);
  // Keys are unique in the whole tree and not just among siblings: "3/" is a child, yet it cannot
  // be used again for a root. The next call names a relative that does not exist, and the last
  // asks for a selection before there is one.
  EXPECT_EQ(ErrorOf([&] { tree.Add(u"3/", u"again"); }), 35602);
  EXPECT_EQ(ErrorOf([&] { tree.Add(u"9/", Relationship::Child, u"6/", u"x"); }), 35601);
  EXPECT_EQ(ErrorOf([&] { tree.SelectedItem(); }), 91);

  Text clicked;
  tree.OnNodeClick = [&](Node& n) { clicked = n.FullPath(); };
  tree.UserNodeClick(tree.Item(u"3/"));
  EXPECT_EQ(clicked, u"Windows\\System32");
  EXPECT_EQ(tree.SelectedItem().Key(), u"3/");
}

TEST(Controls, TreeViewWalksEachNodeBeforeItsChildrenAndSiblingsInTheirOrder) {
  Form form("f");
  TreeView tree(form, "tv");
  // The nodes are added out of order so that the walk cannot pass by following insertion. "a" goes
  // before "b", "b1" goes ahead of "b2", and "c", added without a relative, goes last. "a1" is
  // added after "a+" but visited before it, because children come before the next sibling.
  tree.Add(u"b", u"b");
  tree.Add(u"b", Relationship::Previous, u"a", u"a");
  tree.Add(u"b", Relationship::Child, u"b2", u"b2");
  tree.Add(u"b2", Relationship::First, u"b1", u"b1");
  tree.Add(u"b1", Relationship::Child, u"b1x", u"b1x");
  tree.Add(u"a", Relationship::Next, u"a+", u"a+");
  tree.Add(u"a", Relationship::Child, u"a1", u"a1");
  tree.Add(u"c", u"c");
  Text order;
  tree.ForEachNode([&](Node& n) { order += n.Key() + u" "; });
  EXPECT_EQ(order, u"a a1 a+ b b1 b1x b2 c ");

  TreeView empty(form, "empty");
  int visits = 0;
  empty.ForEachNode([&](Node&) { ++visits; });
  EXPECT_EQ(visits, 0);
}

TEST(Controls, LoadPictureChecksTheFile) {
  TempDir dir;
  // The size follows the six signature bytes, low byte first: 0x59 is 89 and 0x19 is 25. The
  // explicit length of 10 is needed because the data contains zero bytes, at which a plain C
  // string would end.
  Text gif = dir.Write("a.gif", std::string("GIF89a\x59\x00\x19\x00", 10) + "rest");
  Picture p = LoadPicture(gif);
  EXPECT_EQ(p.width, 89);
  EXPECT_EQ(p.height, 25);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(dir.Name("missing.gif")); }), Err::FileNotFound);
  // The extension is right but the content is not, so the content must be what decides.
  Text text = dir.Write("b.gif", "not a picture");
  EXPECT_EQ(ErrorOf([&] { LoadPicture(text); }), Err::InvalidPicture);
}

namespace {
// Records what a form, a menu item and a text box tell their views.
struct Recorder : FormHost, MenuView, ControlView {
  void FormShown(Form&) override { seen.push_back("shown"); }
  void FormUnloaded(Form&) override { seen.push_back("unloaded"); }
  void FormChanged(Form&, FormProperty p) override {
    seen.push_back("form " + std::to_string(static_cast<int>(p)));
  }
  // Nothing is recorded here, so the expected list ends with "unloaded" whatever the form reports
  // when it is destroyed.
  void FormDestroyed(Form&) override {}
  void Changed(MenuProperty p) override {
    seen.push_back("menu " + std::to_string(static_cast<int>(p)));
  }
  void Changed(Property p, int index) override {
    seen.push_back("control " + std::to_string(static_cast<int>(p)) + " " + std::to_string(index));
  }
  std::vector<std::string> seen;
};
}  // namespace

TEST(Controls, FormsMenusAndTextBoxesTellTheirViewsEachRealChange) {
  Recorder r;
  SetFormHost(&r);
  {
    Form form("f");
    MenuItem item(form, "item");
    TextBox box(form, "box");
    item.Attach(&r);
    box.Attach(&r);
    form.Caption(u"A");
    form.Caption(u"A");
    form.Size(100, 200);
    form.Place(1, 2);
    form.BackColor(RGB(1, 2, 3));
    // This property and ShowInTaskbar both arrive as number 4, which is why "form 4" is expected
    // twice in a row.
    form.BorderStyle(FormBorder::FixedDialog);
    form.ShowInTaskbar(False);
    form.Show();
    item.Caption(u"&Go");
    item.Enabled(False);
    // 0 and False are the same value, so there is no second "menu 1".
    item.Enabled(0);
    item.Checked(True);
    item.Visible(False);
    box.AppendText(u"ab");
    box.AppendText(u"");
    box.AppendText(u"\r\n");
    form.Unload();
    item.Attach(nullptr);
    box.Attach(nullptr);
  }
  // The host is set for the whole program. A pointer to the local recorder must not stay behind
  // for the forms of later tests, and it is cleared only after the form above has gone.
  SetFormHost(nullptr);
  // The number after "control 8" is where the appended text starts.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"form 0", "form 1", "form 2", "form 3", "form 4",
                                              "form 4", "shown", "menu 0", "menu 1", "menu 2",
                                              "menu 3", "control 8 0", "control 8 2", "unloaded"}));
}

TEST(Controls, EveryKindReachesItsOwnVisit) {
  // Every overload adds a different word, so a control that reaches the wrong Visit shows up as a
  // wrong word in its place.
  struct Kinds : ControlVisitor {
    void Visit(Label&) override { seen += "label "; }
    void Visit(TextBox&) override { seen += "text "; }
    void Visit(ComboBox&) override { seen += "combo "; }
    void Visit(CheckBox&) override { seen += "check "; }
    void Visit(OptionButton&) override { seen += "option "; }
    void Visit(PictureButton&) override { seen += "picture "; }
    void Visit(CommandButton&) override { seen += "command "; }
    void Visit(Frame&) override { seen += "frame "; }
    void Visit(TabContainer&) override { seen += "tabs "; }
    void Visit(ProgressBar&) override { seen += "progress "; }
    void Visit(TreeView&) override { seen += "tree "; }
    std::string seen;
  } kinds;
  Form form("f");
  Label a(form, "a");
  TextBox b(form, "b");
  ComboBox c(form, "c");
  CheckBox d(form, "d");
  OptionButton e(form, "e");
  PictureButton f(form, "f");
  CommandButton g(form, "g");
  Frame h(form, "h");
  TabContainer i(form, "i");
  ProgressBar j(form, "j");
  TreeView k(form, "k");
  // Controls() yields the controls in the order they were constructed. The declarations above must
  // therefore keep the order of the words expected below.
  for (Control* control : form.Controls()) control->Accept(kinds);
  EXPECT_EQ(kinds.seen, "label text combo check option picture command frame tabs progress tree ");
}

TEST(Controls, AFormHasOneDefaultAndOneCancelButton) {
  Form form("f");
  CommandButton ok(form, "ok"), other(form, "other");
  EXPECT_EQ(form.DefaultButton(), nullptr);
  ok.Default(True);
  ok.Cancel(True);
  EXPECT_EQ(form.DefaultButton(), &ok);
  other.Default(True);
  // Giving the role to one button takes it from the other, so there is no moment with two default
  // buttons to choose from.
  EXPECT_EQ(form.DefaultButton(), &other);
  EXPECT_FALSE(ok.Default());
  ok.Default(False);  // no longer the default: clears nothing
  EXPECT_EQ(form.DefaultButton(), &other);
  // Here ok does hold the role, so clearing it leaves the form with no cancel button.
  ok.Cancel(False);
  EXPECT_EQ(form.CancelButton(), nullptr);
}
