#pragma once
// The base of every control object: what the user sees of a control (place, visibility, font,
// tool tip) and the link to the widget that shows it. A control object decides; its widget only
// mirrors the state and forwards the user's actions as calls on the object.
#include <functional>
#include <string>

#include "common/Types.h"

class Form;
class Label;
class TextBox;
class ComboBox;
class CheckBox;
class OptionButton;
class PictureButton;
class CommandButton;
class Frame;
class TabContainer;
class ProgressBar;
class TreeView;

// One call per kind of control: a backend makes its widgets through it, so that a kind it does
// not handle is a compile error instead of a control left without a widget.
class ControlVisitor {
 public:
  virtual ~ControlVisitor() = default;
  virtual void Visit(Label& control) = 0;
  virtual void Visit(TextBox& control) = 0;
  virtual void Visit(ComboBox& control) = 0;
  virtual void Visit(CheckBox& control) = 0;
  virtual void Visit(OptionButton& control) = 0;
  virtual void Visit(PictureButton& control) = 0;
  virtual void Visit(CommandButton& control) = 0;
  virtual void Visit(Frame& control) = 0;
  virtual void Visit(TabContainer& control) = 0;
  virtual void Visit(ProgressBar& control) = 0;
  virtual void Visit(TreeView& control) = 0;
};

// An event handler of a form: called synchronously, before the change that raised it returns.
using Handler = std::function<void()>;

// A colour as red, green and blue in one number (red in the low byte), or kDefaultColor for the
// system's colour.
using Color = Long;
constexpr Color kDefaultColor = -1;
constexpr Color RGB(int red, int green, int blue) {
  return static_cast<Color>(red | (green << 8) | (blue << 16));
}

struct Font {
  Text name = u"MS Sans Serif";
  double size = 9.75;  // points
  bool bold = false;
  bool operator==(const Font&) const = default;
};

enum class Alignment { Left, Right, Center };

// What changed in a control, so that its widget refreshes just that.
enum class Property {
  Place,
  Visible,
  Enabled,
  Font,
  ToolTip,
  Color,
  Focus,     // the program asks for the keyboard focus
  Text,      // text, caption or label
  Appended,  // text added at the end (a text box); index: where the added text starts
  Value,     // value, selection or position
  Picture,
  ItemAdded,    // index: the new entry
  ItemRemoved,  // index: the entry that went
  ItemsCleared,
  Tabs,  // captions of a tab container
};

// The widget side of a control object.
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual void Changed(Property property, int index) = 0;
  // The control object is being destroyed; the view must not use it any more.
  virtual void Detached() {}
};

class Control {
 public:
  Control(Form& form, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Form& Owner() const { return form_; }
  // Calls the visitor's Visit for this control's kind.
  virtual void Accept(ControlVisitor& visitor) = 0;

  // The frame or tab container that holds the control (nullptr: the form itself), and for a tab
  // container the tab it stands on.
  void Container(Control& container, int tab = 0);
  Control* Container() const { return container_; }
  int ContainerTab() const { return containerTab_; }

  // Place and size in twips, relative to the container.
  void Move(Long left, Long top, Long width, Long height);
  Long Left() const { return left_; }
  Long Top() const { return top_; }
  Long Width() const { return width_; }
  Long Height() const { return height_; }

  Boolean Visible() const { return visible_; }
  void Visible(Boolean visible);
  Boolean Enabled() const { return enabled_; }
  void Enabled(Boolean enabled);
  const Font& FontOf() const { return font_; }
  void SetFont(const Font& font);
  const Text& ToolTipText() const { return toolTip_; }
  void ToolTipText(const Text& text);
  Color BackColor() const { return backColor_; }
  void BackColor(Color color);
  // The position in the form's keyboard focus order.
  Integer TabIndex() const { return tabIndex_; }
  void TabIndex(Integer index) { tabIndex_ = index; }

  // Asks for the keyboard focus; the widget takes it.
  void SetFocus();

  // What a screen reader calls a control that has no caption to say it (a picture button's
  // word), and the label whose caption names it otherwise (the heading above a box). The name a
  // control ends up with is AccessibleNameOf's (Accessible.h).
  const Text& AccessibleName() const { return accessibleName_; }
  void AccessibleName(const Text& name) { accessibleName_ = name; }
  const Control* LabelledBy() const { return labelledBy_; }
  void LabelledBy(const Control& label) { labelledBy_ = &label; }

  // The backend reports that the control lost the keyboard focus.
  void UserLoseFocus();
  Handler OnLostFocus;

  void Attach(ControlView* view) { view_ = view; }
  ControlView* View() const { return view_; }

 protected:
  void Notify(Property property, int index = -1) {
    if (view_) view_->Changed(property, index);
  }
  static void Fire(const Handler& handler) {
    if (handler) handler();
  }

 private:
  Form& form_;
  std::string name_;
  Control* container_ = nullptr;
  int containerTab_ = 0;
  Long left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Boolean visible_ = True;
  Boolean enabled_ = True;
  Font font_;
  Text toolTip_;
  Color backColor_ = kDefaultColor;
  Integer tabIndex_ = 0;
  Text accessibleName_;
  const Control* labelledBy_ = nullptr;
  ControlView* view_ = nullptr;
};

// A control with a caption the program sets (a "&" marks the access key where the kind has one).
class CaptionedControl : public Control {
 public:
  using Control::Control;
  const Text& Caption() const { return caption_; }
  void Caption(const Text& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Notify(Property::Text);
  }

 private:
  Text caption_;
};
