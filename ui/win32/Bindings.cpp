// Makes a control's binding: the binding of the control's kind, filled from the control.
#include "ui/win32/Bindings.h"

#include "ui/win32/BindingKit.h"

namespace {

// Makes the binding of each kind of control.
class BindingMaker : public ControlVisitor {
 public:
  BindingMaker(HWND parent, POINT origin) : parent_(parent), origin_(origin) {}
  void Visit(Label& c) override { made = MakeLabelBinding(c, parent_, origin_); }
  void Visit(TextBox& c) override { made = MakeTextBoxBinding(c, parent_, origin_); }
  void Visit(ComboBox& c) override { made = MakeComboBoxBinding(c, parent_, origin_); }
  void Visit(CheckBox& c) override { made = MakeToggleBinding(c, parent_, origin_, BS_CHECKBOX); }
  void Visit(OptionButton& c) override {
    made = MakeToggleBinding(c, parent_, origin_, BS_RADIOBUTTON);
  }
  void Visit(PictureButton& c) override { made = MakePictureButtonBinding(c, parent_, origin_); }
  void Visit(CommandButton& c) override { made = MakeCommandButtonBinding(c, parent_, origin_); }
  void Visit(Frame& c) override { made = MakeFrameBinding(c, parent_, origin_); }
  void Visit(TabContainer& c) override { made = MakeTabContainerBinding(c, parent_, origin_); }
  void Visit(ProgressBar& c) override { made = MakeProgressBarBinding(c, parent_, origin_); }
  void Visit(TreeView& c) override { made = MakeTreeViewBinding(c, parent_, origin_); }
  std::unique_ptr<Binding> made;

 private:
  HWND parent_;
  POINT origin_;
};

}  // namespace

// The caller owns the binding, and destroying it destroys the window. The explicit move is needed
// because made is a member, which a return statement would try to copy.
std::unique_ptr<Binding> Bind(Control& control, HWND parent, POINT origin) {
  BindingMaker maker(parent, origin);
  control.Accept(maker);
  maker.made->Refresh();
  return std::move(maker.made);
}
