// The programs carry the project's icon as their first icon resource, in the sizes Windows
// shows: 16 pixels (title bar, lists), 32 (Alt+Tab, Explorer), 48 (large icons) and 256
// (Explorer's extra large icons), a version resource with the project's version and a manifest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
    for (int size : {16, 32, 48, 256}) {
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

// Explorer's large views take the 256 pixel image as it is stored: a PNG file of that size, not
// a smaller bitmap scaled up.
TEST(Win32Icon, TheLargeImageIsAPngOf256Pixels) {
  for (const wchar_t* program : {L"tolva.exe", L"tolvarun.exe"}) {
    std::string name(program, program + wcslen(program));
    HMODULE module = LoadLibraryExW(Beside(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << name;
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr) << name;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, 256, 256, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_NE(image, nullptr) << name;
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(module, image)));
    ASSERT_GT(SizeofResource(module, image), 24u) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), "\x89PNG\r\n\x1a\n") << name;
    // The PNG header's width and height, big-endian.
    auto number = [bytes](int at) {
      return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    EXPECT_EQ(number(16), 256) << name;
    EXPECT_EQ(number(20), 256) << name;
    FreeLibrary(module);
  }
}

// The texts Explorer's Details tab shows, and the numbers the installer compares.
TEST(Win32Icon, BothProgramsCarryTheirVersion) {
  struct Case {
    const wchar_t* program;
    const wchar_t* description;
  };
  for (const Case& c :
       {Case{L"tolva.exe", L"Tolva"}, Case{L"tolvarun.exe", L"Tolva saved-search runner"}}) {
    std::wstring path = Beside(c.program);
    std::string name(c.program, c.program + wcslen(c.program));
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << name;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data())) << name;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The project's version 1.01 as the four numbers 1.1.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u) << name;
    EXPECT_EQ(fixed->dwFileVersionLS, 0u) << name;
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u) << name;
    EXPECT_EQ(fixed->dwProductVersionLS, 0u) << name;
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP)) << name;
    auto text = [&](const wchar_t* key) {
      std::wstring at = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
      wchar_t* value = nullptr;
      UINT chars = 0;
      if (!VerQueryValueW(info.data(), at.c_str(), reinterpret_cast<void**>(&value), &chars))
        return std::wstring(L"(none)");
      return std::wstring(value);
    };
    EXPECT_EQ(text(L"FileVersion"), L"1.01") << name;
    EXPECT_EQ(text(L"ProductVersion"), L"1.01") << name;
    EXPECT_EQ(text(L"CompanyName"), L"Tolva Developers") << name;
    EXPECT_EQ(text(L"ProductName"), L"Tolva") << name;
    EXPECT_EQ(text(L"FileDescription"), c.description) << name;
    EXPECT_EQ(text(L"OriginalFilename"), c.program) << name;
  }
}

// The manifest names Windows 7, 8, 8.1 and 10 with 11 as supported, and names longer than
// MAX_PATH; the window's also asks for common controls 6 and DPI awareness.
TEST(Win32Icon, BothProgramsDeclareTheirWindowsVersionsAndLongNames) {
  const char* const supported[] = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
  for (const wchar_t* program : {L"tolva.exe", L"tolvarun.exe"}) {
    std::string name(program, program + wcslen(program));
    HMODULE module = LoadLibraryExW(Beside(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << name;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr) << name;
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found));
    for (const char* id : supported)
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
          << name << " " << id;
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << name;
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos)
        << name;
    bool window = name == "tolva.exe";
    EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos, window)
        << name;
    EXPECT_EQ(manifest.find(">true</dpiAware>") != std::string::npos, window) << name;
    FreeLibrary(module);
  }
}
