#pragma once
// What the bindings of every kind share inside the Qt backend: the helpers that place, colour
// and watch their widgets, the accessibility of the controls that can be pressed, and the
// functions that make the binding of each kind (each kind has a file of its own).
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "ui/controls/Control.h"
#include "ui/qt/Bindings.h"

Qt::Alignment HorizontalAlignment(Alignment a);

QColor ToQColor(Color c);

// The colour of the area a control is drawn on: its own, or that of the nearest frame, tab or
// form that has one; kDefaultColor where none has.
Color AreaColor(const Control& c);

// A caption drawn straight on a fixed background, with whatever the control draws beside it (a
// check box's box, an option button's circle), stays readable under any style and theme: the
// styles draw such captions in the window's or the boxes' text colour, and the box with its mark
// in the boxes' colours, so the captions and the marks take the background's readable colour and
// the boxes the opposite one (white boxes with black marks on the light grey, as on Windows).
void FollowArea(QWidget* widget, const Control& c);

// Calls a function for the events of one kind that reach a widget.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, std::function<bool(QEvent*)> onEvent)
      : QObject(watched), onEvent_(std::move(onEvent)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override { return onEvent_(event); }

 private:
  std::function<bool(QEvent*)> onEvent_;
};

// Focus that leaves because another window became active (a message box, another program) is
// not a loss of focus inside the form.
bool FocusLeftInsideForm(QEvent* event);

// A control that is not shown offers nothing to press: the user could not press it either.
class PressableAccessible : public QAccessibleWidget {
 public:
  PressableAccessible(QWidget* w, QAccessible::Role role, std::function<void()> press)
      : QAccessibleWidget(w, role), press_(std::move(press)) {}
  QStringList actionNames() const override {
    if (!widget()->isVisible()) return {};
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!widget()->isVisible()) return;
    if (name == pressAction() && widget()->isEnabled())
      press_();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  std::function<void()> press_;
};

class ToggleAccessible : public PressableAccessible {
 public:
  ToggleAccessible(QAbstractButton* w, QAccessible::Role role)
      : PressableAccessible(w, role, [w] { w->click(); }) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = static_cast<QAbstractButton*>(widget())->isChecked();
    return s;
  }
};

// The binding of each kind of control; its widget goes into parent.
std::unique_ptr<Binding> MakeLabelBinding(Label& c, QWidget* parent);
std::unique_ptr<Binding> MakeTextBoxBinding(TextBox& c, QWidget* parent);
std::unique_ptr<Binding> MakeComboBoxBinding(ComboBox& c, QWidget* parent);
std::unique_ptr<Binding> MakeCheckBoxBinding(CheckBox& c, QWidget* parent);
std::unique_ptr<Binding> MakeOptionButtonBinding(OptionButton& c, QWidget* parent);
std::unique_ptr<Binding> MakePictureButtonBinding(PictureButton& c, QWidget* parent);
std::unique_ptr<Binding> MakeCommandButtonBinding(CommandButton& c, QWidget* parent);
std::unique_ptr<Binding> MakeFrameBinding(Frame& c, QWidget* parent);
std::unique_ptr<Binding> MakeTabContainerBinding(TabContainer& c, QWidget* parent);
std::unique_ptr<Binding> MakeProgressBarBinding(ProgressBar& c, QWidget* parent);
std::unique_ptr<Binding> MakeTreeViewBinding(TreeView& c, QWidget* parent);

// The accessible object of a widget that one kind's file makes; nullptr for any other object.
QAccessibleInterface* AccessibleOfToggle(QObject* object);
QAccessibleInterface* AccessibleOfCommandButton(QObject* object);
QAccessibleInterface* AccessibleOfComboBox(QObject* object);
QAccessibleInterface* AccessibleOfTextBox(QObject* object);
QAccessibleInterface* AccessibleOfPictureButton(QObject* object);
