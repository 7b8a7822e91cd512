#pragma once
// A command button: a caption (with "&" before its access key) and a click.
#include "ui/controls/Control.h"

class CommandButton : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  // Enter (Default) or Esc (Cancel) anywhere in the form clicks the button.
  // One button of a form at most is each: setting it clears the form's previous one.
  Boolean Default() const { return default_; }
  void Default(Boolean value);
  Boolean Cancel() const { return cancel_; }
  void Cancel(Boolean value);

  void UserClick() { Fire(OnClick); }
  Handler OnClick;

 private:
  friend class Form;
  Boolean default_ = False;
  Boolean cancel_ = False;
};
