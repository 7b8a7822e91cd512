#include "ui/controls/ProgressBar.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

class ProgressBarBinding : public Binding {
 public:
  ProgressBarBinding(ProgressBar& c, HWND parent, POINT origin) : Binding(c), bar_(c) {
    Create(PROGRESS_CLASSW, 0, 0, parent, origin);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(bar_.Min()),
                 static_cast<LPARAM>(bar_.Max()));
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(bar_.Value()), 0);
  }

 private:
  ProgressBar& bar_;
};

}  // namespace

std::unique_ptr<Binding> MakeProgressBarBinding(ProgressBar& c, HWND parent, POINT origin) {
  return std::make_unique<ProgressBarBinding>(c, parent, origin);
}
