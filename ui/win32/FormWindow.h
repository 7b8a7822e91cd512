#pragma once
// The window of one form: its controls' windows, its menu bar, its tool tips, its caption and
// size, and the keyboard of a dialog (Tab, access keys, Enter and Esc).
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/controls/Form.h"
#include "ui/controls/MenuItem.h"
#include "ui/win32/Bindings.h"
#include "ui/win32/Win32Ui.h"
// After windows.h: what Explorer drops.
#include <shellapi.h>

class MenuEntryBinding;

class FormWindow {
 public:
  // owner: the window that keeps a form out of the taskbar, or nullptr.
  FormWindow(Form& form, HWND owner);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  Form* BoundForm() const { return form_; }
  void FormGone() { form_ = nullptr; }
  void Refresh(FormProperty property);
  void Show();
  // Hides the window without telling the form (the form unloaded itself, or the program ends).
  void Withdraw();
  // The window that shows a control (for tests and pictures).
  HWND WindowOf(const Control& control) const;
  // Keys the form handles before its controls: Tab and Shift+Tab go through the controls, the
  // tab strip included; Ctrl+Tab switches tabs. True when handled.
  bool FormKey(const MSG& msg);
  // The form window a message's window belongs to, or nullptr.
  static FormWindow* Of(HWND hwnd);

 private:
  friend LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);
  Binding& BindingFor(Control& control);
  void BuildMenus();
  void MenuClick(UINT id);
  void ButtonClick(CommandButton* button);
  void Drop(HDROP drop);
  DWORD Style() const;
  DWORD ExStyle() const;

  Form* form_;
  HWND hwnd_ = nullptr;
  HWND tips_ = nullptr;
  HMENU menuBar_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::unordered_map<const Control*, Binding*> byControl_;
  std::vector<std::unique_ptr<MenuView>> menuBindings_;
  // The bindings of each menu's items, in order, which place the entries of the visible ones.
  std::unordered_map<HMENU, std::unique_ptr<std::vector<MenuEntryBinding*>>> menuSiblings_;
  std::vector<MenuItem*> commands_;  // by menu command number less kFirstCommand
};

namespace win32ui {
// Whether the program shows the hourglass: the desktop sets it, and a form window shows it
// wherever the pointer goes over it.
bool Busy();
void SetBusyPointer(bool busy);
}  // namespace win32ui
