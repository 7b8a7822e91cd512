#include "ui/controls/CommandButton.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

class CommandButtonBinding : public Binding {
 public:
  CommandButtonBinding(CommandButton& c, HWND parent, POINT origin) : Binding(c), button_(c) {
    Create(L"BUTTON", WS_TABSTOP | (c.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, parent,
           origin);
  }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    User("Click", [this] { button_.UserClick(); });
    return true;
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override { SetText(button_.Caption()); }
  // Inside the button's border.
  int CaptionRoom() const override {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.right - 2 * GetSystemMetrics(SM_CXEDGE);
  }

 private:
  CommandButton& button_;
};

}  // namespace

std::unique_ptr<Binding> MakeCommandButtonBinding(CommandButton& c, HWND parent, POINT origin) {
  return std::make_unique<CommandButtonBinding>(c, parent, origin);
}
