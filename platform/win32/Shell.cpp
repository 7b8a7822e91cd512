// Documents open through shell32's ShellExecuteA; programs start through CreateProcessW with a
// command line quoted so that the program's runtime splits it back into the same arguments.
#include "Shell.h"

#include "CommandLine.h"
#include "RuntimeError.h"
#include "Win32.h"
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

#include <utility>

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

Shell& TheShell() {
  static Win32Shell system;
  return gShell ? *gShell : system;
}

Shell* SetShell(Shell* shell) { return std::exchange(gShell, shell); }

}  // namespace platform
