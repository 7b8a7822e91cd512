#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "tests/forms/TreeFixture.h"
#include "tests/support/RecordingDesktop.h"
#include "ui/frmTreeView.h"

namespace {

class TreeBrowser : public TreeFixture {
 protected:
  RecordingDesktop desktop;
  frmTreeView form;
  void Fill() {
    MakeFile("a/b/c.txt");
    MakeFile("d.txt");
    form.startDirectory = RootText();
    form.Show();
    form.cmdInit.UserClick();
  }
  // The node with this full path.
  Node& At(const std::string& path) {
    Node* n = Find(form.tvDir.Roots(), path);
    // Throws instead of using ASSERT, which cannot leave a function that returns a value; the test
    // framework reports the exception as a failure.
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
  }
};

}  // namespace

TEST_F(TreeBrowser, OpensEmptyWithItsLayout) {
  form.Show();
  EXPECT_EQ(form.Caption(), u"Directory");
  EXPECT_EQ(form.Width(), 10170);
  EXPECT_EQ(form.Height(), 8850);
  EXPECT_EQ(form.Left(), -1);
  EXPECT_EQ(form.tvDir.FontOf(), (Font{u"Courier New", 9.75, false}));
  EXPECT_EQ(form.tvDir.PathSeparator(), Text(1, platform::PathSeparator()));
  EXPECT_EQ(form.tvDir.Width(), 10095);
  EXPECT_EQ(form.cmdInit.Caption(), u"Init Tree");
  EXPECT_EQ(form.cmdInit.Left(), 8820);
  EXPECT_EQ(form.lblInfo.Top(), 8460);
  EXPECT_EQ(form.tvDir.Count(), 0u);
  EXPECT_EQ(form.lblInfo.Caption(), u"");
}

TEST_F(TreeBrowser, InitTreeFillsFromTheStartDirectory) {
  Fill();
  EXPECT_EQ(Sorted(Shape(form.tvDir)),
            (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "d.txt"}));
  // Changed after the form was shown and filled: the next click must take up the new limit, and
  // with 1 "a" becomes a leaf.
  form.maxTreeDepth = 1;
  form.cmdInit.UserClick();
  EXPECT_EQ(Sorted(Shape(form.tvDir)), (std::vector<std::string>{"a", "d.txt"}));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(TreeBrowser, NodeClickShowsTheFullPath) {
  Fill();
  form.tvDir.UserNodeClick(At("a"));
  EXPECT_EQ(ToUtf8(form.lblInfo.Caption()), "a");
  form.tvDir.UserNodeClick(At("a/b/c.txt"));
  EXPECT_EQ(Slashed(ToUtf8(form.lblInfo.Caption())), "a/b/c.txt");
}

TEST_F(TreeBrowser, DoubleClickTellsPathThenKey) {
  // Fill would add d.txt, which may be listed before or after "a" and so would make the keys
  // uncertain. A single chain always gives 2/, 3/ and 4/.
  MakeFile("a/b/c.txt");
  form.startDirectory = RootText();
  form.Show();
  form.cmdInit.UserClick();
  struct Case {
    std::string path;
    std::vector<std::string> texts;
  };
  for (const Case& c :
       {Case{"a", {"Full Path = a", "Key = 2/"}}, Case{"a/b", {"Full Path = a/b", "Key = 3/"}},
        Case{"a/b/c.txt", {"Full Path = a/b/c.txt", "Key = 4/"}}}) {
    desktop.messages.clear();
    form.tvDir.UserNodeClick(At(c.path));
    form.tvDir.UserDblClick();
    std::vector<std::string> texts = desktop.Texts();
    for (std::string& t : texts) t = Slashed(t);
    EXPECT_EQ(texts, c.texts);
    for (const ShownMessage& m : desktop.messages) {
      EXPECT_EQ(m.buttons, MsgButtons::OK);
      EXPECT_EQ(m.icon, MsgIcon::None);
      EXPECT_EQ(m.title, u"Tolva");
    }
  }
}

TEST_F(TreeBrowser, DoubleClickWithNoNodeSelectedShowsNothing) {
  form.Show();
  // An empty tree has no selected node, and neither has a filled one before a click. The check at
  // the end covers all three double clicks, since messages are not cleared between them.
  form.tvDir.UserDblClick();
  Fill();
  form.tvDir.UserDblClick();
  // A new fill lets go of the node selected in the last one.
  form.tvDir.UserNodeClick(At("d.txt"));
  form.cmdInit.UserClick();
  form.tvDir.UserDblClick();
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(TreeBrowser, ClosingForgetsTheTree) {
  Fill();
  form.tvDir.UserNodeClick(At("d.txt"));
  form.UserClose();
  form.Show();
  EXPECT_EQ(form.tvDir.Count(), 0u);
  EXPECT_EQ(form.lblInfo.Caption(), u"");
}

TEST_F(TreeBrowser, TheProgramHasOneTreeBrowser) {
  EXPECT_EQ(&TreeViewForm(), &TreeViewForm());
  // These are the starting values, so no other test here may change the shared form; the others
  // use the fixture's own.
  EXPECT_TRUE(TreeViewForm().startDirectory.empty());
  EXPECT_EQ(TreeViewForm().maxTreeDepth, 10000);
}
