#include "ui/win32/Bindings.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "common/Text.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/OptionButton.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TreeBinding.h"
#include "ui/controls/TreeView.h"
#include "ui/win32/Accessibility.h"
#include "ui/win32/Pictures.h"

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

DWORD TextAlignmentStyle(Alignment a, DWORD left, DWORD center, DWORD right) {
  return a == Alignment::Center ? center : a == Alignment::Right ? right : left;
}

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

}  // namespace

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

namespace {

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

// A tab container: the system's tab control with one page window per tab over its display
// area. The controls of a tab are placed relative to the container, so a page's children are
// moved by the page's place inside it.
class TabContainerBinding : public Binding {
 public:
  TabContainerBinding(TabContainer& c, HWND parent, POINT origin) : Binding(c), tabs_(c) {
    Create(WC_TABCONTROLW, WS_TABSTOP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, origin);
    for (int i = 0; i < c.Tabs(); ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(L"");
      SendMessageW(hwnd_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      pages_.push_back(CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"",
                                       WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    }
  }
  HWND ChildArea(int tab) override {
    return pages_.at(std::clamp<size_t>(tab, 0, pages_.size() - 1));
  }
  POINT ChildOrigin(int) override { return Display().first; }
  bool CycleTab(bool back) override {
    if (!IsWindowVisible(hwnd_) || !IsWindowEnabled(hwnd_)) return false;
    int n = tabs_.Tabs();
    int tab = (tabs_.Tab() + (back ? n - 1 : 1)) % n;
    User("Click", [this, tab] { tabs_.UserSelectTab(tab); });
    return true;
  }
  bool Notify(NMHDR* header, LRESULT& result) override {
    if (header->code != TCN_SELCHANGE) return false;
    int tab = static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0));
    User("Click", [this, tab] { tabs_.UserSelectTab(tab); });
    result = 0;
    return true;
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    for (int i = 0; i < tabs_.Tabs(); ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(W(tabs_.TabCaption(i)));
      SendMessageW(hwnd_, TCM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(hwnd_, TCM_SETCURSEL, tabs_.Tab(), 0);
    Arrange();
  }
  // The page of the selected tab is shown over the display area.
  void Arrange() {
    auto [origin, size] = Display();
    for (size_t i = 0; i < pages_.size(); ++i) {
      SetWindowPos(pages_[i], HWND_TOP, origin.x, origin.y, size.x, size.y, SWP_NOACTIVATE);
      ShowWindow(pages_[i], static_cast<int>(i) == tabs_.Tab() ? SW_SHOWNA : SW_HIDE);
    }
    // The keyboard stays on the container rather than on a control no longer shown.
    HWND focus = GetFocus();
    for (size_t i = 0; i < pages_.size(); ++i)
      if (static_cast<int>(i) != tabs_.Tab() && focus && IsChild(pages_[i], focus)) SetFocus(hwnd_);
  }

 private:
  // The display area's top left and size, in the container's pixels.
  std::pair<POINT, POINT> Display() const {
    RECT r{0, 0, Pixels(tabs_.Width()), Pixels(tabs_.Height())};
    SendMessageW(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return {{r.left, r.top}, {std::max(0L, r.right - r.left), std::max(0L, r.bottom - r.top)}};
  }
  TabContainer& tabs_;
  std::vector<HWND> pages_;
};

class TextBoxBinding : public Binding, public AppendedText {
 public:
  TextBoxBinding(TextBox& c, HWND parent, POINT origin) : Binding(c), AppendedText(c), box_(c) {
    DWORD style = WS_TABSTOP | TextAlignmentStyle(c.TextAlignment(), ES_LEFT, ES_CENTER, ES_RIGHT);
    if (c.MultiLine())
      style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    else
      style |= ES_AUTOHSCROLL;
    if (c.Locked()) style |= ES_READONLY;
    Create(L"EDIT", style, c.Border() ? WS_EX_CLIENTEDGE : 0, parent, origin);
    // No limit but memory: a long search lists many lines.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    if (c.MultiLine()) SetWindowSubclass(hwnd_, KeysProc, 4, 0);
  }
  ~TextBoxBinding() override {
    if (box_.MultiLine()) RemoveWindowSubclass(hwnd_, KeysProc, 4);
  }
  bool Command(WORD code) override {
    if (code == EN_CHANGE) {
      if (Mirroring()) return true;
      Text text = WindowText(hwnd_);
      User("Change", [this, text] { box_.UserType(text); });
      return true;
    }
    if (code == EN_KILLFOCUS) {
      // Focus that goes to another window (a message box, another program) is not a loss of
      // focus inside the form.
      HWND to = GetFocus();
      if (!to || GetAncestor(to, GA_ROOT) != GetAncestor(hwnd_, GA_ROOT)) return true;
      User("LostFocus", [this] { box_.UserLoseFocus(); });
      return true;
    }
    return false;
  }
  bool EnterKey() override {
    if (box_.MultiLine() || !box_.TakesEnter()) return false;
    User("KeyPress", [this] { box_.UserPressEnter(); });
    return true;
  }
  // The user's own change is in the window already.
  void AfterUser() override {}
  void Sync(Property p, int index) override {
    if (p == Property::Appended) {
      // The first text appended since the box was last shown to its end is shown by the next
      // processing of messages at the latest, with whatever follows it until then.
      if (Queue(index)) PostMessageW(GetAncestor(hwnd_, GA_ROOT), kFlushMessage, 0, 0);
      return;
    }
    if (p == Property::Text) SyncAll();
  }
  void SyncAll() override {
    box_.MarkShown();
    SetText(box_.MultiLine() ? Shown(box_.GetTextRef(), 0) : box_.GetTextRef());
  }

 protected:
  bool Showing() const override { return control_ != nullptr; }
  void ShowFrom(const Text& text, size_t from) override {
    auto mirror = Mirror();
    // The box goes on showing the lines it showed (the first ones, after a new search), with the
    // same selection.
    DWORD start = 0, stop = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&stop));
    LRESULT first = SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    LRESULT end = GetWindowTextLengthW(hwnd_);
    SendMessageW(hwnd_, EM_SETSEL, end, end);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(W(Shown(text, from))));
    SendMessageW(hwnd_, EM_SETSEL, start, stop);
    SendMessageW(hwnd_, EM_LINESCROLL, 0,
                 first - SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
  }

 private:
  // Tab, Enter and Esc go on to the form, as in a single-line box: Tab to the next control,
  // Enter and Esc to the form's buttons.
  static LRESULT CALLBACK KeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
    LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_GETDLGCODE) result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return result;
  }

