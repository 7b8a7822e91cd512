#include "ui/controls/Frame.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

// Lets a window of a system class that holds controls (a frame) pass their notifications on.
LRESULT CALLBACK ContainerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
  LRESULT result = 0;
  if (RouteControlMessage(hwnd, message, wParam, lParam, result)) return result;
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, AreaBrush(GetParent(hwnd)));
    return 1;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

class FrameBinding : public Binding {
 public:
  FrameBinding(Frame& c, HWND parent, POINT origin) : Binding(c), frame_(c) {
    Create(L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT, parent, origin);
    SetWindowSubclass(hwnd_, ContainerSubclass, 1, 0);
  }
  ~FrameBinding() override { RemoveWindowSubclass(hwnd_, ContainerSubclass, 1); }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override { SetText(frame_.Caption()); }
  // The caption starts after a short rule and ends before another.
  int CaptionRoom() const override {
    RECT r;
    GetClientRect(hwnd_, &r);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, HeldFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return r.right - 2 * metrics.tmHeight;
  }

 private:
  Frame& frame_;
};

}  // namespace

std::unique_ptr<Binding> MakeFrameBinding(Frame& c, HWND parent, POINT origin) {
  return std::make_unique<FrameBinding>(c, parent, origin);
}
