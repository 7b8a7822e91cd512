// Searches clicked on the real Go button, under Qt's offscreen platform: every result line of a
// long search reaches the widget, and in UTF-8 typed non-ASCII text finds and shows characters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "runtime/basGlobal.h"
#include "tests/support/ScopedUtf8CodePage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestApplication.h"
#include "ui/frmTolva.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtText.h"

TEST(WindowSearch, ThirtyThousandResultLinesAllReachTheResultsBox) {
  App();
  ResetProgramEnded();
  ResetGlobalBehavior();
  QtDesktop desktop;
  TempDir dir;
  const int lines = 30000;
  std::string content;
  QString expected;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "line " + std::to_string(i) + " holds a needle";
    content += line + "\r\n";
    expected += QString::fromStdString(line) + "\n";
  }
  Text file = dir.Write("many.txt", content);
  {
    frmTolva form;
    form.Show();
    FormWindow& window = desktop.WindowOf(form);
    form.txtTarget.UserType(u"needle");
    form.txtFileToSearch.UserType(file);
    form.txtFileToSearch.UserLoseFocus();
    form.obDisplayFileNames_Never.Value(True);
    ASSERT_TRUE(form.picGo.Visible());

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(window.WidgetOf(form.picGo), Qt::LeftButton);
    qint64 elapsed = timer.elapsed();
    std::printf("%d result lines: %lld ms from the click to the shown results\n", lines,
                static_cast<long long>(elapsed));

    EXPECT_EQ(form.lblMatchCount.Caption(), u"30000 matches found");
    auto* results = qobject_cast<QPlainTextEdit*>(window.WidgetOf(form.txtResults));
    ASSERT_NE(results, nullptr);
    // Shown by the search's own end, before any later event processing.
    EXPECT_EQ(results->toPlainText(), expected);
    // The scroll bar reaches every line.
    EXPECT_EQ(results->verticalScrollBar()->maximum() + results->verticalScrollBar()->pageStep(),
              lines + 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  ResetGlobalBehavior();
}

TEST(WindowSearch, TypedNonAsciiTextFindsAndShowsUtf8AndWindows1252Lines) {
  App();
  ResetProgramEnded();
  ResetGlobalBehavior();
  ScopedUtf8CodePage utf8;
  QtDesktop desktop;
  TempDir dir;
  Text file = dir.Write("u.txt", "caf\xC3\xA9 CAF\xC3\x89\r\ncaf\xE9\r\n\xE6\x97\xA5\r\n");
  {
    frmTolva form;
    form.Show();
    FormWindow& window = desktop.WindowOf(form);
    auto* target = qobject_cast<QLineEdit*>(window.WidgetOf(form.txtTarget));
    QTest::keyClicks(target, "CAF");
    // A key that gives a character beyond ASCII, as a keyboard layout does.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(target, &press);
    EXPECT_EQ(form.txtTarget.GetText(), u"CAF\u00e9");
    form.txtFileToSearch.UserType(file);
    form.txtFileToSearch.UserLoseFocus();
    form.obDisplayFileNames_Never.Value(True);
    form.cbCaseSensitive.Value(0);
    QTest::mouseClick(window.WidgetOf(form.picGo), Qt::LeftButton);
    EXPECT_EQ(form.lblMatchCount.Caption(), u"3 matches found");
    auto* results = qobject_cast<QPlainTextEdit*>(window.WidgetOf(form.txtResults));
    ASSERT_NE(results, nullptr);
    // The second line is Windows-1252: the same "café".
    EXPECT_EQ(results->toPlainText(), QString::fromUtf8("caf\xC3\xA9 CAF\xC3\x89\ncaf\xC3\xA9\n"));
  }
  ResetGlobalBehavior();
}