  // What the multi-line window shows for text from its character from on. The window takes the
  // text up to its first NUL and breaks lines only at CR LF: a control character is shown as its
  // stand-in (ShownCharacter), and each line end (CR, and each LF that no CR comes right before,
  // wherever the piece starts) as CR LF, so that every line shows and nothing ends the text.
  static Text Shown(const Text& text, size_t from) {
    Text out(2 * (text.size() - from), u'\0');  // a line end may take two for one
    char16_t* o = out.data();
    for (size_t i = from; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c != u'\r' && c != u'\n') {
        *o++ = ShownCharacter(c);
      } else if (c == u'\r' || i == 0 || text[i - 1] != u'\r') {
        *o++ = u'\r';
        *o++ = u'\n';
      }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
  }
  TextBox& box_;
};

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

class TreeViewBinding : public Binding, public TreeBinding {
 public:
  TreeViewBinding(TreeView& c, HWND parent, POINT origin) : Binding(c), TreeBinding(c) {
    Create(WC_TREEVIEWW,
           WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS,
           WS_EX_CLIENTEDGE, parent, origin);
  }
  bool Notify(NMHDR* header, LRESULT& result) override {
    result = 0;
    if (header->code == NM_CLICK) {
      // The click has just happened where the pointer is.
      TVHITTESTINFO hit{};
      GetCursorPos(&hit.pt);
      ScreenToClient(hwnd_, &hit.pt);
      SendMessageW(hwnd_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (!hit.hItem || !(hit.flags & TVHT_ONITEM)) return true;
      auto it = nodes_.find(hit.hItem);
      if (it == nodes_.end()) return true;
      Node* node = it->second;
      User("NodeClick", [this, node] { tree_.UserNodeClick(*node); });
      return true;
    }
    if (header->code == NM_DBLCLK) {
      User("DblClick", [this] { tree_.UserDblClick(); });
      return true;
    }
    return false;
  }
  void Sync(Property p, int) override { SyncTree(p); }
  // A click changes at most the selection.
  void AfterUser() override { ShowSelection(); }
  void SyncAll() override { SyncWholeTree(); }

 private:
  void RemoveNodes() override {
    SendMessageW(hwnd_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.clear();
    nodes_.clear();
  }
  void AddNode(Node& node) override {
    TVINSERTSTRUCTW insert{};
    insert.hParent = node.Parent() ? items_.at(node.Parent()) : TVI_ROOT;
    size_t position = node.Position();
    const std::vector<Node*>& siblings = node.Parent() ? node.Parent()->Children() : tree_.Roots();
    insert.hInsertAfter = position == 0 ? TVI_FIRST : items_.at(siblings[position - 1]);
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(W(node.GetText()));
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    items_[&node] = item;
    nodes_[item] = &node;
  }
  void ShowSelection() override {
    if (!tree_.HasSelection()) return;
    auto it = items_.find(&tree_.SelectedItem());
    if (it != items_.end())
      SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(it->second));
  }
  std::unordered_map<const Node*, HTREEITEM> items_;
  std::unordered_map<HTREEITEM, Node*> nodes_;
};

// Makes the binding of each kind of control.
class BindingMaker : public ControlVisitor {
 public:
  BindingMaker(HWND parent, POINT origin) : parent_(parent), origin_(origin) {}
  void Visit(Label& c) override { made = std::make_unique<LabelBinding>(c, parent_, origin_); }
  void Visit(TextBox& c) override { made = std::make_unique<TextBoxBinding>(c, parent_, origin_); }
  void Visit(ComboBox& c) override {
    made = std::make_unique<ComboBoxBinding>(c, parent_, origin_);
  }
  void Visit(CheckBox& c) override {
    made = std::make_unique<ToggleBinding<CheckBox>>(c, parent_, origin_, BS_CHECKBOX);
  }
  void Visit(OptionButton& c) override {
    made = std::make_unique<ToggleBinding<OptionButton>>(c, parent_, origin_, BS_RADIOBUTTON);
  }
  void Visit(PictureButton& c) override {
    made = std::make_unique<PictureButtonBinding>(c, parent_, origin_);
  }
  void Visit(CommandButton& c) override {
    made = std::make_unique<CommandButtonBinding>(c, parent_, origin_);
  }
  void Visit(Frame& c) override { made = std::make_unique<FrameBinding>(c, parent_, origin_); }
  void Visit(TabContainer& c) override {
    made = std::make_unique<TabContainerBinding>(c, parent_, origin_);
  }
  void Visit(ProgressBar& c) override {
    made = std::make_unique<ProgressBarBinding>(c, parent_, origin_);
  }
  void Visit(TreeView& c) override {
    made = std::make_unique<TreeViewBinding>(c, parent_, origin_);
  }
  std::unique_ptr<Binding> made;

 private:
  HWND parent_;
  POINT origin_;
};

}  // namespace

std::unique_ptr<Binding> Bind(Control& control, HWND parent, POINT origin) {
  BindingMaker maker(parent, origin);
  control.Accept(maker);
  maker.made->Refresh();
  return std::move(maker.made);
}
