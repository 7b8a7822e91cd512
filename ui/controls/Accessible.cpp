/*
 * Works out what a screen reader is told of a control from its current properties, storing
 * nothing. The role comes from a visitor. The name comes from the first source that applies, with
 * captions cleaned by CaptionAsRead on the way. The description is worked out last, because it
 * depends on which name was chosen.
 */
#include "ui/controls/Accessible.h"

#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/OptionButton.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TreeView.h"

namespace {

// Accept calls the overload for the control's concrete type, which leaves the answer in role.
class RoleOf : public ControlVisitor {
 public:
  void Visit(Label&) override { role = AccessibleRole::Label; }
  void Visit(TextBox&) override { role = AccessibleRole::Text; }
  void Visit(ComboBox&) override { role = AccessibleRole::ComboBox; }
  void Visit(CheckBox&) override { role = AccessibleRole::CheckBox; }
  void Visit(OptionButton&) override { role = AccessibleRole::RadioButton; }
  void Visit(PictureButton&) override { role = AccessibleRole::PushButton; }
  void Visit(CommandButton&) override { role = AccessibleRole::PushButton; }
  void Visit(Frame&) override { role = AccessibleRole::Grouping; }
  void Visit(TabContainer&) override { role = AccessibleRole::PageTabList; }
  void Visit(ProgressBar&) override { role = AccessibleRole::ProgressBar; }
  void Visit(TreeView&) override { role = AccessibleRole::Tree; }
  AccessibleRole role = AccessibleRole::Label;
};

// Null means the control has no caption at all, as opposed to an empty one.
const Text* CaptionOf(const Control& control) {
  auto* captioned = dynamic_cast<const CaptionedControl*>(&control);
  return captioned ? &captioned->Caption() : nullptr;
}

}  // namespace

AccessibleRole AccessibleRoleOf(Control& control) {
  RoleOf visitor;
  control.Accept(visitor);
  return visitor.role;
}

namespace {
Text Trimmed(const Text& text) {
  size_t first = text.find_first_not_of(u' ');
  // Text of blanks alone ends here; substr would throw if given npos as its start.
  if (first == Text::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}
}  // namespace

Text CaptionAsRead(const Text& caption) {
  Text read;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Skips the mark and takes the next character unexamined, so "&Save && Exit" reads "Save &
    // Exit". A lone "&" at the very end stays.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    read += caption[i];
  }
  return Trimmed(read);
}

Text AccessibleNameOf(const Control& control) {
  if (!control.AccessibleName().empty()) return control.AccessibleName();
  if (const Control* label = control.LabelledBy())
    if (const Text* caption = CaptionOf(*label)) return CaptionAsRead(*caption);
  // A caption of blanks alone doesn't count, so the tool tip can still name the control.
  if (const Text* caption = CaptionOf(control); caption && !CaptionAsRead(*caption).empty())
    return CaptionAsRead(*caption);
  return Trimmed(control.ToolTipText());
}

Text AccessibleDescriptionOf(const Control& control) {
  const Text& tip = control.ToolTipText();
  // A tip that already served as the name would otherwise be read out twice.
  return tip == AccessibleNameOf(control) ? Text() : tip;
}
