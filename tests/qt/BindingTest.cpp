// The Qt binding of the main window, under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <memory>

#include "common/RuntimeError.h"
#include "runtime/basGlobal.h"
#include "tests/qt/MainWindowTest.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestApplication.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtText.h"

namespace {

class BindingTest : public MainWindowTest {
 protected:
  QLineEdit* FileBox() { return Widget<QLineEdit>(form->txtFileToSearch); }
  QComboBox* List() { return Widget<QComboBox>(form->cboFilesToSearch); }
  void TypeFile(const QString& name) {
    FileBox()->setFocus();
    QTest::keyClicks(FileBox(), name);
    QTest::keyClick(FileBox(), Qt::Key_Tab);
  }
};
}  // namespace

TEST_F(BindingTest, TypingAndTabbingOutOfTheFileBoxMovesTheNameIntoTheList) {
  QTest::keyClicks(Widget<QLineEdit>(form->txtTarget), "needle");
  TypeFile("/tmp/a.txt");
  EXPECT_EQ(form->cboFilesToSearch.ListCount(), 1);
  EXPECT_EQ(form->cboFilesToSearch.List(0), u"/tmp/a.txt");
  EXPECT_EQ(FileBox()->text(), "");
  EXPECT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->currentText(), "/tmp/a.txt");
  EXPECT_TRUE(window->WidgetOf(form->picGo)->isVisible());
  EXPECT_EQ(Widget<QLabel>(form->lblSelectedFileCount)->text(), "1 file will be searched.");
}

namespace {
// What a file manager does when files are dropped: a drag that enters, then the drop, with the
// names as text/uri-list (and, as file managers add, as plain text).
bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  data.setText("/typed/as/text");
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}
}  // namespace

