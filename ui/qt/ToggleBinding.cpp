#include <QCheckBox>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <type_traits>
#include <vector>

#include "ui/controls/CheckBox.h"
#include "ui/controls/Form.h"
#include "ui/controls/OptionButton.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

// The option buttons leave their group to the control objects, so Qt would report them as check
// boxes; and a picture button is a plain widget. Screen readers hear them as the radio buttons
// and push buttons they are, and can press them, as they can press the check boxes and command
// buttons; none of them while it is not shown.
class OptionWidget : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
};
class CheckWidget : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
};

// A check box or an option button: a caption and a value that a click changes.
template <class C, class W>
class ToggleBinding : public Binding {
 public:
  ToggleBinding(C& c, QWidget* parent) : Binding(c, new W(parent)), control_(c) {
    auto* w = static_cast<W*>(widget_);
    if constexpr (std::is_base_of_v<QRadioButton, W>)
      w->setAutoExclusive(false);  // the control object keeps its group
    FollowArea(w, c);
    QObject::connect(w, &W::clicked, w,
                     [this] { User("Click", [this] { control_.UserClick(); }); });
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    auto* w = static_cast<W*>(widget_);
    QSignalBlocker block(w);
    w->setText(ToQString(control_.Caption()));
    w->setChecked(control_.Value() != 0);
  }
  int MinimumHeight() const override { return widget_->sizeHint().height(); }
  int MinimumWidth() const override { return widget_->sizeHint().width(); }
  std::vector<const Text*> FittedCaptions() const override {
    if constexpr (!std::is_base_of_v<QRadioButton, W>) return Binding::FittedCaptions();
    std::vector<const Text*> captions;
    for (Control* c : control_.Owner().Controls())
      if (auto* option = dynamic_cast<OptionButton*>(c);
          option && option->Container() == control_.Container())
        captions.push_back(&option->Caption());
    return captions;
  }
  // The indicator and the gap after it.
  int CaptionOverhead() const override {
    QStyleOptionButton option;
    option.initFrom(widget_);
    option.rect = QRect(0, 0, 1000, widget_->height());
    QRect contents = widget_->style()->subElementRect(std::is_base_of_v<QRadioButton, W>
                                                          ? QStyle::SE_RadioButtonContents
                                                          : QStyle::SE_CheckBoxContents,
                                                      &option, widget_);
    return 1000 - contents.width();
  }

 private:
  C& control_;
};
using CheckBoxBinding = ToggleBinding<CheckBox, CheckWidget>;
using OptionButtonBinding = ToggleBinding<OptionButton, OptionWidget>;

}  // namespace

std::unique_ptr<Binding> MakeCheckBoxBinding(CheckBox& c, QWidget* parent) {
  return std::make_unique<CheckBoxBinding>(c, parent);
}

std::unique_ptr<Binding> MakeOptionButtonBinding(OptionButton& c, QWidget* parent) {
  return std::make_unique<OptionButtonBinding>(c, parent);
}

QAccessibleInterface* AccessibleOfToggle(QObject* object) {
  if (auto* option = dynamic_cast<OptionWidget*>(object))
    return new ToggleAccessible(option, QAccessible::RadioButton);
  if (auto* check = dynamic_cast<CheckWidget*>(object))
    return new ToggleAccessible(check, QAccessible::CheckBox);
  return nullptr;
}
