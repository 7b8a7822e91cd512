/*
 * Both ways of changing the text update it before the widget and the handler hear of it.
 */
#include "ui/controls/TextBox.h"

#include <algorithm>
#include <climits>

void TextBox::SetText(const Text& text) {
  if (text_ == text) return;
  text_ = text;
  shown_ = text_.size();
  Notify(Property::Text);
  Fire(OnChange);
}

void TextBox::AppendText(const Text& text) {
  if (text.empty()) return;
  size_t start = text_.size();
  text_ += text;
  // shown_ stays behind here, so the added part counts as unshown.
  Notify(Property::Appended, static_cast<int>(std::min<size_t>(start, INT_MAX)));
  Fire(OnChange);
}
