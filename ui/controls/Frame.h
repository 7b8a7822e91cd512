#pragma once
// A frame: a captioned border that holds other controls (option buttons form one group in it).
#include "ui/controls/Control.h"

class Frame : public CaptionedControl {
 public:
  using CaptionedControl::CaptionedControl;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
};
