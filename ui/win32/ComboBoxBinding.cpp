#include "common/Text.h"
#include "ui/controls/ComboBox.h"
#include "ui/win32/Accessibility.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

class ComboBoxBinding : public Binding {
 public:
  ComboBoxBinding(ComboBox& c, HWND parent, POINT origin) : Binding(c), combo_(c) {
    Create(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, parent,
           origin);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(hwnd_, &info)) {
      edit_ = info.hwndItem;
      list_ = info.hwndList;
      if (edit_) SetWindowSubclass(edit_, PartProc, 2, reinterpret_cast<DWORD_PTR>(this));
      if (edit_) MakeAccessible(edit_, hwnd_);
      if (list_) SetWindowSubclass(list_, PartProc, 3, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  ~ComboBoxBinding() override {
    if (edit_) RemoveWindowSubclass(edit_, PartProc, 2);
    if (edit_) EndAccessible(edit_);
    if (list_) RemoveWindowSubclass(list_, PartProc, 3);
  }
  HWND ToolTipPart() const override { return edit_; }
  bool Command(WORD code) override {
    switch (code) {
      case CBN_EDITCHANGE: {
        Text text = WindowText(hwnd_);
        User("Change", [this, text] { combo_.UserType(text); });
        return true;
      }
      case CBN_SELCHANGE: {
        if (Mirroring()) return true;
        auto index = static_cast<Integer>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
        if (index < 0) return true;
        User("Click", [this, index] { combo_.UserSelect(index); });
        return true;
      }
      case CBN_SELENDOK:
        picked_ = GetMessageTime();
        return true;
      case CBN_KILLFOCUS: {
        HWND to = GetFocus();
        if (!to || GetAncestor(to, GA_ROOT) != GetAncestor(hwnd_, GA_ROOT)) return true;
        User("LostFocus", [this] { combo_.UserLoseFocus(); });
        return true;
      }
      default:
        return false;
    }
  }
  void Sync(Property p, int index) override {
    {
      auto mirror = Mirror();
      switch (p) {
        case Property::ItemAdded:
          SendMessageW(hwnd_, CB_INSERTSTRING, index,
                       reinterpret_cast<LPARAM>(W(combo_.List(static_cast<Integer>(index)))));
          break;
        case Property::ItemRemoved:
          SendMessageW(hwnd_, CB_DELETESTRING, index, 0);
          break;
        case Property::ItemsCleared:
          SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
          break;
        default:
          break;
      }
    }
    SyncSelection();
  }
  void SyncAll() override {
    {
      auto mirror = Mirror();
      SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
      for (Integer i = 0; i < combo_.ListCount(); ++i)
        SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(combo_.List(i))));
    }
    SyncSelection();
  }

 private:
  int ExtraHeight() const override { return Pixels(2400); }
  void SyncSelection() {
    auto mirror = Mirror();
    if (SendMessageW(hwnd_, CB_GETCURSEL, 0, 0) != combo_.ListIndex())
      SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(combo_.ListIndex()), 0);
    SetText(combo_.GetText());
  }
  void DoubleClick() {
    picked_ = -1;
    User("DblClick", [this] { combo_.UserDblClick(); });
  }
  // A double-click on the edit field; or on the list, whose first click closes it, so the
  // second lands on the edit field soon after.
  static LRESULT CALLBACK PartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) {
    auto* self = reinterpret_cast<ComboBoxBinding*>(data);
    if (message == WM_LBUTTONDBLCLK) {
      self->DoubleClick();
      return 0;
    }
    if (message == WM_LBUTTONDOWN && hwnd == self->edit_ && self->picked_ >= 0 &&
        static_cast<UINT>(GetMessageTime() - self->picked_) <= GetDoubleClickTime()) {
      self->DoubleClick();
      return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }
  ComboBox& combo_;
  HWND edit_ = nullptr;
  HWND list_ = nullptr;
  LONG picked_ = -1;  // when an entry was last picked from the list
};

}  // namespace

std::unique_ptr<Binding> MakeComboBoxBinding(ComboBox& c, HWND parent, POINT origin) {
  return std::make_unique<ComboBoxBinding>(c, parent, origin);
}
