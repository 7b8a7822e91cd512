#include <algorithm>
#include <utility>
#include <vector>

#include "ui/controls/TabContainer.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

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

}  // namespace

std::unique_ptr<Binding> MakeTabContainerBinding(TabContainer& c, HWND parent, POINT origin) {
  return std::make_unique<TabContainerBinding>(c, parent, origin);
}
