#pragma once
// A text box: single-line, or multi-line with a vertical scroll bar. A change of its text, by the
// program or by the user, raises Change. It is also a text sink, so that the search can append
// its results to it.
#include <string_view>

#include "common/TextSink.h"
#include "ui/controls/Control.h"

// What a box shows for a character of its text. A control character, which a widget would show
// as nothing or take for the end of the text, is shown as its picture: U+2400 to U+241F for
// U+0000 to U+001F, U+2421 for DEL, U+FFFD for U+0080 to U+009F. Tab, CR and LF stay themselves.
inline char16_t ShownCharacter(char16_t c) {
  if (c < 0x20)
    return c == u'\t' || c == u'\r' || c == u'\n' ? c : static_cast<char16_t>(0x2400 + c);
  if (c < 0x7F) return c;
  if (c == 0x7F) return 0x2421;
  return c <= 0x9F ? 0xFFFD : c;
}

class TextBox : public Control, public TextSink {
 public:
  using Control::Control;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }

  const Text& GetTextRef() const { return text_; }
  Text GetText() const override { return text_; }
  void SetText(const Text& text) override;
  // Costs time in proportion to the appended text; the widget shows it no later than the next
  // processing of waiting events.
  void AppendText(const Text& text) override;

  // The text appended since the widget last showed the box through to its end: from
  // UnshownFrom() to the end, empty when everything is shown. A new text (SetText) is shown
  // whole at once, so nothing of it stays unshown. The widget calls MarkShown() once it shows
  // the text to its end, by adding the unshown part or by setting all of it.
  size_t UnshownFrom() const { return shown_ < text_.size() ? shown_ : text_.size(); }
  std::u16string_view Unshown() const { return std::u16string_view(text_).substr(UnshownFrom()); }
  void MarkShown() { shown_ = text_.size(); }

  // MultiLine, Locked, Border and TextAlignment are read by the backend when it makes the
  // widget: set them before the form is first shown; later changes are not shown.
  Boolean MultiLine() const { return multiLine_; }
  void MultiLine(Boolean v) { multiLine_ = v; }
  // Locked: the user can select and copy the text but not change it.
  Boolean Locked() const { return locked_; }
  void Locked(Boolean v) { locked_ = v; }
  Boolean Border() const { return border_; }
  void Border(Boolean v) { border_ = v; }
  Alignment TextAlignment() const { return alignment_; }
  void TextAlignment(Alignment a) { alignment_ = a; }

  // The user changed the text (typing, pasting, deleting).
  void UserType(const Text& text) { SetText(text); }
  Handler OnChange;

  // The user pressed Enter in a single-line box. A box with a handler takes Enter for itself;
  // in one without, Enter goes on to the form's default button.
  void UserPressEnter() { Fire(OnEnterKey); }
  bool TakesEnter() const { return static_cast<bool>(OnEnterKey); }
  Handler OnEnterKey;

 private:
  Text text_;
  size_t shown_ = 0;  // how much of text_ the widget shows
  Boolean multiLine_ = False;
  Boolean locked_ = False;
  Boolean border_ = True;
  Alignment alignment_ = Alignment::Left;
};
