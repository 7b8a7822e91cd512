// The main window used through the keyboard alone: Tab reaches every control that is shown, Go
// among them, and Enter searches and adds files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/qt/MainWindowTest.h"
#include "tests/support/TempDir.h"
#include "ui/qt/QtText.h"

namespace {

class KeyboardTest : public MainWindowTest {
 protected:
  QWidget* Focused() { return QApplication::focusWidget(); }
  // The control whose widget has the keyboard (a combo box's edit field counts as the combo).
  std::string FocusedControl() {
    QWidget* f = Focused();
    for (Control* c : form->Controls())
      if (window->WidgetOf(*c) == f) return c->Name();
    if (f == window->findChild<QTabBar*>()) return form->tabMenu.Name();
    for (Control* c : form->Controls())
      if (c != &form->tabMenu && c != &form->frameDisplayFileNames &&
          window->WidgetOf(*c)->isAncestorOf(f))
        return c->Name();
    return f ? std::string("a ") + f->metaObject()->className() : "nothing";
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused(), key, modifiers);
  }
  void Type(const Control& box, const QString& text) {
    window->WidgetOf(box)->setFocus();
    QTest::keyClicks(Focused(), text);
  }
  // The controls that Tab (or Shift+Tab) goes through from the tab strip round to it.
  std::vector<std::string> Cycle(Qt::KeyboardModifiers modifiers) {
    window->findChild<QTabBar*>()->setFocus();
    std::vector<std::string> seen{FocusedControl()};
    for (int i = 0; i < 40; ++i) {
      Press(Qt::Key_Tab, modifiers);
      seen.push_back(FocusedControl());
      if (seen.back() == seen.front()) break;
    }
    return seen;
  }
};

std::vector<std::string> Reversed(std::vector<std::string> v) { return {v.rbegin(), v.rend()}; }

}  // namespace

TEST_F(KeyboardTest, TabGoesThroughEveryShownControlGoIncluded) {
  const std::vector<std::string> withoutGo{"tabMenu",    "txtTarget",        "txtFileToSearch",
                                           "picBrowse",  "cboFilesToSearch", "picClear",
                                           "txtResults", "tabMenu"};
  EXPECT_EQ(Cycle(Qt::NoModifier), withoutGo);
  Type(form->txtTarget, "needle");
  Type(form->txtFileToSearch, "/tmp/a.txt");
  Press(Qt::Key_Tab);
  ASSERT_TRUE(window->WidgetOf(form->picGo)->isVisible());
  std::vector<std::string> withGo = withoutGo;
  withGo.insert(withGo.end() - 1, "picGo");
  EXPECT_EQ(Cycle(Qt::NoModifier), withGo);
  EXPECT_EQ(Cycle(Qt::ShiftModifier), Reversed(withGo));

  // On the options tab, with the results-file controls shown.
  form->tabMenu.Tab(1);
  form->cbOutputToFile.Value(1);
  const std::vector<std::string> options{"tabMenu",
                                         "cbCaseSensitive",
                                         "cbDisplayLineNumbers",
                                         "obDisplayFileNames_Always",
                                         "obDisplayFileNames_Match",
                                         "obDisplayFileNames_NoMatch",
                                         "obDisplayFileNames_Never",
                                         "cbDisplayLineofText",
                                         "cbOutputToForm",
                                         "txtMatchesPerLine",
                                         "cbMatchWholeWordsOnly",
                                         "cbOutputToFile",
                                         "picBrowse1",
                                         "cmdGenerateOutputFile",
                                         "txtOutputFile",
                                         "cbAppendToOutputFile",
                                         "cbOpenResultsFile",
                                         "cmdCreateAssociation",
                                         "cmdResetToDeaults",
                                         "picGo",
                                         "tabMenu"};
  EXPECT_EQ(Cycle(Qt::NoModifier), options);
}

TEST_F(KeyboardTest, EnterInTheSearchTextSearchesOnceGoIsShown) {
  TempDir dir;
  Text file = dir.Write("a.txt", "one needle\r\nnone\r\n");
  Type(form->txtTarget, "needle");
  Press(Qt::Key_Return);  // no file yet: Go is hidden, and Enter does nothing
  EXPECT_FALSE(form->lblMatchCount.Visible());
  EXPECT_TRUE(recorder->messages.empty());

  Type(form->txtFileToSearch, ToQString(file));
  Press(Qt::Key_Tab);
  Type(form->txtTarget, "");
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    form->txtResults.SetText(u"");
    form->lblMatchCount.Visible(False);
    Press(key);
    EXPECT_EQ(form->txtResults.GetText(), file + u"\r\none needle\r\n") << key;
    EXPECT_TRUE(form->lblMatchCount.Visible()) << key;
    EXPECT_EQ(form->lblMatchCount.Caption(), u"1 match found") << key;
    EXPECT_EQ(FocusedControl(), "txtTarget") << key;
  }
  EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(KeyboardTest, EnterInTheFileBoxAddsTheNameAndKeepsTheFocusForTheNext) {
  Type(form->txtFileToSearch, "/tmp/a.txt");
  Press(Qt::Key_Return);
  EXPECT_EQ(FocusedControl(), "txtFileToSearch");
  QTest::keyClicks(Focused(), "/tmp/b.txt");
  Press(Qt::Key_Enter);
  EXPECT_EQ(FocusedControl(), "txtFileToSearch");
  ASSERT_EQ(form->cboFilesToSearch.ListCount(), 2);
  EXPECT_EQ(form->cboFilesToSearch.List(0), u"/tmp/a.txt");
  EXPECT_EQ(form->cboFilesToSearch.List(1), u"/tmp/b.txt");
  EXPECT_EQ(qobject_cast<QLineEdit*>(Focused())->text(), "");
  EXPECT_EQ(form->lblSelectedFileCount.Caption(), u"2 files will be searched.");
  // Leaving the empty box afterwards adds nothing more.
  Press(Qt::Key_Tab);
  EXPECT_EQ(form->cboFilesToSearch.ListCount(), 2);
  EXPECT_FALSE(form->picGo.Visible());  // no search text yet
}

TEST_F(KeyboardTest, SpaceAndEnterOnGoSearch) {
  TempDir dir;
  Text file = dir.Write("a.txt", "needle\n");
  Type(form->txtTarget, "needle");
  Type(form->txtFileToSearch, ToQString(file));
  Press(Qt::Key_Tab);
  QWidget* go = window->WidgetOf(form->picGo);
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    form->lblMatchCount.Visible(False);
    form->txtResults.SetText(u"");
    window->WidgetOf(form->txtResults)->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), go) << key;
    Press(key);
    EXPECT_EQ(form->lblMatchCount.Caption(), u"1 match found") << key;
    EXPECT_TRUE(form->lblMatchCount.Visible()) << key;
    EXPECT_EQ(form->txtResults.GetText(), file + u"\r\nneedle\r\n") << key;
  }
}
