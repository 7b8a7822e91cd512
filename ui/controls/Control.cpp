/*
 * Setters store the new state before they notify, so a view that reads the control back finds
 * current values; with no view attached the state is just kept.
 */
#include "ui/controls/Control.h"

#include "ui/controls/Form.h"

Control::Control(Form& form, std::string name) : form_(form), name_(std::move(name)) {
  // The derived part is not built yet, so registering may only store the address, not call virtual
  // methods.
  form_.Register(*this);
}

Control::~Control() {
  if (view_) view_->Detached();
}

void Control::Container(Control& container, int tab) {
  container_ = &container;
  containerTab_ = tab;
}

void Control::Move(Long left, Long top, Long width, Long height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Notify(Property::Place);
}

void Control::Visible(Boolean visible) {
  // Any nonzero value becomes True; otherwise one that differs from True would pass the comparison
  // below as a change.
  visible = visible ? True : False;
  if (visible_ == visible) return;
  visible_ = visible;
  Notify(Property::Visible);
}

void Control::Enabled(Boolean enabled) {
  enabled = enabled ? True : False;
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Notify(Property::Enabled);
}

void Control::SetFont(const Font& font) {
  font_ = font;
  Notify(Property::Font);
}

void Control::ToolTipText(const Text& text) {
  toolTip_ = text;
  Notify(Property::ToolTip);
}

void Control::BackColor(Color color) {
  backColor_ = color;
  Notify(Property::Color);
}

void Control::SetFocus() { Notify(Property::Focus); }

void Control::UserLoseFocus() { Fire(OnLostFocus); }
