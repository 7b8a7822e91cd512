/*
 * Holds a form's state and passes its changes, showing, unloading and destruction to a single host
 * shared by all forms. Setters return early on an equal value, so the host hears only of real
 * changes. The loaded flag steers the life cycle: Show goes through Load, and Unload does nothing
 * on a form that is not loaded.
 */
#include "ui/controls/Form.h"

#include "ui/controls/CommandButton.h"

namespace {
FormHost* gHost = nullptr;
}

FormHost* TheFormHost() { return gHost; }
void SetFormHost(FormHost* host) { gHost = host; }

Form::Form(std::string name) : name_(std::move(name)) {}

Form::~Form() {
  if (gHost) gHost->FormDestroyed(*this);
}

void Form::Changed(FormProperty property) {
  if (gHost) gHost->FormChanged(*this, property);
}

void Form::Caption(const Text& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Changed(FormProperty::Caption);
}

void Form::Size(Long width, Long height) {
  if (width_ == width && height_ == height) return;
  width_ = width;
  height_ = height;
  Changed(FormProperty::Size);
}

void Form::Place(Long left, Long top) {
  if (left_ == left && top_ == top) return;
  left_ = left;
  top_ = top;
  Changed(FormProperty::Place);
}

void Form::BackColor(Color color) {
  if (backColor_ == color) return;
  backColor_ = color;
  Changed(FormProperty::BackColor);
}

void Form::BorderStyle(FormBorder border) {
  if (border_ == border) return;
  border_ = border;
  Changed(FormProperty::Border);
}

void Form::ShowInTaskbar(Boolean show) {
  show = show ? True : False;
  if (showInTaskbar_ == show) return;
  showInTaskbar_ = show;
  Changed(FormProperty::Border);
}

void Form::Load() {
  if (loaded_) return;
  // Set before the event, so that a Show or Load from inside OnLoad does not run it a second time.
  loaded_ = true;
  if (OnLoad) OnLoad();
}

void Form::Show() {
  Load();
  // The load event may have unloaded the form (a fatal start-up error): nothing is shown then.
  if (!loaded_) return;
  visible_ = True;
  if (gHost) gHost->FormShown(*this);
}

void Form::Unload() {
  if (!loaded_) return;
  // Cleared first, so an Unload from inside OnUnload returns at once.
  loaded_ = false;
  visible_ = False;
  if (OnUnload) OnUnload();
  if (gHost) gHost->FormUnloaded(*this);
}

void Form::DefaultButton(CommandButton* button, CommandButton* was) {
  // A button giving up the role passes nullptr and itself: if B has already replaced A, clearing A
  // leaves B in force.
  if (!button && defaultButton_ != was) return;
  // Clearing comes before setting, so naming the current button again still ends with True.
  if (defaultButton_) defaultButton_->default_ = False;
  defaultButton_ = button;
  if (button) button->default_ = True;
}

void Form::CancelButton(CommandButton* button, CommandButton* was) {
  if (!button && cancelButton_ != was) return;
  if (cancelButton_) cancelButton_->cancel_ = False;
  cancelButton_ = button;
  if (button) button->cancel_ = True;
}
