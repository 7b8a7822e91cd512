#include "ui/win32/FormWindow.h"

#include <algorithm>

#include "common/Text.h"
#include "runtime/Desktop.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Guard.h"
#include "ui/win32/Pictures.h"

using namespace win32ui;

namespace win32ui {
const wchar_t kFormClass[] = L"TolvaForm";
const wchar_t kPageClass[] = L"TolvaPage";
const wchar_t kPictureClass[] = L"TolvaPicture";
}  // namespace win32ui

namespace {
// Menu commands start well above IDOK (1) and IDCANCEL (2), so Proc can tell a menu choice from
// the dialog keyboard's Enter and Esc by number alone.
constexpr UINT kFirstCommand = 1000;
bool gBusy = false;
const wchar_t kFormWindowProp[] = L"TolvaFormWindow";

// A tab page: passes its controls' notifications on and paints the system's face colour.
LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Controls notify their direct parent, which here is the page and not the form, so the page has
  // to route these messages itself before anything else sees them.
  if (RouteControlMessage(hwnd, message, wParam, lParam, result)) return result;
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, AreaBrush(hwnd));
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool win32ui::Busy() { return gBusy; }
void win32ui::SetBusyPointer(bool busy) { gBusy = busy; }

// Mirrors a menu item into its entry of the menu that holds it. A system menu has no hidden
// entries: an item that is not visible is taken out of its menu and put back at its place.
class MenuEntryBinding : public MenuBinding {
 public:
  // The items of one menu, in their order.
  using Siblings = std::vector<MenuEntryBinding*>;
  MenuEntryBinding(MenuItem& item, HWND owner, HMENU menu, Siblings& siblings, UINT flags,
                   UINT_PTR command)
      : MenuBinding(item),
        owner_(owner),
        menu_(menu),
        siblings_(siblings),
        flags_(flags),
        command_(command) {
    siblings.push_back(this);
    AppendMenuW(menu_, flags_, command_, W(item.Caption()));
    Bind();
    Changed(MenuProperty::Visible);
    Changed(MenuProperty::Enabled);
  }
  void Changed(MenuProperty property) override {
    if (!item_) return;
    if (property == MenuProperty::Visible && (item_->Visible() != 0) != shown_) {
      if (shown_)
        RemoveMenu(menu_, Position(), MF_BYPOSITION);
      else
        InsertMenuW(menu_, Position(), MF_BYPOSITION | flags_, command_, W(item_->Caption()));
      shown_ = !shown_;
    }
    if (!shown_) return;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.dwTypeData = const_cast<wchar_t*>(W(item_->Caption()));
    info.fState = (item_->Enabled() ? MFS_ENABLED : MFS_DISABLED) |
                  (item_->Checked() ? MFS_CHECKED : MFS_UNCHECKED);
    SetMenuItemInfoW(menu_, Position(), TRUE, &info);
    DrawMenuBar(owner_);
  }

 private:
  // The entry's place: after the entries of the items before it that have theirs.
  UINT Position() const {
    UINT position = 0;
    for (MenuEntryBinding* b : siblings_) {
      if (b == this) break;
      if (b->shown_) ++position;
    }
    return position;
  }
  HWND owner_;
  HMENU menu_;
  Siblings& siblings_;
  UINT flags_;
  UINT_PTR command_;
  bool shown_ = true;
};

// The FormWindow pointer arrives as the creation parameter and is kept as a window property until
// WM_NCDESTROY. While hwnd_ is null, during creation and again during destruction, messages get
// the system's default handling, so Proc never runs on a half-made or half-destroyed object.
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetPropW(hwnd, kFormWindowProp, create->lpCreateParams);
  }
  auto* window = static_cast<FormWindow*>(GetPropW(hwnd, kFormWindowProp));
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kFormWindowProp);
  if (!window || !window->hwnd_) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->Proc(message, wParam, lParam);
}