TEST_F(BindingTest, FilesDroppedOnTheWindowOrOnATextBoxJoinTheList) {
  QLineEdit* target = Widget<QLineEdit>(form->txtTarget);
  EXPECT_TRUE(Drop(window, {QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/d")}));
  EXPECT_TRUE(Drop(target, {QUrl::fromLocalFile("/tmp/\u00e9.txt")}));
  EXPECT_FALSE(Drop(window, {QUrl("https://example.org/page.txt")})) << "no local file";
  ASSERT_EQ(form->cboFilesToSearch.ListCount(), 3);
  EXPECT_EQ(form->cboFilesToSearch.List(0), u"/tmp/a b.txt");
  EXPECT_EQ(form->cboFilesToSearch.List(1), u"/tmp/d");
  EXPECT_EQ(form->cboFilesToSearch.List(2), u"/tmp/\u00e9.txt");
  EXPECT_EQ(List()->count(), 3);
  EXPECT_EQ(target->text(), "") << "the text box takes no text from a drop of files";
  EXPECT_EQ(Widget<QLabel>(form->lblSelectedFileCount)->text(), "3 files will be searched.");
}

TEST_F(BindingTest, ClickingAPictureButtonTakesTheFocusBeforeTheClick) {
  FileBox()->setFocus();
  QTest::keyClicks(FileBox(), "/tmp/a.txt");
  // Clear's click empties the list; the name got into it first, through the focus loss.
  QTest::mouseClick(window->WidgetOf(form->picClear), Qt::LeftButton);
  EXPECT_EQ(form->lblSelectedFileCount.Caption(), u"1 file will be searched.");
  EXPECT_EQ(form->cboFilesToSearch.ListCount(), 0);
  EXPECT_EQ(List()->count(), 0);
  EXPECT_EQ(FileBox()->text(), "");
}

TEST_F(BindingTest, DoubleClickOnTheListsEditFieldRemovesTheSelectedEntry) {
  TypeFile("/tmp/a.txt");
  TypeFile("/tmp/b.txt");
  QTest::mouseDClick(List()->lineEdit(), Qt::LeftButton);
  ASSERT_EQ(form->cboFilesToSearch.ListCount(), 1);
  EXPECT_EQ(form->cboFilesToSearch.List(0), u"/tmp/a.txt");
  EXPECT_EQ(form->cboFilesToSearch.ListIndex(), 0);
  EXPECT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->currentText(), "/tmp/a.txt");
}

TEST_F(BindingTest, CheckingTheResultsFileBoxShowsItsControls) {
  window->findChild<QTabBar*>()->setCurrentIndex(1);
  EXPECT_EQ(form->tabMenu.Tab(), 1);
  auto* box = Widget<QCheckBox>(form->cbOutputToFile);
  ASSERT_TRUE(box->isVisible());
  QWidget* output = window->WidgetOf(form->txtOutputFile);
  EXPECT_FALSE(output->isVisible());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(form->cbOutputToFile.Value(), 1);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(output->isVisible());
  // A program change reaches the widget too.
  form->ResetToDefaults(True);
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(output->isVisible());
}

// Ctrl+Tab and Ctrl+PgDn select the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the previous one,
// whatever kind of box has the focus.
TEST_F(BindingTest, TheTabKeysSwitchTabsWhileATextBoxHasTheFocus) {
  struct Case {
    int from;
    Control* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int to;
  } cases[] = {
      {0, &form->txtTarget, Qt::Key_Tab, Qt::ControlModifier, 1},
      {0, &form->txtResults, Qt::Key_PageDown, Qt::ControlModifier, 1},
      {0, &form->cboFilesToSearch, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {0, &form->txtFileToSearch, Qt::Key_PageUp, Qt::ControlModifier, 1},
      {1, &form->txtMatchesPerLine, Qt::Key_PageUp, Qt::ControlModifier, 0},
      {1, &form->txtMatchesPerLine, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {1, &form->txtMatchesPerLine, Qt::Key_Tab, Qt::ControlModifier, 0},
  };
  auto* bar = window->findChild<QTabBar*>();
  for (const Case& c : cases) {
    form->tabMenu.Tab(c.from);
    QWidget* box = window->WidgetOf(*c.focus);
    if (auto* combo = qobject_cast<QComboBox*>(box)) box = combo->lineEdit();
    box->setFocus();
    ASSERT_TRUE(box->hasFocus()) << c.focus->Name();
    QTest::keyClick(box, c.key, c.modifiers);
    EXPECT_EQ(form->tabMenu.Tab(), c.to) << c.focus->Name() << " key " << c.key;
    EXPECT_EQ(bar->currentIndex(), c.to) << c.focus->Name() << " key " << c.key;
  }
  EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(BindingTest, TheMinimumBoxShowsTheValidatedText) {
  window->findChild<QTabBar*>()->setCurrentIndex(1);
  auto* box = Widget<QLineEdit>(form->txtMatchesPerLine);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "1");
  QTest::keyClicks(box, "5");
  EXPECT_EQ(box->text(), "15");
  EXPECT_EQ(Widget<QLabel>(form->lblMinMatchesSuffix)->text(), "matches per line");
}

TEST_F(BindingTest, AppendedResultsAreShownByTheNextProcessingOfEvents) {
  auto* results = Widget<QPlainTextEdit>(form->txtResults);
  form->txtResults.SetText(u"first\r\n");
  Text expected = u"first\r\n";
  for (int i = 0; i < 30000; ++i) {
    Text line = u"line " + DecimalText(i) + u"\r\n";
    form->txtResults.AppendText(line);
    expected += line;
  }
  form->txtResults.AppendText(u"last");
  TheDesktop().DoEvents();  // the recorder's: does nothing
  qt->DoEvents();
  EXPECT_EQ(form->txtResults.GetText(), expected + u"last");
  QString shown = results->toPlainText();
  EXPECT_EQ(shown.count(u'\n'), 30001);
  EXPECT_TRUE(shown.startsWith("first\nline 0\nline 1\n"));
  EXPECT_TRUE(shown.endsWith("line 29999\nlast"));
  form->txtResults.SetText(u"");
  EXPECT_EQ(results->toPlainText(), "");
}

TEST_F(BindingTest, EndingTheProgramFromAMenuClosesTheWindowWithoutAnException) {
  SetDesktop(qt.get());
  form->Exit.OnClick = [] { EndProgram(); };
  QAction* exitAction = nullptr;
  for (QAction* a : window->menuBar()->findChildren<QAction*>())
    if (a->text() == "&Exit") exitAction = a;
  ASSERT_NE(exitAction, nullptr);
  exitAction->trigger();
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_FALSE(window->isVisible());
}

TEST(FileDialogAnswer, SeveralNamesBecomeTheDirectoryAndTheNamesSeparatedByNul) {
  EXPECT_EQ(ComposeFileDialogAnswer({"/data/one.txt"}).fileName, u"/data/one.txt");
  EXPECT_EQ(ComposeFileDialogAnswer({"/data/a.txt", "/data/b.txt"}).fileName,
            Text(u"/data\0a.txt\0b.txt", 17));
  EXPECT_EQ(ComposeFileDialogAnswer({"/a.txt", "/b.txt"}).fileName, Text(u"/\0a.txt\0b.txt", 13));
  EXPECT_FALSE(ComposeFileDialogAnswer({}).chosen);
  EXPECT_EQ(NameFilters(u"Options (*.tlv)|*.tlv|All|*.txt;*.log"),
            (QStringList{"Options (*.tlv)", "All (*.txt *.log)"}));
}

TEST(FileDialog, SaveGivesATypedNameTheDefaultExtension) {
  App();
  TempDir dir;
  QtDesktop qt;
  qt.onFileDialog = [&](QFileDialog& dialog) {
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    dialog.selectFile("options");
    QTimer::singleShot(0, &dialog, [&dialog] { static_cast<QDialog&>(dialog).accept(); });
  };
  FileDialogRequest request;
  request.save = true;
  request.defaultExt = u".tlv";
  FileDialogAnswer answer = qt.ShowFileDialog(request);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.fileName, dir.Name("options.tlv"));
}

TEST_F(BindingTest, AnErrorThatAHandlerDoesNotTrapIsReportedUnderItsName) {
  form->cmdResetToDeaults.OnClick = [] { Raise(Err::Overflow); };
  window->findChild<QTabBar*>()->setCurrentIndex(1);
  QTest::mouseClick(window->WidgetOf(form->cmdResetToDeaults), Qt::LeftButton);
  EXPECT_EQ(recorder->Texts(),
            std::vector<std::string>{"cmdResetToDeaults_Click(): Error 6, Overflow"});
}

TEST(QtDesktopServices, TheBusyPointerIsSetAndRestoredOnce) {
  App();
  QtDesktop qt;
  qt.SetPointer(Pointer::Hourglass);
  qt.SetPointer(Pointer::Hourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  qt.SetPointer(Pointer::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtDesktopServices, MessageBoxShowsTheGivenTextIconButtonsAndTitle) {
  App();
  QtDesktop qt;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Cancel)->click();
  });
  MsgAnswer answer = qt.ShowMessage(u"The program cannot continue.", MsgButtons::OKCancel,
                                    MsgIcon::Critical, u"Fatal Error");
  EXPECT_EQ(answer, MsgAnswer::Cancel);
  EXPECT_EQ(title, "Fatal Error");
  EXPECT_EQ(text, "The program cannot continue.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
}

// The About box is a fixed dialog that the taskbar leaves out; the main window is an ordinary
// window.
TEST(FormWindows, TheAboutBoxIsAToolWindowAndTheMainWindowIsNot) {
  App();
  QtDesktop qt;
  frmAbout about;
  about.Show();
  FormWindow& window = qt.WindowOf(about);
  EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  frmTolva main;
  main.Show();
  EXPECT_EQ(qt.WindowOf(main).windowFlags() & Qt::WindowType_Mask, Qt::Window);
  about.Unload();
  main.Unload();
}

// The save dialog shows the component's last name in its name field: one chosen before, or one
// typed that does not exist yet.
TEST(FileDialog, TheDialogStartsWithTheLastChosenName) {
  App();
  TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "x";
  QtDesktop qt;
  for (const char* name : {"a.txt", "results.txt"}) {
    QString shown, directory;
    qt.onFileDialog = [&](QFileDialog& dialog) {
      auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      shown = edit->text();
      directory = dialog.directory().absolutePath();
      QTimer::singleShot(0, &dialog, [&dialog] { static_cast<QDialog&>(dialog).reject(); });
    };
    FileDialogRequest request;
    request.save = true;
    request.fileName = dir.Name(name);
    EXPECT_FALSE(qt.ShowFileDialog(request).chosen);
    EXPECT_EQ(shown, name);
    EXPECT_EQ(directory, QString::fromStdString(dir.path().string()));
  }
}

// The pictures fill their slots at any scale: at QT_SCALE_FACTOR=2 (a ctest of its own) the
// 89 x 25 pictures are drawn on 178 x 50 of the screen's pixels, up to their black border.
TEST_F(BindingTest, ThePicturesGrowWithTheScreensScale) {
  const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                           ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                           : 1.0;
  for (const Control* picture : {&form->picBrowse, &form->picClear}) {
    QWidget* widget = window->WidgetOf(*picture);
    EXPECT_EQ(widget->size(), QSize(Pixels(1335), Pixels(375))) << picture->Name();
    QImage image = widget->grab().toImage();
    EXPECT_EQ(image.devicePixelRatio(), scale) << picture->Name();
    int right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qRed(image.pixel(x, y)) < 96 && qGreen(image.pixel(x, y)) < 96 &&
            qBlue(image.pixel(x, y)) < 96) {
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    EXPECT_EQ(right + 1, static_cast<int>(89 * scale)) << picture->Name();
    EXPECT_EQ(bottom + 1, static_cast<int>(25 * scale)) << picture->Name();
  }
}

TEST_F(BindingTest, AFocusedPictureShowsItAndSpaceOrEnterPressesIt) {
  // The focus rectangle shows once the keyboard has moved the focus, as the style has it.
  QWidget* browse = window->WidgetOf(form->picBrowse);
  FileBox()->setFocus();
  QImage before = browse->grab().toImage();
  QTest::keyClick(FileBox(), Qt::Key_Tab);
  ASSERT_TRUE(browse->hasFocus());
  EXPECT_NE(browse->grab().toImage(), before);
  QWidget* clear = window->WidgetOf(form->picClear);
  clear->setFocus();
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    form->cboFilesToSearch.AddItem(u"/tmp/a.txt");
    QTest::keyClick(clear, key);
    EXPECT_EQ(form->cboFilesToSearch.ListCount(), 0) << key;
  }
}

// Closing the main window while the About box is open leaves the program running; closing the
// About box then ends it.
TEST(FormWindows, TheProgramEndsWithItsLastWindowNotWithTheMainWindow) {
  App();
  ResetProgramEnded();
  QApplication::setQuitOnLastWindowClosed(false);
  {
    QtDesktop qt;
    qt.quitWhenNoWindowRemains = true;
    frmTolva main;
    frmAbout about;
    main.Show();
    about.Show();
    bool aboutOutlivedMain = false;
    QTimer::singleShot(0, [&] { qt.WindowOf(main).close(); });
    QTimer::singleShot(300, [&] {
      aboutOutlivedMain = !main.Loaded() && qt.WindowOf(about).isVisible();
      qt.WindowOf(about).close();
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(aboutOutlivedMain);
    EXPECT_FALSE(about.Loaded());
  }
  QApplication::setQuitOnLastWindowClosed(true);
}
