#include "ui/controls/PictureButton.h"
#include "ui/win32/BindingKit.h"
#include "ui/win32/Pictures.h"

using namespace win32ui;

namespace {

class PictureButtonBinding : public Binding {
 public:
  PictureButtonBinding(PictureButton& c, HWND parent, POINT origin) : Binding(c), button_(c) {
    Create(kPictureClass, WS_TABSTOP, 0, parent, origin);
  }
  void Sync(Property p, int) override {
    if (p == Property::Picture) SyncAll();
  }
  void SyncAll() override { SetPictureFile(hwnd_, button_.Image().path); }
  // The picture window tells a click, by the mouse or by Space or Enter, as BN_CLICKED.
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    User("Click", [this] { button_.UserClick(); });
    return true;
  }

 private:
  PictureButton& button_;
};

}  // namespace

std::unique_ptr<Binding> MakePictureButtonBinding(PictureButton& c, HWND parent, POINT origin) {
  return std::make_unique<PictureButtonBinding>(c, parent, origin);
}
