// The programs carry the project's icon as their first icon resource, in the sizes Windows
// shows: 16 pixels (title bar, lists), 32 (Alt+Tab, Explorer) and 48 (large icons).
#include <gtest/gtest.h>

#include <string>

#include "ui/win32/Win32Ui.h"

namespace {

// A program built beside this test.
std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

struct Drawn {
  int width = 0;
  COLORREF centre = 0;  // the middle of the lens
  COLORREF corner = 0;  // outside the page and the lens
};

Drawn DrawIcon(HICON icon, int size) {
  Drawn d;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return d;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  d.width = bitmap.bmWidth;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, size, size};
  HBRUSH white = CreateSolidBrush(0xffffff);
  FillRect(dc, &all, white);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  // The lens is centred at (28, 28) of 48, the corner at (46, 2) is left clear.
  d.centre = GetPixel(dc, size * 28 / 48, size * 28 / 48);
  d.corner = GetPixel(dc, size * 46 / 48, size * 2 / 48);
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return d;
}

}  // namespace

TEST(Win32Icon, BothProgramsCarryTheProjectsIconInEachSize) {
  for (const wchar_t* program : {L"tolva.exe", L"tolvarun.exe"}) {
    HMODULE module = LoadLibraryExW(Beside(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << "no " << std::string(program, program + wcslen(program));
    for (int size : {16, 32, 48}) {
      auto icon = static_cast<HICON>(
          LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
      ASSERT_NE(icon, nullptr) << size;
      Drawn d = DrawIcon(icon, size);
      EXPECT_EQ(d.width, size);
      // Light blue glass (#aad7ff over white), and the white shown through a clear corner.
      EXPECT_NEAR(GetRValue(d.centre), 0xb3, 0x18) << size;
      EXPECT_NEAR(GetGValue(d.centre), 0xdb, 0x18) << size;
      EXPECT_EQ(GetBValue(d.centre), 0xff) << size;
      EXPECT_EQ(d.corner, 0xffffffu) << size;
      DestroyIcon(icon);
    }
    FreeLibrary(module);
  }
}
