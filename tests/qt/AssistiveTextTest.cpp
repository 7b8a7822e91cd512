// What a screen reader does to the main window through Qt's accessibility interfaces: a text it
// sets counts as typed, the program's own changes count once, the list keeps its heading for a
// name, and a hidden button offers nothing to press.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <vector>

#include "tests/qt/MainWindowTest.h"

namespace {

class AssistiveTextTest : public MainWindowTest {
 protected:
  QAccessibleInterface* Accessible(const Control& c) {
    QWidget* w = window->WidgetOf(c);
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && &c != &form->cboFilesToSearch)
      w = combo->lineEdit();
    return QAccessible::queryAccessibleInterface(w);
  }
};

}  // namespace

TEST_F(AssistiveTextTest, ATextSetThroughAccessibilityCountsAsTypedAndProgramChangesCountOnce) {
  int changes = 0;
  Handler original = form->txtTarget.OnChange;
  form->txtTarget.OnChange = [&] {
    ++changes;
    original();
  };
  Accessible(form->txtTarget)->editableTextInterface()->insertText(0, QString::fromUtf8("größer"));
  EXPECT_EQ(form->txtTarget.GetText(), u"größer");
  EXPECT_EQ(changes, 1);
  Accessible(form->txtTarget)->setText(QAccessible::Value, "kleiner");
  EXPECT_EQ(form->txtTarget.GetText(), u"kleiner");
  EXPECT_EQ(changes, 2);
  form->txtTarget.SetText(u"anders");
  EXPECT_EQ(qobject_cast<QLineEdit*>(window->WidgetOf(form->txtTarget))->text(), "anders");
  EXPECT_EQ(changes, 3);

  // The file box, set the same way, gives its name to the list when it is left.
  Accessible(form->txtFileToSearch)->setText(QAccessible::Value, "/tmp/a.txt");
  form->txtFileToSearch.UserLoseFocus();
  ASSERT_EQ(form->cboFilesToSearch.ListCount(), 1);
  EXPECT_EQ(form->cboFilesToSearch.List(0), u"/tmp/a.txt");
  EXPECT_TRUE(form->picGo.Visible());
  EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(AssistiveTextTest, TheListKeepsItsHeadingAndAHiddenButtonOffersNoAction) {
  QAccessibleInterface* go = Accessible(form->picGo);
  ASSERT_FALSE(form->picGo.Visible());
  EXPECT_EQ(go->actionInterface()->actionNames(), QStringList());
  go->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(form->lblMatchCount.Visible());
  EXPECT_TRUE(recorder->messages.empty());

  form->txtTarget.SetText(u"x");
  form->txtFileToSearch.SetText(u"/tmp/a.txt");
  form->txtFileToSearch.UserLoseFocus();
  QAccessibleInterface* list = Accessible(form->cboFilesToSearch);
  EXPECT_EQ(list->text(QAccessible::Name), "Search In");
  EXPECT_EQ(list->text(QAccessible::Value), "/tmp/a.txt");
  EXPECT_EQ(list->role(), QAccessible::ComboBox);
  ASSERT_TRUE(form->picGo.Visible());
  EXPECT_TRUE(
      go->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  // The results-file controls, hidden while results go to no file, and the controls of the tab
  // that is not selected, offer nothing either until they are shown.
  const std::vector<Control*> hidden{&form->cmdGenerateOutputFile, &form->cbAppendToOutputFile,
                                     &form->picBrowse1, &form->cbCaseSensitive};
  QString press = QAccessibleActionInterface::pressAction();
  for (Control* c : hidden)
    EXPECT_EQ(Accessible(*c)->actionInterface()->actionNames(), QStringList()) << c->Name();
  Accessible(form->cbAppendToOutputFile)->actionInterface()->doAction(press);
  EXPECT_EQ(form->cbAppendToOutputFile.Value(), 0);
  form->tabMenu.Tab(1);
  form->cbOutputToFile.Value(1);
  for (Control* c : hidden)
    EXPECT_TRUE(Accessible(*c)->actionInterface()->actionNames().contains(press)) << c->Name();
  Accessible(form->cbAppendToOutputFile)->actionInterface()->doAction(press);
  EXPECT_EQ(form->cbAppendToOutputFile.Value(), 1);
  EXPECT_TRUE(Accessible(form->cbAppendToOutputFile)->state().checked);
}
