#pragma once
// One binding per control object: it makes the window of the control's kind, mirrors the
// object's state into it and forwards the user's actions to the object. The windows decide
// nothing.
#include <functional>
#include <memory>

#include "ui/controls/Control.h"
#include "ui/controls/ControlBinding.h"
#include "ui/win32/Win32Ui.h"

class Binding : public ControlBinding {
 public:
  explicit Binding(Control& control);
  ~Binding() override;
  void Changed(Property property, int index) override;

  HWND Window() const { return hwnd_; }
  // Where the controls that this one holds go (a frame, a tab's page), and where that area's
  // origin lies in the control's own pixels.
  virtual HWND ChildArea(int /*tab*/) { return hwnd_; }
  virtual POINT ChildOrigin(int /*tab*/) { return {0, 0}; }
  // Puts the whole state of the control into the window.
  void Refresh();

  // A notification of the window (WM_COMMAND's code, WM_NOTIFY's header); true when handled.
  virtual bool Command(WORD /*code*/) { return false; }
  // Enter while the control has the keyboard: true when the control takes it for itself, false
  // when it goes on to the form's default button.
  virtual bool EnterKey() { return false; }
  virtual bool Notify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
  // The brush for WM_CTLCOLOR...: the control's own colour, or its area's.
  HBRUSH Background(HDC dc);
  // Ctrl+Tab and Ctrl+Shift+Tab: a tab container selects the next or previous tab; false for
  // other kinds.
  virtual bool CycleTab(bool /*back*/) { return false; }
  // What the tool tip is attached to, besides the window itself (a combo box's edit field).
  virtual HWND ToolTipPart() const { return nullptr; }

  // Makes the window: a system class with its style, inside parent at origin's offset.
  void Create(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent, POINT origin);

 protected:
  // The window's height beyond the control's (a combo box's drop-down list).
  virtual int ExtraHeight() const { return 0; }
  // The pixels a caption has in the window, or -1 for a control that shows none; and whether an
  // ampersand in it marks an access key.
  virtual int CaptionRoom() const { return -1; }
  virtual bool CaptionAccessKeys() const { return true; }
  void SetText(const Text& text);
  // The font the window holds: the control's, or the one that fits its caption.
  HFONT HeldFont() const { return fitted_ ? fitted_ : font_; }

  HWND hwnd_ = nullptr;

 private:
  void Place();
  void ToolTip();
  void FitCaption();
  POINT origin_{0, 0};
  HFONT font_ = nullptr;
  HFONT fitted_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// Makes the binding and window for a control; the window goes into parent, whose origin lies at
// origin in the container's pixels.
std::unique_ptr<Binding> Bind(Control& control, HWND parent, POINT origin);
// The binding that made a window, or nullptr.
Binding* BindingOf(HWND hwnd);
