// Documents open through shell32's ShellExecuteA; programs start through CreateProcessW with a
// command line quoted so that the program's runtime splits it back into the same arguments.
#include "platform/Shell.h"

#include "common/RuntimeError.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32.h"
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

// An empty text stands for "not given", as the system's callers write NULL.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

class Win32Shell final : public Shell {
 public:
  Long Execute(WindowHandle owner, const Text& verb, const Text& file, const Text& parameters,
               const Text& directory, Long showCommand) override {
    std::string v = win32::Ansi(verb), f = win32::Ansi(file), p = win32::Ansi(parameters),
                d = win32::Ansi(directory);
    HINSTANCE r = ShellExecuteA(reinterpret_cast<HWND>(owner), OrNull(v), f.c_str(), OrNull(p),
                                OrNull(d), showCommand);
    return static_cast<Long>(reinterpret_cast<INT_PTR>(r));
  }

  WindowHandle DesktopWindow() override {
    return reinterpret_cast<WindowHandle>(GetDesktopWindow());
  }

  Long StartProgram(const Text& path, const std::vector<Text>& arguments,
                    Long showCommand) override {
    // A bare name is looked for where the system looks for programs (with ".exe" added);
    // anything else is the program's own path.
    bool bare = path.find_first_of(u"\\/:") == Text::npos;
    std::wstring application = win32::Wide(path);
    std::wstring commandLine = win32::Wide(QuotedCommandLine(path, arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    if (path.empty() || path.find(u'\0') != Text::npos ||
        !CreateProcessW(bare ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &process))
      Raise(Err::FileNotFound);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<Long>(process.dwProcessId);
  }
};

Shell* gShell = nullptr;

}  // namespace

namespace {

// The types the shell runs, or hands to a program that runs what they hold, besides PATHEXT's.
constexpr const char16_t* kRunningTypes[] = {u".exe",         u".com",
                                             u".bat",         u".cmd",
                                             u".lnk",         u".url",
                                             u".pif",         u".scr",
                                             u".hta",         u".js",
                                             u".jse",         u".vbs",
                                             u".vbe",         u".vb",
                                             u".wsf",         u".wsh",
                                             u".ws",          u".wsc",
                                             u".ps1",         u".psm1",
                                             u".msi",         u".msp",
                                             u".mst",         u".msc",
                                             u".reg",         u".cpl",
                                             u".jar",         u".inf",
                                             u".ins",         u".isp",
                                             u".scf",         u".shb",
                                             u".shs",         u".chm",
                                             u".application", u".appref-ms",
                                             u".gadget",      u".settingcontent-ms"};

// What the shell completes a name without a type with, in its order.
constexpr const char16_t* kCompletions[] = {u".pif", u".com", u".exe", u".bat", u".lnk", u".cmd"};

Text Lower(Text text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::vector<Text> PathExtensions() {
  std::vector<Text> types;
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(L"PATHEXT", buffer, 4096);
  if (n == 0 || n >= 4096) return types;
  const Text all = Lower(win32::FromWide(buffer, n));
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find(u';', at);
    if (end == Text::npos) end = all.size();
    Text type = all.substr(at, end - at);
    while (!type.empty() && type.back() == u' ') type.pop_back();
    while (!type.empty() && type.front() == u' ') type.erase(0, 1);
    if (type.size() > 1 && type[0] == u'.') types.push_back(type);
    at = end + 1;
  }
  return types;
}

bool Exists(const Text& name) {
  return GetFileAttributesW(win32::Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool RunsWhenOpened(const Text& file) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  // The system drops a stream's name (":$DATA") and trailing dots and blanks from the last part.
  const std::size_t leafAt = file.find_last_of(u"\\/") + 1;
  Text leaf = file.substr(leafAt);  // npos + 1 is 0: no separator
  if (leafAt == 0 && leaf.size() > 1 && leaf[1] == u':') leaf.erase(0, 2);  // "C:name"
  leaf = leaf.substr(0, leaf.find(u':'));
  while (!leaf.empty() && (leaf.back() == u'.' || leaf.back() == u' ')) leaf.pop_back();
  const std::size_t dot = leaf.rfind(u'.');
  std::vector<Text> types = PathExtensions();
  for (const char16_t* type : kRunningTypes) types.push_back(type);
  if (dot != Text::npos) {
    const Text type = Lower(leaf.substr(dot));
    for (const Text& t : types)
      if (t == type) return true;
    return false;
  }
  // A name without a type that stands for no file is completed by the shell.
  if (Exists(file)) return false;
  for (const char16_t* type : kCompletions)
    if (Exists(file + type)) return true;
  for (const Text& type : PathExtensions())
    if (Exists(file + type)) return true;
  return false;
}

bool ReadAsCommands(const Text& file) {
  // A name without a type is written as it stands, whatever the shell would complete it to.
  const std::size_t leafAt = file.find_last_of(u"\\/") + 1;
  const Text leaf = file.substr(leafAt);
  return leaf.find(u'.') != Text::npos && RunsWhenOpened(file);
}

Shell& TheShell() {
  static Win32Shell system;
  return gShell ? *gShell : system;
}

Shell* SetShell(Shell* shell) { return std::exchange(gShell, shell); }

}  // namespace platform