namespace win32ui {
void RegisterClasses() {
  // Both the desktop and each form window call this; the flag makes later calls do nothing.
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES |
                                                     ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto add = [instance](const wchar_t* name, WNDPROC proc, HICON icon) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.hInstance = instance;
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hIcon = icon;
    c.lpszClassName = name;
    RegisterClassExW(&c);
  };
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  add(kFormClass, FormProc, icon ? icon : LoadIconW(nullptr, IDI_APPLICATION));
  add(kPageClass, PageProc, nullptr);
  add(kPictureClass, PictureProc, nullptr);
}
}  // namespace win32ui

FormWindow::FormWindow(Form& form, HWND owner) : form_(&form) {
  RegisterClasses();
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (form.Left() >= 0 && form.Top() >= 0) x = Pixels(form.Left()), y = Pixels(form.Top());
  HWND created =
      CreateWindowExW(ExStyle(), kFormClass, W(form.Caption()), Style(), x, y, Pixels(form.Width()),
                      Pixels(form.Height()), form.ShowInTaskbar() ? nullptr : owner, nullptr,
                      GetModuleHandleW(nullptr), this);
  hwnd_ = created;
  SetAreaColor(hwnd_, form.BackColor());
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  SetPropW(hwnd_, L"TolvaToolTips", tips_);
  BuildMenus();
  // The keyboard goes through the controls in the order of their TabIndex, then of their
  // making.
  std::vector<Control*> order(form.Controls().begin(), form.Controls().end());
  std::stable_sort(order.begin(), order.end(),
                   [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
  for (Control* c : order) BindingFor(*c);
  Refresh(FormProperty::Size);
  // Files dropped from Explorer anywhere over the window, its controls included.
  if (form.AcceptsDrops()) DragAcceptFiles(hwnd_, TRUE);
}

FormWindow::~FormWindow() {
  // The bindings go first, while their windows still exist. hwnd_ is cleared before DestroyWindow
  // so that the messages sent during destruction pass FormProc by. The tool tip window is owned by
  // this one and the menu bar is attached to it, so the system destroys both along with it.
  bindings_.clear();
  menuBindings_.clear();
  if (hwnd_) {
    SetAreaColor(hwnd_, kDefaultColor);
    RemovePropW(hwnd_, L"TolvaToolTips");
    HWND h = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(h);
  }
}

DWORD FormWindow::Style() const {
  if (form_->BorderStyle() == FormBorder::FixedDialog)
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME;
  return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

DWORD FormWindow::ExStyle() const {
  DWORD ex = WS_EX_CONTROLPARENT;
  if (form_->BorderStyle() == FormBorder::FixedDialog) ex |= WS_EX_DLGMODALFRAME;
  return ex;
}

// Returns the control's binding, making it on first request. A container is bound first by
// recursion, whatever its TabIndex, since its child needs a parent window; when the constructor's
// loop reaches the container later, the lookup finds it already made. bindings_ owns the objects,
// and byControl_ holds plain pointers that stay valid when the vector grows.
Binding& FormWindow::BindingFor(Control& control) {
  auto it = byControl_.find(&control);
  if (it != byControl_.end()) return *it->second;
  HWND parent = hwnd_;
  POINT origin{0, 0};
  if (Control* container = control.Container()) {
    Binding& holder = BindingFor(*container);
    parent = holder.ChildArea(control.ContainerTab());
    origin = holder.ChildOrigin(control.ContainerTab());
  }
  std::unique_ptr<Binding> b = Bind(control, parent, origin);
  Binding* raw = b.get();
  bindings_.push_back(std::move(b));
  byControl_[&control] = raw;
  return *raw;
}

HWND FormWindow::WindowOf(const Control& control) const {
  auto it = byControl_.find(&control);
  return it == byControl_.end() ? nullptr : it->second->Window();
}

FormWindow* FormWindow::Of(HWND hwnd) {
  if (!hwnd) return nullptr;
  // The property sits on the top-level window, so any control's window, however deep, leads to its
  // form. Other top-level windows lack it and give nullptr.
  return static_cast<FormWindow*>(GetPropW(GetAncestor(hwnd, GA_ROOT), kFormWindowProp));
}

namespace {
// The windows that Tab goes through, in their order: the windows of the area that take the
// keyboard, in the order of their making, each followed by those it holds. A tab container is a
// stop itself (its strip) before the controls of its page; the system's dialog keyboard skips it.
void TabStops(HWND area, std::vector<HWND>& stops) {
  for (HWND w = GetWindow(area, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // A hidden or disabled window is skipped together with all it holds, so the controls of a tab
    // page that is not showing are no stops.
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) stops.push_back(w);
    if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) TabStops(w, stops);
  }
}
}  // namespace

bool FormWindow::FormKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
  bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (GetKeyState(VK_CONTROL) & 0x8000) {
    // The first binding that takes the key ends the search; if none does, the message goes on to
    // the usual handling.
    for (auto& b : bindings_)
      if (b->CycleTab(back)) return true;
    return false;
  }
  std::vector<HWND> stops;
  TabStops(hwnd_, stops);
  if (stops.empty()) return false;
  // The stop that has the keyboard, or holds the window that has it (a combo box's edit field).
  size_t at = stops.size();
  // Climbs from the focused window towards the form until a stop is found. If none is, at stays
  // equal to the number of stops, which means no current stop.
  for (HWND w = GetFocus(); w && w != hwnd_ && at == stops.size(); w = GetParent(w))
    at = static_cast<size_t>(std::find(stops.begin(), stops.end(), w) - stops.begin());
  size_t n = stops.size();
  // Adding n - 1 is a step back without going below zero. With three stops, going back from stop 0
  // gives (0 + 2) % 3 = 2, and going forward from 2 gives 0. Without a current stop, Tab starts at
  // the first and Shift+Tab at the last.
  size_t next = at == n ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
  HWND to = stops[next];
  SetFocus(to);
  // A text box reached by the keyboard has its text selected, as in a dialog.
  if (SendMessageW(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(to, EM_SETSEL, 0, -1);
  return true;
}

void FormWindow::BuildMenus() {
  if (form_->MenuItems().empty()) return;
  menuBar_ = CreateMenu();
  std::unordered_map<const MenuItem*, HMENU> menus;
  auto hasChildren = [&](const MenuItem* item) {
    return std::any_of(form_->MenuItems().begin(), form_->MenuItems().end(),
                       [&](const MenuItem* m) { return m->Parent() == item; });
  };
  for (MenuItem* item : form_->MenuItems()) {
    HMENU holder = item->Parent() ? menus.at(item->Parent()) : menuBar_;
    UINT flags = MF_STRING;
    UINT_PTR command;
    if (hasChildren(item)) {
      HMENU popup = CreatePopupMenu();
      menus[item] = popup;
      flags |= MF_POPUP;
      command = reinterpret_cast<UINT_PTR>(popup);
    } else {
      command = kFirstCommand + commands_.size();
      commands_.push_back(item);
    }
    auto& siblings = menuSiblings_[holder];
    if (!siblings) siblings = std::make_unique<MenuEntryBinding::Siblings>();
    menuBindings_.push_back(
        std::make_unique<MenuEntryBinding>(*item, hwnd_, holder, *siblings, flags, command));
  }
  SetMenu(hwnd_, menuBar_);
}

void FormWindow::MenuClick(UINT id) {
  // The lower bound is tested first, since the subtraction is unsigned and would wrap for smaller
  // ids.
  if (id < kFirstCommand || id - kFirstCommand >= commands_.size()) return;
  MenuItem* item = commands_[id - kFirstCommand];
  Guarded(FromUtf8(item->Name() + "_Click()"), [item] { item->UserClick(); });
}

void FormWindow::ButtonClick(CommandButton* button) {
  // Null when the form has no default or cancel button; Enter or Esc then does nothing.
  if (!button) return;
  Guarded(FromUtf8(button->Name() + "_Click()"), [button] { button->UserClick(); });
}

void FormWindow::Refresh(FormProperty property) {
  // After FormGone the window can outlive its form for a while; changes are then ignored.
  if (!form_ || !hwnd_) return;
  switch (property) {
    case FormProperty::Caption:
      SetWindowTextW(hwnd_, W(form_->Caption()));
      break;
    case FormProperty::Place:
      if (form_->Left() >= 0 && form_->Top() >= 0)
        SetWindowPos(hwnd_, nullptr, Pixels(form_->Left()), Pixels(form_->Top()), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case FormProperty::BackColor:
      SetAreaColor(hwnd_, form_->BackColor());
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case FormProperty::Border:
      SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(Style()));
      SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyle()));
      // A different border needs a different outer size for the same client area, so the size is
      // worked out again.
      [[fallthrough]];
    case FormProperty::Size: {
      // The client area holds every control; the form's outer size is the least.
      RECT need{0, 0, 0, 0};
      for (Control* c : form_->Controls()) {
        // Controls in a container are not measured; only those placed directly on the form count.
        if (c->Container()) continue;
        need.right = std::max<LONG>(need.right, Pixels(c->Left() + c->Width()));
        need.bottom = std::max<LONG>(need.bottom, Pixels(c->Top() + c->Height()));
      }
      // The frame grows the rectangle outwards, so left and top turn negative and the outer width
      // is right minus left. With 8 pixel borders a client width of 400 becomes -8 to 408, which
      // is 416.
      AdjustWindowRectEx(&need, Style(), menuBar_ != nullptr, ExStyle());
      int width = std::max<int>(Pixels(form_->Width()), need.right - need.left);
      int height = std::max<int>(Pixels(form_->Height()), need.bottom - need.top);
      // SWP_FRAMECHANGED makes the system recompute the frame, which a changed style needs to take
      // effect.
      SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      break;
    }
  }
}

void FormWindow::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  // A control that already has the focus in this window keeps it.
  if (!GetFocus() || GetAncestor(GetFocus(), GA_ROOT) != hwnd_) {
    std::vector<HWND> stops;
    TabStops(hwnd_, stops);
    if (!stops.empty()) SetFocus(stops.front());
  }
}

