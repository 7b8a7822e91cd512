// The texts drawn on the window's fixed light-grey background (and on the controls with a
// background of their own) under a dark theme: they must stay dark, not take the theme's pale
// text colour; and what the styles draw beside them (the selected option, the check marks, the
// list's arrow, the tab strip) must stay visible. Run as it is, the tests give Qt's own style a
// dark palette; with TOLVA_DARK_STYLE set they take the style and palette the environment gives
// (QT_STYLE_OVERRIDE=Adwaita-Dark, or GTK's Adwaita:dark through Qt's gtk3 platform theme), which
// must be the style of that name, with a dark palette.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <cstdlib>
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

// Where a check box or option button draws its box or circle.
QRect IndicatorPart(QAbstractButton* w) {
  QStyleOptionButton option;
  option.initFrom(w);
  bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
  return w->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, w);
}

// The most that a pixel of one widget's part differs in lightness from the same pixel of
// another's: how far a set indicator stands out from a clear one.
int LargestDifference(QWidget* a, QWidget* b, QRect part) {
  QImage one = a->grab().toImage(), other = b->grab().toImage();
  part &= one.rect() & other.rect();
  int most = 0;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x)
      most = std::max(most, std::abs(QColor(one.pixel(x, y)).lightness() -
                                     QColor(other.pixel(x, y)).lightness()));
  return most;
}

const char* StyleUnderTest() { return std::getenv("TOLVA_DARK_STYLE"); }

class DarkThemeTest : public ::testing::Test {
 protected:
  DarkThemeTest() {
    App();
    ResetProgramEnded();
    ResetGlobalBehavior();
    saved_ = QApplication::palette();
    if (const char* style = StyleUnderTest()) {
      EXPECT_EQ(QApplication::style()->name().toStdString(), style);
      EXPECT_LT(saved_.color(QPalette::Window).lightness(), 128) << "not a dark theme";
      EXPECT_GT(saved_.color(QPalette::WindowText).lightness(), 128) << "not a dark theme";
    } else {
      QApplication::setPalette(DarkPalette());
    }
    qt = std::make_unique<QtDesktop>();
    recorder = std::make_unique<RecordingDesktop>();
  }
  ~DarkThemeTest() override {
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
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text})
    EXPECT_EQ(box->palette().color(QPalette::Active, role),
              QApplication::palette().color(QPalette::Active, role))
        << role;
  EXPECT_LT(box->palette().color(QPalette::Active, QPalette::Base).lightness(), 128);
}

// The selected option and the check marks stand out from the clear ones, the list shows its
// arrow, the tab that is not selected has a dark caption, and the tab strip covers no control.
TEST_F(DarkThemeTest, TheSelectedOptionTheCheckMarksTheArrowAndTheTabsStayVisible) {
  form = std::make_unique<frmTolva>();
  form->Show();
  FormWindow& window = qt->WindowOf(*form);
  form->tabMenu.Tab(1);
  auto* selected = qobject_cast<QAbstractButton*>(window.WidgetOf(form->obDisplayFileNames_Match));
  auto* clear = qobject_cast<QAbstractButton*>(window.WidgetOf(form->obDisplayFileNames_Never));
  ASSERT_TRUE(selected->isChecked());
  ASSERT_FALSE(clear->isChecked());
  EXPECT_GE(LargestDifference(selected, clear, IndicatorPart(selected)), 100)
      << "the selected option looks like the others";
  auto* set = qobject_cast<QAbstractButton*>(window.WidgetOf(form->cbDisplayLineofText));
  auto* unset = qobject_cast<QAbstractButton*>(window.WidgetOf(form->cbMatchWholeWordsOnly));
  ASSERT_TRUE(set->isChecked());
  ASSERT_FALSE(unset->isChecked());
  EXPECT_GE(LargestDifference(set, unset, IndicatorPart(set)), 100)
      << "a set check box looks like a clear one";

  // No control of either tab lies under the strip.
  auto* bar = window.findChild<QTabBar*>();
  for (Control* c : form->Controls()) {
    if (c->Container() != &form->tabMenu) continue;
    QWidget* w = window.WidgetOf(*c);
    EXPECT_LT(bar->geometry().bottom(), w->mapTo(bar->parentWidget(), QPoint(0, 0)).y())
        << c->Name() << " lies under the tab strip";
  }
  // The middle of the tab, where its caption is, away from its edges.
  QRect tab = bar->tabRect(0);
  Lightness search = Measure(
      bar, tab.adjusted(tab.width() / 4, tab.height() / 4, -tab.width() / 4, -tab.height() / 4));
  EXPECT_LE(search.darkest, 60) << "the caption of the tab that is not selected";

  form->tabMenu.Tab(0);
  auto* list = qobject_cast<QComboBox*>(window.WidgetOf(form->cboFilesToSearch));
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.editable = true;
  option.frame = true;
  option.subControls = QStyle::SC_All;
  QRect arrow =
      list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
  Lightness l = Measure(list, arrow);
  EXPECT_GE(l.lightest - l.darkest, 100) << "no arrow in " << arrow.x() << "," << arrow.y() << " "
                                         << arrow.width() << "x" << arrow.height();
}

TEST_F(DarkThemeTest, TheAboutBoxsAddressStaysDarkOnItsGreyField) {
  frmAbout about;
  about.txteMail.SetText(u"tolva@example.org");
  about.Show();
  ExpectDarkText(qt->WindowOf(about), {&about.txteMail});
}
