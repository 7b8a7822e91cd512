// The results box with real widgets: what it shows of each line, and how it holds many lines.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TextBytes.h"
#include "ui/frmTolva.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtText.h"

namespace {

// A UTF-16 little-endian file's bytes, with its mark.
std::string Utf16LE(const Text& text) { return "\xFF\xFE" + Utf16Bytes(text, false); }

class ResultsBox : public ::testing::Test {
 protected:
  ResultsBox() {
    App();
    ResetProgramEnded();
    ResetGlobalBehavior();
    qt = std::make_unique<QtDesktop>();
    recorder = std::make_unique<RecordingDesktop>();
    form = std::make_unique<frmTolva>();
    form->Show();
    window = &qt->WindowOf(*form);
    results = qobject_cast<QPlainTextEdit*>(window->WidgetOf(form->txtResults));
  }
  ~ResultsBox() override {
    form.reset();
    recorder.reset();
    qt.reset();
    ResetProgramEnded();
  }
  void Search(const Text& target, const std::vector<Text>& files) {
    form->txtTarget.UserType(target);
    for (const Text& file : files) {
      form->txtFileToSearch.UserType(file);
      form->txtFileToSearch.UserLoseFocus();
    }
    form->picGo.UserClick();
    qt->DoEvents();
  }
  // The scroll bar reaches every line: its last position shows the last page.
  int ScrolledLines() const {
    return results->verticalScrollBar()->maximum() + results->verticalScrollBar()->pageStep();
  }

  std::unique_ptr<QtDesktop> qt;
  std::unique_ptr<RecordingDesktop> recorder;
  std::unique_ptr<frmTolva> form;
  FormWindow* window = nullptr;
  QPlainTextEdit* results = nullptr;
};

}  // namespace

TEST_F(ResultsBox, EveryLineIsShownAsItsTextAndControlCharactersAsTheirPictures) {
  TempDir dir;
  // A NUL and other control characters in matching lines, and lines after them; a UTF-16 file.
  Text binary = dir.Write("binary.txt", std::string("one\0needle\r\nneedle after the NUL\r\n", 34) +
                                            "\x01\x1b needle\x7f\r\nno match\r\n");
  Text wide =
      dir.Write("wide.txt", Utf16LE(u"\u03A9mega needle\r\nno\r\n\u65E5\u672C\u8A9E needle\r\n"));
  Search(u"needle", {binary, wide});
  EXPECT_EQ(FromQString(results->toPlainText()),
            binary + u"\n" + u"one\u2400needle\n" + u"needle after the NUL\n" +
                u"\u2401\u241B needle\u2421\n" + wide + u"\n" + u"\u03A9mega needle\n" +
                u"\u65E5\u672C\u8A9E needle\n");
  EXPECT_EQ(form->lblMatchCount.Caption(), u"5 matches found");
  EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(ResultsBox, LineEndsAndControlCharactersShowTheSameWhereverAPieceEnds) {
  struct Case {
    std::vector<Text> pieces;
    const char16_t* shown;
  };
  const Case cases[] = {
      {{u"a\r\nb\rc\nd"}, u"a\nb\nc\nd"},
      {{u"a\r", u"\nb"}, u"a\nb"},      // CR LF split between two pieces
      {{u"a\n", u"\rb"}, u"a\n\nb"},    // LF CR is two line ends
      {{u"a\r", u"\r\nb"}, u"a\n\nb"},  //
      {{Text(u"\0\t\x1f\x7f\x80\x9f\xe9", 7)}, u"\u2400\t\u241F\u2421\uFFFD\uFFFD\u00E9"},
      {{u"x\u2029y\uFDD0z"}, u"x\ny\uFFFDz"},  // no block ends inside a line
  };
  for (const Case& c : cases) {
    form->txtResults.SetText(u"");
    for (const Text& piece : c.pieces) {
      form->txtResults.AppendText(piece);
      qt->DoEvents();
    }
    EXPECT_EQ(FromQString(results->toPlainText()), c.shown) << ToUtf8(c.shown);
    form->txtResults.SetText(form->txtResults.GetText());
    EXPECT_EQ(FromQString(results->toPlainText()), c.shown) << "set whole: " << ToUtf8(c.shown);
  }
}

TEST_F(ResultsBox, ManyLinesAreAllShownAndTheScrollBarReachesEachOfThem) {
  Text expected;
  for (int i = 0; i < 30000; ++i) {
    Text line = u"line " + DecimalText(i) + u"\r\n";
    form->txtResults.AppendText(line);
    if (i % 7000 == 0) qt->DoEvents();  // shown in several pieces
  }
  form->txtResults.AppendText(u"last");
  qt->DoEvents();
  QString shown = results->toPlainText();
  EXPECT_EQ(shown.count(u'\n'), 30000);
  EXPECT_TRUE(shown.startsWith("line 0\nline 1\n"));
  EXPECT_TRUE(shown.endsWith("line 29999\nlast"));
  // Assistive technology reads the same lines.
  QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(results)->textInterface();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->characterCount(), shown.size());
  EXPECT_EQ(read->text(0, read->characterCount()), shown);
  int start = 0, end = 0;
  EXPECT_EQ(
      read->textAtOffset(shown.indexOf("line 12345"), QAccessible::LineBoundary, &start, &end),
      "line 12345\n");
  EXPECT_EQ(ScrolledLines(), 30001);
  // Scrolled to its end, the box shows the last line.
  results->verticalScrollBar()->setValue(results->verticalScrollBar()->maximum());
  EXPECT_EQ(results->cursorForPosition(QPoint(5, results->viewport()->height() - 20))
                .block()
                .text()
                .section(QChar::LineSeparator, -1),
            "last");
  // A new width lays the lines out anew; the scroll bar still reaches each of them.
  results->resize(results->width() - 40, results->height());
  EXPECT_EQ(ScrolledLines(), 30001);
  // A new text is shown whole, and the scroll bar follows it.
  form->txtResults.SetText(u"one\r\ntwo");
  EXPECT_EQ(results->toPlainText(), "one\ntwo");
  EXPECT_EQ(ScrolledLines(), results->verticalScrollBar()->pageStep());
}

TEST_F(ResultsBox, ATripleClickSelectsOneLineAndCopyingGivesLineFeeds) {
  Text text;
  for (int i = 0; i < 40; ++i) text += u"line " + DecimalText(i) + u"\r\n";
  form->txtResults.SetText(text);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* view = results->viewport();
  const QPoint third = results->cursorRect(results->document()->find("line 2")).center();
  ASSERT_NE(third, QPoint());
  QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, third);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, third);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, third);
  QString selected = results->textCursor().selectedText();
  selected.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
  EXPECT_EQ(selected, "line 2\n");
  results->selectAll();
  results->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), ToQString(text).replace("\r\n", "\n"));
}
