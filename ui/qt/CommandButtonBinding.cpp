#include <QPushButton>
#include <QStyle>

#include "ui/controls/CommandButton.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

// Screen readers can press a command button (AccessibleOfCommandButton).
class CommandWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;
};

class CommandButtonBinding : public Binding {
 public:
  CommandButtonBinding(CommandButton& c, QWidget* parent)
      : Binding(c, new CommandWidget(parent)), button_(c) {
    auto* w = static_cast<QPushButton*>(widget_);
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w,
                     [this] { User("Click", [this] { button_.UserClick(); }); });
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    static_cast<QPushButton*>(widget_)->setText(ToQString(button_.Caption()));
  }
  int CaptionOverhead() const override {
    QStyle* style = widget_->style();
    return 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget_) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget_);
  }

 private:
  CommandButton& button_;
};

}  // namespace

std::unique_ptr<Binding> MakeCommandButtonBinding(CommandButton& c, QWidget* parent) {
  return std::make_unique<CommandButtonBinding>(c, parent);
}

QAccessibleInterface* AccessibleOfCommandButton(QObject* object) {
  if (auto* command = dynamic_cast<CommandWidget*>(object))
    return new PressableAccessible(command, QAccessible::Button, [command] { command->click(); });
  return nullptr;
}
