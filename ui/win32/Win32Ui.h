#pragma once
// What the Win32 backend's parts share: the system's headers, texts as wide strings, twips as
// pixels of the screen, and the routing of the notifications that controls send their parents.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// clang-format off
#include <commctrl.h>
#include <commdlg.h>
#include <cderr.h>
// The control objects have a colour function of this name.
#undef RGB
// clang-format on

#include <string>

#include "common/Types.h"
#include "ui/controls/Control.h"

namespace win32ui {

inline const wchar_t* W(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline Text FromW(const wchar_t* s, size_t n) {
  return Text(reinterpret_cast<const char16_t*>(s), n);
}
Text WindowText(HWND hwnd);

// The property of a control's window that holds its binding, as a ControlBinding*.
inline constexpr wchar_t kBindingProp[] = L"TolvaBinding";

// The screen's pixels per inch (96 unless the user set another scale).
int ScreenDpi();
// For a test: the windows made while it lives are laid out and drawn for another DPI.
class ScopedScreenDpi {
 public:
  explicit ScopedScreenDpi(int dpi);
  ~ScopedScreenDpi();
  ScopedScreenDpi(const ScopedScreenDpi&) = delete;
  ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

 private:
  int previous_;
};
// 1440 twips to an inch: 15 twips per pixel at 96 DPI.
int Pixels(Long twips);

// The font a control's font names: its face at its size, bold or regular. A face the system
// lacks comes as the system's stand-in, sized so that the forms' captions still fit.
HFONT MakeFont(const Font& font);
// The face the system draws a font with (the stand-in's, where it lacks the one asked for).
Text FaceOf(HFONT font);
// The width of a caption drawn in the font; with accessKeys, an ampersand that marks an access
// key is not drawn.
int CaptionWidth(HFONT font, const Text& caption, bool accessKeys);
// Where the caption of a check box or an option button starts, as the window draws itself: the
// first column with ink after its box and the gap behind it.
int CaptionStart(HWND toggle);
// The font of MS Sans Serif's design that fits a caption which MS Sans Serif cannot fit in its
// room: the TrueType Microsoft Sans Serif at the largest size, up to the font's own, at which
// the caption's width is at most room (at 1 pixel if none is).
HFONT FittingCaptionFont(const Font& font, const Text& caption, int room, bool accessKeys);

// The window classes of the backend: forms, the pages of a tab container, picture buttons.
extern const wchar_t kFormClass[];
extern const wchar_t kPageClass[];
extern const wchar_t kPictureClass[];
void RegisterClasses();

// A form window, a tab page or a frame passes what its controls tell it (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR...) here; true when a binding handled it.
bool RouteControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The brush a window's area is painted with: the form's colour or the system's face colour.
HBRUSH AreaBrush(HWND area);
void SetAreaColor(HWND area, Color color);

// Posted to a form window: show the text appended to results boxes since the last time.
constexpr UINT kFlushMessage = WM_APP + 1;

}  // namespace win32ui
