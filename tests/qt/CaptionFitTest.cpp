// Every caption fits its control: measured in the font its widget draws it with, against the
// place the window's layout gives the control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>
#include <string>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TestApplication.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/OptionButton.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/frmTreeView.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtText.h"

namespace {

// The room a caption has in its control, in pixels, and what the caption needs.
struct Fit {
  int needWidth = 0, haveWidth = 0, needHeight = 0, haveHeight = 0;
};

Fit Measure(const Control& control, QWidget* w) {
  auto* captioned = dynamic_cast<const CaptionedControl*>(&control);
  QString text = ToQString(CaptionAsRead(captioned->Caption()));
  QFontMetrics fm(w->font());
  QStyle* style = w->style();
  Fit fit;
  fit.needWidth = fm.horizontalAdvance(text);
  fit.needHeight = fm.height();
  // The designed width; the height as placed, since a box grows around its middle to a
  // caption's height.
  fit.haveWidth = Pixels(control.Width());
  fit.haveHeight = w->height();
  if (auto* button = qobject_cast<QAbstractButton*>(w); button && !qobject_cast<QPushButton*>(w)) {
    // A check box or option button: its indicator and the gap after it come first.
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, fit.haveWidth, fit.haveHeight);
    option.text = text;
    bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
    QRect contents = style->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, w);
    fit.haveWidth = contents.width();
  } else if (qobject_cast<QPushButton*>(w)) {
    int margins = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) +
                  style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
    fit.needWidth += margins;
    fit.needHeight += margins;
  } else if (qobject_cast<QGroupBox*>(w)) {
    // The title stands on the border, 6 pixels in, with 2 pixels either side.
    fit.needWidth += 6 + 2 * 2;
  }
  return fit;
}

class CaptionFitTest : public ::testing::Test {
 protected:
  CaptionFitTest() {
    App();
    ResetProgramEnded();
    ResetGlobalBehavior();
    qt = std::make_unique<QtDesktop>();
    recorder = std::make_unique<RecordingDesktop>();
  }
  ~CaptionFitTest() override {
    recorder.reset();
    qt.reset();
    ResetProgramEnded();
  }
  void ExpectEveryCaptionFits(Form& form) {
    FormWindow& window = qt->WindowOf(form);
    for (Control* c : form.Controls()) {
      auto* captioned = dynamic_cast<CaptionedControl*>(c);
      if (!captioned || captioned->Caption().empty()) continue;
      QWidget* w = window.WidgetOf(*c);
      ASSERT_NE(w, nullptr) << c->Name();
      Fit fit = Measure(*c, w);
      std::string what = form.Name() + "." + c->Name() + " \"" + ToUtf8(captioned->Caption()) +
                         "\" in " + w->font().family().toStdString() + " " +
                         std::to_string(w->font().pointSizeF());
      EXPECT_LE(fit.needWidth, fit.haveWidth) << what << ": too wide";
      EXPECT_LE(fit.needHeight, fit.haveHeight) << what << ": too tall";
    }
  }
  std::unique_ptr<QtDesktop> qt;
  std::unique_ptr<RecordingDesktop> recorder;
};

}  // namespace

TEST_F(CaptionFitTest, EveryCaptionOfTheMainWindowFits) {
  frmTolva form;
  form.Show();
  form.ShowDebugLabel();
  // The captions the program sets later, at their longest.
  form.lblSelectedFileCount.Caption(u"32767 files will be searched.");
  form.lblMatchCount.Caption(u"2147483647 matches found");
  form.lblMinMatchesSuffix.Caption(u"matches per line");
  form.cmdTreeView.Visible(True);
  ExpectEveryCaptionFits(form);
}

TEST_F(CaptionFitTest, EveryCaptionOfTheAboutBoxAndTheTreeBrowserFits) {
  frmAbout about;
  about.Show();
  about.cmdSysInfo.Visible(True);
  ExpectEveryCaptionFits(about);
  frmTreeView tree;
  tree.Show();
  tree.lblInfo.Caption(u"/home/user/projects/tolva/ui/controls");
  ExpectEveryCaptionFits(tree);
}
