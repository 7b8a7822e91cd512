// The base of every binding, and the fonts, the screen's DPI, the areas' brushes and the routing
// of the controls' messages that the kinds share.
#include "ui/win32/BindingKit.h"

#include <algorithm>
#include <string>

#include "common/Text.h"
#include "ui/win32/Accessibility.h"

namespace win32ui {

Text WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
  return FromW(buffer.data(), static_cast<size_t>(std::max(got, 0)));
}

namespace {
int gDpiForTest = 0;
}

int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    int d = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
  }();
  return gDpiForTest ? gDpiForTest : dpi;
}

ScopedScreenDpi::ScopedScreenDpi(int dpi) : previous_(gDpiForTest) { gDpiForTest = dpi; }
ScopedScreenDpi::~ScopedScreenDpi() { gDpiForTest = previous_; }

int Pixels(Long twips) { return MulDiv(twips, ScreenDpi(), 1440); }

namespace {
HFONT CreateFontOfHeight(const Font& f, int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, W(f.name));
}
}  // namespace

Text FaceOf(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  int length = GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return FromW(face, static_cast<size_t>(std::max(length - 1, 0)));
}

int CaptionWidth(HFONT font, const Text& caption, bool accessKeys) {
  Text shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (accessKeys && caption[i] == u'&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, W(shown), static_cast<int>(shown.size()), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size.cx;
}

int CaptionStart(HWND toggle) {
  RECT r;
  GetClientRect(toggle, &r);
  if (r.right <= 0 || r.bottom <= 0) return 0;
  HDC screen = GetDC(toggle);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(toggle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  COLORREF background = GetPixel(dc, r.right - 1, 0);
  auto inked = [&](int x) {
    for (int y = 0; y < r.bottom; ++y)
      if (GetPixel(dc, x, y) != background) return true;
    return false;
  };
  int x = 0;
  while (x < r.right && !inked(x)) ++x;  // up to the box
  while (x < r.right && inked(x)) ++x;   // over it
  while (x < r.right && !inked(x)) ++x;  // over the gap
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(toggle, screen);
  return x;
}

HFONT FittingCaptionFont(const Font& f, const Text& caption, int room, bool accessKeys) {
  Font trueType{u"Microsoft Sans Serif", f.size, f.bold};
  for (int pixels = MulDiv(static_cast<int>(f.size * 100 + 0.5), ScreenDpi(), 7200); pixels > 1;
       --pixels) {
    HFONT font = CreateFontOfHeight(trueType, pixels);
    if (CaptionWidth(font, caption, accessKeys) <= room) return font;
    DeleteObject(font);
  }
  return CreateFontOfHeight(trueType, 1);
}

HFONT MakeFont(const Font& f) {
  int pixels = MulDiv(static_cast<int>(f.size * 100 + 0.5), ScreenDpi(), 7200);
  HFONT font = CreateFontOfHeight(f, pixels);
  // MS Sans Serif is a narrow bitmap font, and the forms' captions were placed for it. Where the
  // system lacks it, its stand-in (a TrueType sans serif of Arial's widths) is drawn at 11/13 of
  // the size, where those captions fit their places again.
  if (f.name == u"MS Sans Serif" && lstrcmpiW(W(FaceOf(font)), W(f.name)) != 0) {
    DeleteObject(font);
    font = CreateFontOfHeight(f, std::max(1, MulDiv(pixels, 11, 13)));
  }
  return font;
}

namespace {
const wchar_t kAreaColorProp[] = L"TolvaAreaBrush";
}

HBRUSH AreaBrush(HWND area) {
  for (HWND w = area; w; w = GetParent(w)) {
    if (auto brush = static_cast<HBRUSH>(GetPropW(w, kAreaColorProp))) return brush;
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) {
      // A tab page has the system's face colour, whatever the form's is.
      wchar_t name[32] = {};
      GetClassNameW(w, name, 32);
      if (wcscmp(name, kPageClass) == 0) break;
      continue;
    }
    break;
  }
  return GetSysColorBrush(COLOR_BTNFACE);
}

void SetAreaColor(HWND area, Color color) {
  if (auto old = static_cast<HBRUSH>(RemovePropW(area, kAreaColorProp))) DeleteObject(old);
  if (color != kDefaultColor)
    SetPropW(area, kAreaColorProp, CreateSolidBrush(static_cast<COLORREF>(color)));
}

bool RouteControlMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0) return false;  // a menu or an accelerator
      if (Binding* b = BindingOf(reinterpret_cast<HWND>(lParam))) {
        result = 0;
        return b->Command(HIWORD(wParam));
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (Binding* b = BindingOf(header->hwndFrom)) return b->Notify(header, result);
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      auto child = reinterpret_cast<HWND>(lParam);
      auto dc = reinterpret_cast<HDC>(wParam);
      Binding* b = BindingOf(child);
      if (!b) return false;
      // A box the user types into keeps the system's colours unless it has its own.
      if (message == WM_CTLCOLOREDIT && b->BoundControl() &&
          b->BoundControl()->BackColor() == kDefaultColor)
        return false;
      result = reinterpret_cast<LRESULT>(b->Background(dc));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace win32ui

using namespace win32ui;

namespace {
int gNextId = 100;
}  // namespace

DWORD TextAlignmentStyle(Alignment a, DWORD left, DWORD center, DWORD right) {
  return a == Alignment::Center ? center : a == Alignment::Right ? right : left;
}

Binding* BindingOf(HWND hwnd) {
  return static_cast<Binding*>(static_cast<ControlBinding*>(GetPropW(hwnd, kBindingProp)));
}

Binding::Binding(Control& control) : ControlBinding(control) {}

Binding::~Binding() {
  Unbind();
  if (hwnd_) {
    EndAccessible(hwnd_);
    RemovePropW(hwnd_, kBindingProp);
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
  if (fitted_) DeleteObject(fitted_);
  if (brush_) DeleteObject(brush_);
}

void Binding::Create(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent,
                     POINT origin) {
  origin_ = origin;
  hwnd_ = CreateWindowExW(exStyle, windowClass, L"", style | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                          parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(gNextId++)),
                          GetModuleHandleW(nullptr), nullptr);
  SetPropW(hwnd_, kBindingProp, static_cast<ControlBinding*>(this));
  MakeAccessible(hwnd_, hwnd_);
  // The keyboard's order is the order in which the windows were made.
  SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Binding::SetText(const Text& text) {
  if (WindowText(hwnd_) == text) return;
  {
    auto mirror = Mirror();
    SetWindowTextW(hwnd_, W(text));
  }
  FitCaption();
}

// MS Sans Serif is a bitmap face, with no size between 8 and 10 points: where a caption is wider
// than its room in it, the caption is drawn in Microsoft Sans Serif, the TrueType face of the
// same design, at the largest size that fits. The control keeps its place.
void Binding::FitCaption() {
  int room = CaptionRoom();
  if (room <= 0 || !font_ || control_->FontOf().name != u"MS Sans Serif") return;
  Text caption = WindowText(hwnd_);
  HFONT want = font_;
  if (CaptionWidth(font_, caption, CaptionAccessKeys()) > room) {
    HFONT fitting = FittingCaptionFont(control_->FontOf(), caption, room, CaptionAccessKeys());
    if (fitted_) DeleteObject(fitted_);
    want = fitted_ = fitting;
  }
  if (reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)) != want)
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(want), TRUE);
  if (want == font_ && fitted_) {
    DeleteObject(fitted_);
    fitted_ = nullptr;
  }
}

