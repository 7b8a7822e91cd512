#include "ui/controls/Label.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

int RightLabelPadding() { return MulDiv(3, ScreenDpi(), 96); }

// Draws a right-aligned label's caption a little before the window's right edge: the system
// (Wine, and a plain Win32 program there alike) draws the last glyphs of a right-aligned static a
// pixel or two past where it measured them, and the edge cut them off (the full stop of "1 file
// will be searched."). A new caption the system draws straight away, in its own way, so the label
// is drawn again after it.
LRESULT CALLBACK RightLabelSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) {
  if (message == WM_SETTEXT) {
    LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return result;
  }
  if (message != WM_PAINT && message != WM_PRINTCLIENT)
    return DefSubclassProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = message == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wParam);
  RECT r;
  GetClientRect(hwnd, &r);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(hwnd)));
  FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  Text text = WindowText(hwnd);
  r.right -= RightLabelPadding();
  DrawTextW(dc, W(text), static_cast<int>(text.size()), &r,
            DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK | DT_NOCLIP);
  SelectObject(dc, old);
  if (message == WM_PAINT) EndPaint(hwnd, &ps);
  return 0;
}

class LabelBinding : public Binding {
 public:
  LabelBinding(Label& c, HWND parent, POINT origin) : Binding(c), label_(c) {
    Create(L"STATIC",
           SS_NOPREFIX | TextAlignmentStyle(c.TextAlignment(), SS_LEFT, SS_CENTER, SS_RIGHT), 0,
           parent, origin);
    if (c.TextAlignment() == Alignment::Right) SetWindowSubclass(hwnd_, RightLabelSubclass, 1, 0);
  }
  ~LabelBinding() override { RemoveWindowSubclass(hwnd_, RightLabelSubclass, 1); }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override { SetText(label_.Caption()); }
  int CaptionRoom() const override {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.right - (label_.TextAlignment() == Alignment::Right ? RightLabelPadding() : 0);
  }
  bool CaptionAccessKeys() const override { return false; }

 private:
  Label& label_;
};

}  // namespace

std::unique_ptr<Binding> MakeLabelBinding(Label& c, HWND parent, POINT origin) {
  return std::make_unique<LabelBinding>(c, parent, origin);
}
