#include <QGroupBox>
#include <QPalette>
#include <QString>

#include "ui/controls/Frame.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

class FrameBinding : public Binding {
 public:
  FrameBinding(Frame& c, QWidget* parent) : Binding(c, new QGroupBox(parent)), frame_(c) {
    // The caption sits on the top line of the border, as on the system the layout was made on.
    QString sheet =
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; top: 0px; padding: 0 2px; }";
    // A style sheet gives the frame the application's palette, not the window's: on a fixed
    // background its title takes its readable colour from the sheet. What the frame holds
    // follows the background by its own palette (FollowArea).
    if (Color back = AreaColor(c); back != kDefaultColor) {
      QPalette fixed;
      SetFixedBackground(fixed, ToQColor(back), false);
      sheet += QString("QGroupBox { color: %1; }")
                   .arg(fixed.color(QPalette::Active, QPalette::WindowText).name());
    }
    widget_->setStyleSheet(sheet);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    static_cast<QGroupBox*>(widget_)->setTitle(ToQString(frame_.Caption()));
  }
  // The title stands on the border, 6 pixels in, with 2 pixels either side (the style sheet).
  int CaptionOverhead() const override { return 6 + 2 * 2; }

 private:
  Frame& frame_;
};

}  // namespace

std::unique_ptr<Binding> MakeFrameBinding(Frame& c, QWidget* parent) {
  return std::make_unique<FrameBinding>(c, parent);
}
