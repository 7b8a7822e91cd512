#include "ui/qt/Bindings.h"

#include <QAccessible>
#include <memory>

#include "ui/qt/BindingKit.h"

namespace {

// Makes the binding of each kind of control.
class BindingMaker : public ControlVisitor {
 public:
  explicit BindingMaker(QWidget* parent) : parent_(parent) {}
  void Visit(Label& c) override { made = MakeLabelBinding(c, parent_); }
  void Visit(TextBox& c) override { made = MakeTextBoxBinding(c, parent_); }
  void Visit(ComboBox& c) override { made = MakeComboBoxBinding(c, parent_); }
  void Visit(CheckBox& c) override { made = MakeCheckBoxBinding(c, parent_); }
  void Visit(OptionButton& c) override { made = MakeOptionButtonBinding(c, parent_); }
  void Visit(PictureButton& c) override { made = MakePictureButtonBinding(c, parent_); }
  void Visit(CommandButton& c) override { made = MakeCommandButtonBinding(c, parent_); }
  void Visit(Frame& c) override { made = MakeFrameBinding(c, parent_); }
  void Visit(TabContainer& c) override { made = MakeTabContainerBinding(c, parent_); }
  void Visit(ProgressBar& c) override { made = MakeProgressBarBinding(c, parent_); }
  void Visit(TreeView& c) override { made = MakeTreeViewBinding(c, parent_); }
  std::unique_ptr<Binding> made;

 private:
  QWidget* parent_;
};

QAccessibleInterface* AccessibleFactory(const QString&, QObject* object) {
  for (auto* accessibleOf : {AccessibleOfToggle, AccessibleOfCommandButton, AccessibleOfComboBox,
                             AccessibleOfTextBox, AccessibleOfPictureButton})
    if (QAccessibleInterface* accessible = accessibleOf(object)) return accessible;
  return nullptr;
}

}  // namespace

std::unique_ptr<Binding> Bind(Control& control, QWidget* parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(AccessibleFactory), true);
  (void)factoryInstalled;
  BindingMaker maker(parent);
  control.Accept(maker);
  maker.made->Refresh();
  return std::move(maker.made);
}
