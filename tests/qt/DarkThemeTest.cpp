// The texts drawn on the window's fixed light-grey background (and on the controls with a
// background of their own) under a dark theme: they must stay dark, not take the theme's pale
// text colour.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <memory>

#include "common/RuntimeError.h"
#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TestApplication.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"

namespace {

// Sets each role with the two-argument setColor, which fills the active, inactive and disabled
// groups alike, so a widget shows the same dark colours whatever its state. The texts are at 238
// and the fields at 30; the tests below rely on both values.
QPalette DarkPalette() {
  QPalette p;
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::Window, QColor(45, 45, 45)},        {QPalette::WindowText, QColor(238, 238, 238)},
      {QPalette::Base, QColor(30, 30, 30)},          {QPalette::AlternateBase, QColor(53, 53, 53)},
      {QPalette::Text, QColor(238, 238, 238)},       {QPalette::Button, QColor(60, 60, 60)},
      {QPalette::ButtonText, QColor(238, 238, 238)}, {QPalette::Light, QColor(80, 80, 80)},
      {QPalette::Midlight, QColor(70, 70, 70)},      {QPalette::Mid, QColor(50, 50, 50)},
      {QPalette::Dark, QColor(30, 30, 30)},          {QPalette::Shadow, QColor(0, 0, 0)},
      {QPalette::Highlight, QColor(42, 130, 218)},   {QPalette::HighlightedText, QColor(0, 0, 0)},
      {QPalette::ToolTipBase, QColor(45, 45, 45)},   {QPalette::ToolTipText, QColor(238, 238, 238)},
  };
  for (const auto& [role, color] : roles) p.setColor(role, color);
  return p;
}

// The lightest and the darkest pixel of a part of a widget as drawn.
struct Lightness {
  // The limits start reversed, so the first pixel measured replaces both. A part without pixels
  // leaves darkest at 255, which fails the caller's check for dark text instead of passing unseen.
  int lightest = 0, darkest = 255;
};
// Renders the widget into an image and scans it pixel by pixel. A null part stands for the whole
// widget, which is what CaptionPart answers for anything but a button or a frame.
Lightness Measure(QWidget* widget, QRect part = {}) {
  QImage image = widget->grab().toImage();
  if (part.isNull()) part = image.rect();
  // A style may answer a rectangle reaching past the widget; clipping keeps pixel() within the
  // image.
  part &= image.rect();
  Lightness l;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) {
      int v = QColor(image.pixel(x, y)).lightness();
      l.lightest = std::max(l.lightest, v);
      l.darkest = std::min(l.darkest, v);
    }
  return l;
}

// Where a check box or option button draws its caption, and a frame its title.
QRect CaptionPart(QWidget* w) {
  // The style is asked for the contents rectangle alone, since the indicator beside it is drawn in
  // colours of its own and would spoil the lightest and darkest values.
  if (auto* box = qobject_cast<QAbstractButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
    return w->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, w);
  }
  if (auto* frame = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    return w->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, w);
  }
  return {};
}

class DarkThemeTest : public ::testing::Test {
 protected:
  // The application's palette is saved first and replaced before the desktop and any form exist,
  // so that the widgets are created under the dark theme.
  DarkThemeTest() {
    App();
    ResetProgramEnded();
    ResetGlobalBehavior();
    saved_ = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    qt = std::make_unique<QtDesktop>();
    recorder = std::make_unique<RecordingDesktop>();
  }
  ~DarkThemeTest() override {
    // The form goes first, while the desktop that shows it still exists. The palette belongs to
    // the whole process, so it is put back for the tests that follow.
    form.reset();
    recorder.reset();
    qt.reset();
    QApplication::setPalette(saved_);
    ResetProgramEnded();
  }
  // Each control's caption is drawn in dark pixels, and none of it is paler than the background.
  void ExpectDarkText(FormWindow& window, const std::vector<Control*>& controls) {
    for (Control* c : controls) {
      QWidget* w = window.WidgetOf(*c);
      ASSERT_NE(w, nullptr) << c->Name();
      Lightness l = Measure(w, CaptionPart(w));
      // The two limits catch different failures: a caption that is not drawn at all has no pixel
      // down to 60, while one in the theme's text colour has pixels at 238, above 200.
      EXPECT_LE(l.darkest, 60) << c->Name() << ": no dark text";
      EXPECT_LE(l.lightest, 200) << c->Name() << ": pale pixels";
    }
  }
  std::unique_ptr<QtDesktop> qt;
  std::unique_ptr<RecordingDesktop> recorder;
  std::unique_ptr<frmTolva> form;
  QPalette saved_;
};

}  // namespace

TEST_F(DarkThemeTest, TheMainWindowsCaptionsStayDarkOnItsGreyBackground) {
  form = std::make_unique<frmTolva>();
  form->Show();
  form->ShowDebugLabel();
  // These labels get a text here because an empty one would have no dark pixel to find.
  form->lblSelectedFileCount.Caption(u"2 files will be searched.");
  form->lblMatchCount.Caption(u"3 matches found");
  form->lblMatchCount.Visible(True);
  FormWindow& window = qt->WindowOf(*form);
  ExpectDarkText(window, {&form->lblTarget, &form->lblSearchIn, &form->lblResults,
                          &form->lblSelectedFileCount, &form->lblDebug, &form->lblMatchCount});
  form->tabMenu.Tab(1);
  ExpectDarkText(window, {&form->cbCaseSensitive, &form->cbDisplayLineNumbers,
                          &form->frameDisplayFileNames, &form->obDisplayFileNames_Always,
                          &form->obDisplayFileNames_Never, &form->cbDisplayLineofText,
                          &form->Label1, &form->lblMinMatchesSuffix, &form->cbOutputToFile});
  // The boxes keep the theme's own colours, which go together: light text on a dark field.
  auto* box = qobject_cast<QLineEdit*>(window.WidgetOf(form->txtMatchesPerLine));
  // The expected colours are the Base and Text entries of DarkPalette and must change with them.
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(30, 30, 30));
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(238, 238, 238));
}

TEST_F(DarkThemeTest, TheAboutBoxsAddressStaysDarkOnItsGreyField) {
  frmAbout about;
  about.txteMail.SetText(u"tolva@example.org");
  about.Show();
  ExpectDarkText(qt->WindowOf(about), {&about.txteMail});
}
