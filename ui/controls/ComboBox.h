#pragma once
// A combo box: an edit field over a drop-down list of entries. Counts and positions are 16-bit,
// positions from 0; ListIndex -1 means no entry is selected. The edit field shows the selected
// entry.
#include <vector>

#include "ui/controls/Control.h"

class ComboBox : public Control {
 public:
  using Control::Control;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }

  // Error 6 when the list holds more than 32767 entries.
  Integer ListCount() const;
  // Error 381 (Invalid property array index) outside 0 to ListCount - 1.
  const Text& List(Integer index) const;
  // Appends, or inserts before the given position (error 5 outside 0 to ListCount).
  void AddItem(const Text& item, Integer index = -1);
  // Error 5 outside 0 to ListCount - 1. Removing the selected entry leaves none selected.
  void RemoveItem(Integer index);
  void Clear();

  Integer ListIndex() const { return listIndex_; }
  // -1 or a position of an entry (error 380 otherwise); a change raises Click.
  void ListIndex(Integer index);

  // The edit field.
  const Text& GetText() const { return text_; }
  void SetText(const Text& text);

  // Typing into the edit field leaves no entry selected.
  void UserType(const Text& text);
  void UserSelect(Integer index) { ListIndex(index); }
  void UserDblClick() { Fire(OnDblClick); }
  Handler OnClick;
  Handler OnChange;
  Handler OnDblClick;

 private:
  std::vector<Text> items_;
  Integer listIndex_ = -1;
  Text text_;
};
