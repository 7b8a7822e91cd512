/*
 * Selection by program and by user both run through Value, which clears the rest of the group
 * first.
 */
#include "ui/controls/OptionButton.h"

#include "ui/controls/Form.h"

void OptionButton::Value(Boolean value) {
  if (!value) {
    Clear();
    return;
  }
  // Selecting the selected button again raises no Click.
  if (value_) return;
  for (Control* c : Owner().Controls()) {
    auto* other = dynamic_cast<OptionButton*>(c);
    if (other && other != this && other->Container() == Container() &&
        other->ContainerTab() == ContainerTab())
      other->Clear();
  }
  value_ = True;
  Notify(Property::Value);
  // Fired last, so the handler already sees exactly this button selected in its group.
  Fire(OnClick);
}

void OptionButton::Clear() {
  if (!value_) return;
  value_ = False;
  Notify(Property::Value);
}
