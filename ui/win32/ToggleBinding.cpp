#include "ui/controls/CheckBox.h"
#include "ui/controls/OptionButton.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

// A check box or an option button: a caption and a value that a click changes. The control
// object keeps the value (and an option button's group); the window only shows it.
template <class C>
class ToggleBinding : public Binding {
 public:
  ToggleBinding(C& c, HWND parent, POINT origin, DWORD style) : Binding(c), toggle_(c) {
    Create(L"BUTTON", WS_TABSTOP | style, 0, parent, origin);
  }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    User("Click", [this] { toggle_.UserClick(); });
    return true;
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    SetText(toggle_.Caption());
    SendMessageW(hwnd_, BM_SETCHECK, toggle_.Value() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // After the box and the gap behind it.
  int CaptionRoom() const override {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.right - CaptionStart(hwnd_);
  }

 private:
  C& toggle_;
};

}  // namespace

std::unique_ptr<Binding> MakeToggleBinding(CheckBox& c, HWND parent, POINT origin, DWORD style) {
  return std::make_unique<ToggleBinding<CheckBox>>(c, parent, origin, style);
}

std::unique_ptr<Binding> MakeToggleBinding(OptionButton& c, HWND parent, POINT origin,
                                           DWORD style) {
  return std::make_unique<ToggleBinding<OptionButton>>(c, parent, origin, style);
}
