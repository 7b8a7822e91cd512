#include "common/Text.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/TextBox.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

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

}  // namespace

std::unique_ptr<Binding> MakeTextBoxBinding(TextBox& c, HWND parent, POINT origin) {
  return std::make_unique<TextBoxBinding>(c, parent, origin);
}
