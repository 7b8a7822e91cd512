#include "ui/win32/Pictures.h"

#include <algorithm>
#include <memory>
// GDI+'s headers use min and max, which the program's headers leave undefined.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
// clang-format off
#include <gdiplus.h>
// clang-format on

namespace {
const wchar_t kBitmapProp[] = L"TolvaBitmap";
const wchar_t kPressedProp[] = L"TolvaPressed";

void StartGdiplus() {
  static ULONG_PTR token = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR t = 0;
    Gdiplus::GdiplusStartup(&t, &input, nullptr);
    return t;
  }();
  (void)token;
}

Gdiplus::Bitmap* BitmapOf(HWND hwnd) {
  return static_cast<Gdiplus::Bitmap*>(GetPropW(hwnd, kBitmapProp));
}

// The picture at the top left on the area's colour, at the screen's scale, and the focus rectangle
// while the keyboard is on it (unless the system hides focus cues until the keyboard is used).
void Draw(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, win32ui::AreaBrush(GetParent(hwnd)));
  if (Gdiplus::Bitmap* bitmap = BitmapOf(hwnd)) {
    // The pictures are drawn for 96 DPI; at another scale they grow with the slot they fill.
    Gdiplus::Graphics g(dc);
    int dpi = win32ui::ScreenDpi();
    auto width = static_cast<INT>(bitmap->GetWidth()),
         height = static_cast<INT>(bitmap->GetHeight());
    if (dpi == 96) {
      g.DrawImage(bitmap, 0, 0, width, height);
    } else {
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
      // The edges' pixels are repeated outwards, so that the scaled border does not fade.
      Gdiplus::ImageAttributes edges;
      edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
      g.DrawImage(bitmap, Gdiplus::Rect(0, 0, MulDiv(width, dpi, 96), MulDiv(height, dpi, 96)), 0,
                  0, width, height, Gdiplus::UnitPixel, &edges);
    }
  }
  if (GetFocus() == hwnd && !(SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
    // Inside the picture's own border, where it shows.
    InflateRect(&r, -3, -3);
    DrawFocusRect(dc, &r);
  }
}

void Click(HWND hwnd) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd));
}
}  // namespace

void SetPictureFile(HWND picture, const Text& path) {
  StartGdiplus();
  delete BitmapOf(picture);
  RemovePropW(picture, kBitmapProp);
  if (!path.empty()) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(win32ui::W(path));
    if (bitmap->GetLastStatus() == Gdiplus::Ok) SetPropW(picture, kBitmapProp, bitmap.release());
  }
  InvalidateRect(picture, nullptr, TRUE);
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Draw(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Draw(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_GETDLGCODE:
      // Enter presses the focused picture instead of the form's default button.
      if (lParam && reinterpret_cast<MSG*>(lParam)->message == WM_KEYDOWN &&
          reinterpret_cast<MSG*>(lParam)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE;
      return DLGC_BUTTON;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_RETURN) {
        if (!(lParam & (1 << 30))) Click(hwnd);  // not again while the key repeats
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // It takes the focus like the other controls, so the control that had it loses it
      // before the click is handled.
      SetFocus(hwnd);
      SetCapture(hwnd);
      SetPropW(hwnd, kPressedProp, reinterpret_cast<HANDLE>(1));
      return 0;
    case WM_LBUTTONUP: {
      bool pressed = RemovePropW(hwnd, kPressedProp) != nullptr;
      ReleaseCapture();
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (pressed && PtInRect(&r, p)) Click(hwnd);
      return 0;
    }
    case WM_NCDESTROY:
      delete BitmapOf(hwnd);
      RemovePropW(hwnd, kBitmapProp);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
