#include "ui/qt/BindingKit.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>
#include <vector>

#include "common/Text.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/Form.h"
#include "ui/qt/QtText.h"

namespace {

// MS Sans Serif is a narrow bitmap font; where it is missing, its stand-in is drawn a little
// smaller, so that captions fit the places they were designed for.
double StandInScale(const Text& family) {
  static const bool missing = !QFontDatabase::hasFamily("MS Sans Serif");
  return missing && family == u"MS Sans Serif" ? 0.92 : 1.0;
}

}  // namespace

Qt::Alignment HorizontalAlignment(Alignment a) {
  switch (a) {
    case Alignment::Right:
      return Qt::AlignRight;
    case Alignment::Center:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

QColor ToQColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Color AreaColor(const Control& c) {
  for (const Control* area = &c; area; area = area->Container())
    if (area->BackColor() != kDefaultColor) return area->BackColor();
  return c.Owner().BackColor();
}

void FollowArea(QWidget* widget, const Control& c) {
  Color back = AreaColor(c);
  if (back == kDefaultColor) return;
  QPalette p = widget->palette();
  SetFixedBackground(p, ToQColor(back), false);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    QColor text = p.color(group, QPalette::WindowText);
    p.setColor(group, QPalette::Text, text);
    p.setColor(
        group, QPalette::Base,
        p.color(QPalette::Active, QPalette::WindowText).lightness() < 128 ? Qt::white : Qt::black);
  }
  widget->setPalette(p);
}

bool FocusLeftInsideForm(QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void SetFixedBackground(QPalette& palette, const QColor& background, bool boxes) {
  bool light = background.lightness() >= 128;
  QColor text = light ? Qt::black : Qt::white;
  QColor disabled = light ? QColor(128, 128, 128) : QColor(160, 160, 160);
  auto set = [&](QPalette::ColorRole back, QPalette::ColorRole fore) {
    palette.setColor(back, background);
    palette.setColor(QPalette::Active, fore, text);
    palette.setColor(QPalette::Inactive, fore, text);
    palette.setColor(QPalette::Disabled, fore, disabled);
  };
  set(QPalette::Window, QPalette::WindowText);
  if (boxes) set(QPalette::Base, QPalette::Text);
}

Binding::Binding(Control& control, QWidget* widget) : ControlBinding(control), widget_(widget) {}

std::vector<const Text*> Binding::FittedCaptions() const {
  auto* captioned = dynamic_cast<const CaptionedControl*>(control_);
  return captioned ? std::vector<const Text*>{&captioned->Caption()} : std::vector<const Text*>{};
}

void Binding::ApplyFont() {
  const Font& f = control_->FontOf();
  QFont font(ToQString(f.name));
  font.setPointSizeF(f.size * StandInScale(f.name));
  font.setBold(f.bold);
  // A stand-in wider than the font the window was laid out with would cut a caption off: the
  // caption is drawn a little smaller instead, down to four fifths of its size, and its control
  // keeps its width.
  // The option buttons of a group share the size their longest caption needs.
  if (int overhead = CaptionOverhead(); overhead >= 0) {
    int room = Pixels(control_->Width()) - overhead;
    auto fits = [&] {
      QFontMetrics metrics(font);
      for (const Text* caption : FittedCaptions())
        if (metrics.horizontalAdvance(ToQString(CaptionAsRead(*caption))) > room) return false;
      return true;
    };
    double size = font.pointSizeF(), least = size * 0.8;
    while (!fits() && size - 0.25 >= least) {
      size -= 0.25;
      font.setPointSizeF(size);
    }
  }
  widget_->setFont(font);
  Place();
}

void Binding::Describe() {
  QString name = ToQString(AccessibleNameOf(*control_));
  widget_->setAccessibleName(name);
  widget_->setAccessibleDescription(ToQString(AccessibleDescriptionOf(*control_)));
  // The edit field of a combo box is a text field of its own to a screen reader.
  if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && combo->lineEdit())
    combo->lineEdit()->setAccessibleName(name);
}

void Binding::Place() {
  QRect r(Pixels(control_->Left()), Pixels(control_->Top()), Pixels(control_->Width()),
          Pixels(control_->Height()));
  // A caption taller than its box grows the box around its middle, so it is not cut.
  int need = MinimumHeight();
  if (need > r.height()) r.adjust(0, -(need - r.height()) / 2, 0, (need - r.height() + 1) / 2);
  r.setWidth(std::max(r.width(), MinimumWidth()));
  // A frame or tab clips what reaches past its edge; the widget stops there instead, so that
  // its scroll bar or border stays whole.
  if (Control* container = control_->Container()) {
    int limit = Pixels(container->Width());
    if (r.right() >= limit && r.left() < limit) r.setRight(limit - 1);
  }
  widget_->setGeometry(r);
}

void Binding::Refresh() {
  SyncAll();
  for (Property p :
       {Property::Font, Property::Place, Property::Enabled, Property::ToolTip, Property::Color})
    Changed(p, -1);
  widget_->setVisible(control_->Visible());
}

void Binding::Changed(Property property, int index) {
  if (!control_) return;
  switch (property) {
    case Property::Place:
      Place();
      break;
    case Property::Visible:
      widget_->setVisible(control_->Visible());
      break;
    case Property::Enabled:
      widget_->setEnabled(control_->Enabled());
      break;
    case Property::Font:
      ApplyFont();
      break;
    case Property::ToolTip:
      widget_->setToolTip(ToQString(control_->ToolTipText()));
      Describe();
      break;
    case Property::Color:
      if (control_->BackColor() != kDefaultColor) {
        QPalette p = widget_->palette();
        SetFixedBackground(p, ToQColor(control_->BackColor()), true);
        widget_->setPalette(p);
        widget_->setAutoFillBackground(true);
      }
      break;
    case Property::Focus:
      widget_->setFocus(Qt::OtherFocusReason);
      break;
    default:
      Sync(property, index);
      if (property == Property::Text) {
        Describe();
        if (CaptionOverhead() >= 0) ApplyFont();
      }
      break;
  }
}
