#pragma once
// A command button: a caption (with "&" before its access key) and a click.
#include "Control.h"

class CommandButton : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  // Enter (Default) or Esc (Cancel) anywhere in the form clicks the button.
  Boolean Default() const { return default_; }
  void Default(Boolean value) { default_ = value; }
  Boolean Cancel() const { return cancel_; }
  void Cancel(Boolean value) { cancel_ = value; }

  void UserClick() { Fire(OnClick); }
  Handler OnClick;

 private:
  Boolean default_ = False;
  Boolean cancel_ = False;
};
