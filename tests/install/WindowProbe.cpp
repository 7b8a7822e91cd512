// Looks at another program's windows from outside, as the installer's round trip needs it under
// Wine: waits for a top-level window with a given title, prints the program it belongs to and
// the texts of its controls (combo box entries too), or closes it.
//
//   tolva_window_probe show dialog|window TITLE SECONDS
//   tolva_window_probe close dialog|window TITLE
//
// "dialog" means a message box (class #32770), "window" any other top-level window. Every line
// printed is "Class: text", with " [hidden]" after the text of a control that is not shown
// itself; the exit status is 1 when no such window came.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  int n = GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// Another process's control answers WM_GETTEXT, not GetWindowText; a hung program must not hang
// the probe.
LRESULT Ask(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, 5000, &result)) return -1;
  return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND window) {
  LRESULT n = Ask(window, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(n) + 1);
  n = Ask(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::wstring(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

void PrintEntries(HWND combo, UINT count, UINT length, UINT get, const std::wstring& cls) {
  LRESULT entries = Ask(combo, count, 0, 0);
  for (LRESULT i = 0; i < entries; ++i) {
    LRESULT n = Ask(combo, length, static_cast<WPARAM>(i), 0);
    std::vector<wchar_t> buffer(static_cast<size_t>(n > 0 ? n : 0) + 1);
    n = Ask(combo, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
    std::printf("%s entry: %s\n", Utf8(cls).c_str(),
                Utf8(std::wstring(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0)).c_str());
  }
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  std::wstring cls = ClassOf(control);
  // A control that is not shown itself (whatever its parent) says so after its text.
  const bool hidden = !(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
  std::printf("%s: %s%s\n", Utf8(cls).c_str(), Utf8(TextOf(control)).c_str(),
              hidden ? " [hidden]" : "");
  if (_wcsicmp(cls.c_str(), L"ComboBox") == 0)
    PrintEntries(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, cls);
  else if (_wcsicmp(cls.c_str(), L"ListBox") == 0)
    PrintEntries(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, cls);
  return TRUE;
}

struct Search {
  bool dialog;
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  Search& search = *reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  bool isDialog = ClassOf(window) == L"#32770";
  if (isDialog == search.dialog && TextOf(window) == search.title) search.found.push_back(window);
  return TRUE;
}

std::vector<HWND> Find(bool dialog, const std::wstring& title) {
  Search search{dialog, title, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ProgramOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  std::wstring result;
  if (QueryFullProcessImageNameW(process, 0, path, &size)) result.assign(path, size);
  CloseHandle(process);
  return result;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tolva_window_probe show dialog|window TITLE SECONDS\n"
               "       tolva_window_probe close dialog|window TITLE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string command = argv[1], kind = argv[2];
  if (kind != "dialog" && kind != "window") return Usage();
  bool dialog = kind == "dialog";
  std::wstring title = Wide(argv[3]);
  if (command == "close") {
    std::vector<HWND> windows = Find(dialog, title);
    for (HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
    return windows.empty() ? 1 : 0;
  }
  if (command != "show" || argc < 5) return Usage();
  DWORD deadline = GetTickCount() + static_cast<DWORD>(std::atoi(argv[4])) * 1000;
  std::vector<HWND> windows;
  while ((windows = Find(dialog, title)).empty() &&
         static_cast<LONG>(GetTickCount() - deadline) < 0)
    Sleep(100);
  if (windows.empty()) return 1;
  // A window that has just appeared may still be filling its controls.
  Sleep(500);
  std::printf("Program: %s\n", Utf8(ProgramOf(windows[0])).c_str());
  EnumChildWindows(windows[0], PrintControl, 0);
  std::fflush(stdout);
  return 0;
}
