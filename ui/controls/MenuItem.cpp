/*
 * A menu item registers with its form when made, and each setter stores a changed value before
 * notifying the view, if one is attached.
 */
#include "ui/controls/MenuItem.h"

#include "ui/controls/Form.h"

MenuItem::MenuItem(Form& form, std::string name, MenuItem* parent)
    : name_(std::move(name)), parent_(parent) {
  form.Register(*this);
}

MenuItem::~MenuItem() {
  if (view_) view_->Detached();
}

void MenuItem::Caption(const Text& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Notify(MenuProperty::Caption);
}

void MenuItem::Enabled(Boolean v) {
  // Nonzero input is brought to True first, so that the equality test compares only True and
  // False.
  v = v ? True : False;
  if (enabled_ == v) return;
  enabled_ = v;
  Notify(MenuProperty::Enabled);
}

void MenuItem::Checked(Boolean v) {
  v = v ? True : False;
  if (checked_ == v) return;
  checked_ = v;
  Notify(MenuProperty::Checked);
}

void MenuItem::Visible(Boolean v) {
  v = v ? True : False;
  if (visible_ == v) return;
  visible_ = v;
  Notify(MenuProperty::Visible);
}
