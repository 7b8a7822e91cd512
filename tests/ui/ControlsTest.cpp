#include <gtest/gtest.h>

#include "CheckBox.h"
#include "ComboBox.h"
#include "CommonDialog.h"
#include "ErrorOf.h"
#include "Form.h"
#include "OptionButton.h"
#include "PictureButton.h"
#include "RecordingDesktop.h"
#include "RuntimeError.h"
#include "TempDir.h"
#include "TextBox.h"
#include "TreeView.h"

namespace {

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
  EXPECT_EQ(changes.count, 3);
  EXPECT_EQ(box.GetText(), u"abc");

  check.Value(1);
  check.Value(5);  // still set
  check.UserClick();
  EXPECT_EQ(clicks.count, 2);
  EXPECT_EQ(check.Value(), 0);
}

TEST(Controls, SelectingAnOptionButtonClearsTheOthersOfItsContainerOnly) {
  Form form("f");
  Control frameA(form, "a"), frameB(form, "b");
  OptionButton a1(form, "a1"), a2(form, "a2"), b1(form, "b1");
  a1.Container(frameA);
  a2.Container(frameA);
  b1.Container(frameB);
  Counting clicks;
  a2.OnClick = clicks.handler();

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
  combo.RemoveItem(0);
  EXPECT_EQ(combo.ListIndex(), 1);
  combo.RemoveItem(1);
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(combo.GetText(), u"");
  EXPECT_EQ(combo.ListCount(), 1);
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
  desktop.dialogAnswers.push_back({true, u"/data/x.tlv"});
  cdl.ShowSave();
  EXPECT_EQ(cdl.FileName(), u"/data/x.tlv");

  // Cancelled without CancelError: silent, the name stays.
  cdl.ShowOpen();
  EXPECT_EQ(cdl.FileName(), u"/data/x.tlv");
  cdl.CancelError(True);
  EXPECT_EQ(ErrorOf([&] { cdl.ShowOpen(); }), Err::CancelError);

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
  EXPECT_EQ(tree.Item(u"4/").FullPath(), u"Windows\\System32\\drivers");
  EXPECT_EQ(tree.Item(u"5/").FullPath(), u"boot.ini");
  EXPECT_EQ(tree.Roots().size(), 2u);
  EXPECT_EQ(ErrorOf([&] { tree.Add(u"3/", u"again"); }), 35602);
  EXPECT_EQ(ErrorOf([&] { tree.Add(u"9/", Relationship::Child, u"6/", u"x"); }), 35601);
  EXPECT_EQ(ErrorOf([&] { tree.SelectedItem(); }), 91);

  Text clicked;
  tree.OnNodeClick = [&](Node& n) { clicked = n.FullPath(); };
  tree.UserNodeClick(tree.Item(u"3/"));
  EXPECT_EQ(clicked, u"Windows\\System32");
  EXPECT_EQ(tree.SelectedItem().Key(), u"3/");
}

TEST(Controls, LoadPictureChecksTheFile) {
  TempDir dir;
  Text gif = dir.Write("a.gif", std::string("GIF89a\x59\x00\x19\x00", 10) + "rest");
  Picture p = LoadPicture(gif);
  EXPECT_EQ(p.width, 89);
  EXPECT_EQ(p.height, 25);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(dir.Name("missing.gif")); }), Err::FileNotFound);
  Text text = dir.Write("b.gif", "not a picture");
  EXPECT_EQ(ErrorOf([&] { LoadPicture(text); }), Err::InvalidPicture);
}
