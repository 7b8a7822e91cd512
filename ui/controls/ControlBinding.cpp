/*
 * Ties a binding to its control for their common lifetime and runs user actions under the guard.
 */
#include "ui/controls/ControlBinding.h"

#include "common/Text.h"
#include "ui/controls/Guard.h"

ControlBinding::ControlBinding(Control& control) : control_(&control) { control.Attach(this); }

ControlBinding::~ControlBinding() { Unbind(); }

void ControlBinding::Unbind() {
  if (control_ && control_->View() == this) control_->Attach(nullptr);
}

void ControlBinding::User(const char* event, const std::function<void()>& action) {
  if (!control_) return;
  Guarded(FromUtf8(control_->Name() + "_" + event + "()"), action);
  // The action may have destroyed the control; Detached has then cleared control_.
  if (control_) AfterUser();
}
