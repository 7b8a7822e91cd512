#pragma once
// A check box with the value 0 (clear) or 1 (set). A change of the value, by the program or by
// the user, raises Click.
#include "ui/controls/Control.h"

class CheckBox : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  Integer Value() const { return value_; }
  // Any value other than 0 sets the box.
  void Value(Integer value) {
    value = value != 0 ? 1 : 0;
    if (value_ == value) return;
    value_ = value;
    Notify(Property::Value);
    Fire(OnClick);
  }
  void UserClick() { Value(value_ == 0 ? 1 : 0); }
  Handler OnClick;

 private:
  Integer value_ = 0;
};
