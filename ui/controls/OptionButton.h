#pragma once
// An option button. The buttons of one container form a group in which one is selected;
// selecting one clears the others and raises its Click.
#include "ui/controls/Control.h"

class OptionButton : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  Boolean Value() const { return value_; }
  // True selects the button; False clears it without raising anything.
  void Value(Boolean value);
  void UserClick() { Value(True); }
  Handler OnClick;

 private:
  void Clear();
  Boolean value_ = False;
};