void FormWindow::Withdraw() { ShowWindow(hwnd_, SW_HIDE); }

void FormWindow::Drop(HDROP drop) {
  std::vector<Text> names;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
    names.push_back(FromW(name.c_str(), name.size()));
  }
  DragFinish(drop);
  if (!form_ || names.empty()) return;
  Form* form = form_;
  Guarded(FromUtf8(form->Name() + "_OLEDragDrop()"), [form, &names] { form->UserDrop(names); });
}

LRESULT FormWindow::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0 || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HIWORD(wParam) == 0 && LOWORD(wParam) >= kFirstCommand) {
          MenuClick(LOWORD(wParam));
          return 0;
        }
        // Enter and Esc, as the dialog keyboard tells them. A box that takes Enter gets it first.
        if (form_ && LOWORD(wParam) == IDOK) {
          Binding* focused = BindingOf(GetFocus());
          if (!focused || !focused->EnterKey()) ButtonClick(form_->DefaultButton());
        }
        if (form_ && LOWORD(wParam) == IDCANCEL) ButtonClick(form_->CancelButton());
        return 0;
      }
      break;
    case DM_GETDEFID:
      if (form_ && form_->DefaultButton())
        if (HWND button = WindowOf(*form_->DefaultButton()))
          return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
      return 0;
    case WM_CLOSE:
      if (form_ && !ProgramHasEnded()) {
        Form* form = form_;
        Guarded(FromUtf8(form->Name() + "_Unload()"), [form] { form->UserClose(); });
      }
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, AreaBrush(hwnd_));
      return 1;
    }
    case WM_SETCURSOR:
      if (Busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The control that had the keyboard gets it back when the window is active again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && GetAncestor(focus, GA_ROOT) == hwnd_) lastFocus_ = focus;
      } else {
        // The first time: the control the program gave the keyboard, or else the first stop.
        if (!lastFocus_ || !IsWindow(lastFocus_)) {
          HWND focus = GetFocus();
          std::vector<HWND> stops;
          TabStops(hwnd_, stops);
          if (focus && focus != hwnd_ && GetAncestor(focus, GA_ROOT) == hwnd_)
            lastFocus_ = focus;
          else
            lastFocus_ = stops.empty() ? nullptr : stops.front();
        }
        if (lastFocus_) {
          SetFocus(lastFocus_);
          return 0;
        }
      }
      break;
    case kFlushMessage:
      FlushAppendedText();
      return 0;
    case WM_DROPFILES:
      Drop(reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      break;
  }
  if (RouteControlMessage(hwnd_, message, wParam, lParam, result)) return result;
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}
