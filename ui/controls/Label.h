#pragma once
// A label: a caption the program sets; the user cannot change it.
#include "ui/controls/Control.h"

class Label : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  // Read by the backend when it makes the widget: set it before the form is first shown.
  Alignment TextAlignment() const { return alignment_; }
  void TextAlignment(Alignment alignment) { alignment_ = alignment; }

 private:
  Alignment alignment_ = Alignment::Left;
};
