#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <functional>

#include "ui/controls/PictureButton.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

// A picture box used as a button: the image at its top left, no frame, no pressed look. It
// takes the focus when clicked, like the other controls, so the control that had the focus
// loses it before the click is handled; while it has the focus it shows the style's focus
// rectangle, and Space or Enter presses it, as any button.
class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  void SetPicture(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    update();
  }
  std::function<void()> clicked;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
    if (!hasFocus()) return;
    // Inside the picture's own border, where it shows.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QWidget::focusOutEvent(e);
    update();
  }
  void keyPressEvent(QKeyEvent* e) override {
    bool press =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!press || e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
    if (!e->isAutoRepeat() && clicked) clicked();
  }
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    bool click =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && clicked) clicked();
  }

 private:
  QPixmap pixmap_;
  bool pressed_ = false;
};

class PictureButtonBinding : public Binding {
 public:
  PictureButtonBinding(PictureButton& c, QWidget* parent)
      : Binding(c, new PictureWidget(parent)), button_(c) {
    static_cast<PictureWidget*>(widget_)->clicked = [this] {
      User("Click", [this] { button_.UserClick(); });
    };
  }
  void Sync(Property p, int) override {
    if (p == Property::Picture) SyncAll();
  }
  void SyncAll() override {
    const Text& path = button_.Image().path;
    static_cast<PictureWidget*>(widget_)->SetPicture(path.empty() ? QPixmap()
                                                                  : QPixmap(ToQString(path)));
  }

 private:
  PictureButton& button_;
};

}  // namespace

std::unique_ptr<Binding> MakePictureButtonBinding(PictureButton& c, QWidget* parent) {
  return std::make_unique<PictureButtonBinding>(c, parent);
}

QAccessibleInterface* AccessibleOfPictureButton(QObject* object) {
  if (auto* picture = dynamic_cast<PictureWidget*>(object))
    return new PressableAccessible(picture, QAccessible::Button, [picture] {
      if (picture->clicked) picture->clicked();
    });
  return nullptr;
}