void Binding::Place() {
  int x = Pixels(control_->Left()) - origin_.x, width = Pixels(control_->Width());
  // A frame or tab clips what reaches past its edge; the window stops there instead, so that
  // its scroll bar or border stays whole.
  if (control_->Container()) {
    RECT area;
    GetClientRect(GetParent(hwnd_), &area);
    if (x < area.right && x + width > area.right) width = area.right - x;
  }
  SetWindowPos(hwnd_, nullptr, x, Pixels(control_->Top()) - origin_.y, width,
               Pixels(control_->Height()) + ExtraHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Binding::ToolTip() {
  HWND tips = static_cast<HWND>(GetPropW(GetAncestor(hwnd_, GA_ROOT), L"TolvaToolTips"));
  if (!tips) return;
  for (HWND part : {hwnd_, ToolTipPart()}) {
    if (!part) continue;
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetAncestor(hwnd_, GA_ROOT);
    info.uId = reinterpret_cast<UINT_PTR>(part);
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (control_->ToolTipText().empty()) continue;
    info.lpszText = const_cast<wchar_t*>(W(control_->ToolTipText()));
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

HBRUSH Binding::Background(HDC dc) {
  if (brush_) {
    SetBkColor(dc, static_cast<COLORREF>(control_->BackColor()));
    return brush_;
  }
  HBRUSH area = AreaBrush(GetParent(hwnd_));
  LOGBRUSH lb{};
  GetObjectW(area, sizeof lb, &lb);
  SetBkColor(dc, lb.lbColor);
  return area;
}

void Binding::Refresh() {
  // The font first: a tab container's pages are placed by the height of its font's strip.
  Changed(Property::Font, -1);
  Changed(Property::Place, -1);
  SyncAll();
  for (Property p : {Property::Enabled, Property::ToolTip, Property::Color}) Changed(p, -1);
  ShowWindow(hwnd_, control_->Visible() ? SW_SHOWNA : SW_HIDE);
}

void Binding::Changed(Property property, int index) {
  if (!control_ || !hwnd_) return;
  switch (property) {
    case Property::Place:
      Place();
      FitCaption();
      break;
    case Property::Visible:
      ShowWindow(hwnd_, control_->Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case Property::Enabled:
      EnableWindow(hwnd_, control_->Enabled() ? TRUE : FALSE);
      break;
    case Property::Font: {
      HFONT font = MakeFont(control_->FontOf());
      SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      if (fitted_) DeleteObject(fitted_);
      fitted_ = nullptr;
      if (font_) DeleteObject(font_);
      font_ = font;
      FitCaption();
      break;
    }
    case Property::ToolTip:
      ToolTip();
      break;
    case Property::Color:
      if (brush_) DeleteObject(brush_);
      brush_ = control_->BackColor() == kDefaultColor
                   ? nullptr
                   : CreateSolidBrush(static_cast<COLORREF>(control_->BackColor()));
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case Property::Focus:
      SetFocus(hwnd_);
      break;
    default:
      Sync(property, index);
      break;
  }
}
