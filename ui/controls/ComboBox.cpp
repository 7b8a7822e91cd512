/*
 * Keeps the entries, the selected position and the edit text in step. Each change is stored before
 * Notify announces it, and handlers fire after that, so both find the new state. Removing or
 * clearing entries can raise Change through SetText, but not Click.
 */
#include "ui/controls/ComboBox.h"

#include "common/Checked.h"
#include "common/RuntimeError.h"

Integer ComboBox::ListCount() const {
  return CheckedInteger(static_cast<long long>(items_.size()));
}

const Text& ComboBox::List(Integer index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    Raise(Err::InvalidPropertyArrayIndex);
  return items_[index];
}

void ComboBox::AddItem(const Text& item, Integer index) {
  // The size is capped before it is narrowed to 16 bits; a full list gives 32767 and then fails
  // with the overflow error below.
  if (index == -1) index = static_cast<Integer>(std::min<size_t>(items_.size(), INT16_MAX));
  if (index < 0 || static_cast<size_t>(index) > items_.size()) Raise(Err::InvalidProcedureCall);
  if (items_.size() >= static_cast<size_t>(INT16_MAX)) Raise(Err::Overflow);
  items_.insert(items_.begin() + index, item);
  Notify(Property::ItemAdded, index);
  // The same entry stays selected: inserting at 0 moves a selection at 2 to 3.
  if (listIndex_ >= index) {
    ++listIndex_;
    Notify(Property::Value);
  }
}

void ComboBox::RemoveItem(Integer index) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) Raise(Err::InvalidProcedureCall);
  items_.erase(items_.begin() + index);
  Notify(Property::ItemRemoved, index);
  if (listIndex_ == index) {
    listIndex_ = -1;
    Notify(Property::Value);
    SetText(u"");
  } else if (listIndex_ > index) {
    --listIndex_;
    Notify(Property::Value);
  }
}

void ComboBox::Clear() {
  items_.clear();
  Notify(Property::ItemsCleared);
  if (listIndex_ != -1) {
    listIndex_ = -1;
    Notify(Property::Value);
    SetText(u"");
  }
}

void ComboBox::ListIndex(Integer index) {
  // The signed cast lets -1 through; compared with an unsigned size it would count as huge.
  if (index < -1 || index >= static_cast<long long>(items_.size()))
    Raise(Err::InvalidPropertyValue);
  if (listIndex_ == index) return;
  listIndex_ = index;
  Notify(Property::Value);
  if (index >= 0) SetText(items_[index]);
  Fire(OnClick);
}

void ComboBox::SetText(const Text& text) {
  if (text_ == text) return;
  text_ = text;
  Notify(Property::Text);
  Fire(OnChange);
}

void ComboBox::UserType(const Text& text) {
  // The selection goes first, so a Change handler already sees ListIndex -1.
  if (listIndex_ != -1) {
    listIndex_ = -1;
    Notify(Property::Value);
  }
  SetText(text);
}
