#include "TextBox.h"

void TextBox::SetText(const Text& text) {
  if (text_ == text) return;
  text_ = text;
  Notify(Property::Text);
  Fire(OnChange);
}

void TextBox::AppendText(const Text& text) {
  if (text.empty()) return;
  text_ += text;
  Notify(Property::Appended);
  Fire(OnChange);
}
