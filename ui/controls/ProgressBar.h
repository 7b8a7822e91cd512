#pragma once
// A progress bar: minimum, maximum and a value between them.
#include "ui/controls/Control.h"

class ProgressBar : public Control {
 public:
  using Control::Control;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  double Min() const { return min_; }
  double Max() const { return max_; }
  double Value() const { return value_; }
  // The value follows a bound that moves past it.
  void Min(double v) {
    min_ = v;
    if (value_ < min_) value_ = min_;
    Notify(Property::Value);
  }
  void Max(double v) {
    max_ = v;
    if (value_ > max_) value_ = max_;
    Notify(Property::Value);
  }
  void Value(double v) {
    value_ = v < min_ ? min_ : v > max_ ? max_ : v;
    Notify(Property::Value);
  }

 private:
  double min_ = 0, max_ = 100, value_ = 0;
};
