// Documents open through shell32's ShellExecuteA (ShellExecuteW for a name the code page lacks);
// programs start through CreateProcessW with a command line quoted so that the program's runtime
// splits it back into the same arguments.
#include "platform/Shell.h"

#include "common/RuntimeError.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/Names.h"
#include "platform/win32/Win32.h"
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <utility>
#include <vector>

namespace platform {
namespace {

// An empty text stands for "not given", as the system's callers write NULL.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
const wchar_t* OrNull(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }

class Win32Shell final : public Shell {
 public:
  Long Execute(WindowHandle owner, const Text& verb, const Text& file, const Text& parameters,
               const Text& directory, Long showCommand) override {
    // The system ends a name at its first NUL: the rest would name another file than the one
    // that was judged.
    if (file.find(u'\0') != Text::npos) return SE_ERR_FNF;
    HINSTANCE r;
    if (CodePageHolds(verb) && CodePageHolds(file) && CodePageHolds(parameters) &&
        CodePageHolds(directory)) {
      std::string v = win32::Ansi(verb), f = win32::Ansi(file), p = win32::Ansi(parameters),
                  d = win32::Ansi(directory);
      r = ShellExecuteA(reinterpret_cast<HWND>(owner), OrNull(v), f.c_str(), OrNull(p), OrNull(d),
                        showCommand);
    } else {
      // The code page would put "?" for what it lacks, and name no file or another one.
      std::wstring v = win32::Wide(verb), f = win32::Wide(file), p = win32::Wide(parameters),
                   d = win32::Wide(directory);
      r = ShellExecuteW(reinterpret_cast<HWND>(owner), OrNull(v), f.c_str(), OrNull(p), OrNull(d),
                        showCommand);
    }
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

// The programs that run what a file holds (script hosts, interpreters, installers), by their
// name without ".exe" and without a version at its end (python3.12, regsvr32).
constexpr const char16_t* kRunningPrograms[] = {
    u"autohotkey", u"autoit", u"bash",    u"cmd",     u"command",    u"cscript", u"hh",
    u"java",       u"javaw",  u"javaws",  u"lua",     u"mshta",      u"msiexec", u"node",
    u"perl",       u"php",    u"php-cgi", u"php-win", u"powershell", u"pwsh",    u"py",
    u"pypy",       u"pyw",    u"python",  u"pythonw", u"regedit",    u"regsvr",  u"rscript",
    u"ruby",       u"rubyw",  u"sh",      u"tclsh",   u"wish",       u"wlua",    u"wperl",
    u"wscript",    u"wsl",
};

std::vector<Text> PathExtensions() {
  std::vector<Text> types;
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(L"PATHEXT", buffer, 4096);
  if (n == 0 || n >= 4096) return types;
  const Text all = win32::LowerCase(win32::FromWide(buffer, n));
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

// The command the system's associations give for a verb of a type ("" for its default verb);
// empty when there is none.
Text AssociatedCommand(const Text& type, const wchar_t* verb) {
  const std::wstring assoc = win32::Wide(type);
  DWORD n = 0;
  if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, assoc.c_str(), verb, nullptr, &n) !=
          S_FALSE ||
      n == 0)
    return Text();
  std::vector<wchar_t> command(n + 1);
  n = static_cast<DWORD>(command.size());
  if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, assoc.c_str(), verb, command.data(), &n) !=
      S_OK)
    return Text();
  return win32::FromWide(command.data(), wcsnlen(command.data(), command.size()));
}

// The program a command line starts: quoted, or up to the first ".exe" that ends a word (a path
// with blanks in it, unquoted), or up to the first blank.
Text ProgramOf(const Text& command) {
  std::size_t from = command.find_first_not_of(u" \t");
  if (from == Text::npos) return Text();
  if (command[from] == u'"') {
    const std::size_t end = command.find(u'"', from + 1);
    return command.substr(from + 1, end == Text::npos ? Text::npos : end - from - 1);
  }
  const Text lower = win32::LowerCase(command);
  for (std::size_t at = lower.find(u".exe", from); at != Text::npos;
       at = lower.find(u".exe", at + 1))
    if (at + 4 == lower.size() || lower[at + 4] == u' ' || lower[at + 4] == u'\t')
      return command.substr(from, at + 4 - from);
  return command.substr(from, command.find_first_of(u" \t", from) - from);
}

// Whether a command line runs the file it is given: the file is the program ("%1" %*), or the
// program is one that runs what a file holds.
bool CommandRuns(const Text& command) {
  Text program = win32::LowerCase(ProgramOf(command));
  if (program.empty()) return false;
  if (program == u"%1" || program == u"%l") return true;
  program = program.substr(program.find_last_of(u"\\/") + 1);  // npos + 1 is 0
  if (program.size() > 4 && program.substr(program.size() - 4) == u".exe")
    program.resize(program.size() - 4);
  while (!program.empty() && ((program.back() >= u'0' && program.back() <= u'9') ||
                              program.back() == u'.' || program.back() == u'-'))
    program.pop_back();
  for (const char16_t* running : kRunningPrograms)
    if (program == running) return true;
  return false;
}

// Whether the system's associations run a file of this type when it is opened: the system calls
// the type dangerous, or the command of its open verb (or of its default verb) runs the file.
bool AssociationRuns(const Text& type) {
  if (AssocIsDangerous(win32::Wide(type).c_str())) return true;
  return CommandRuns(AssociatedCommand(type, L"open")) ||
         CommandRuns(AssociatedCommand(type, nullptr));
}

bool TypeRuns(const Text& type) {
  for (const char16_t* t : kRunningTypes)
    if (type == t) return true;
  for (const Text& t : PathExtensions())
    if (type == t) return true;
  return AssociationRuns(type);
}

// The type of a file's last part, from its last dot on, in lower case; empty when it has none.
Text TypeOf(const Text& leaf) {
  const std::size_t dot = leaf.rfind(u'.');
  return dot == Text::npos ? Text() : win32::LowerCase(leaf.substr(dot));
}

}  // namespace

bool RunsWhenOpened(const Text& file) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  // Judged as the file system takes the name: "evil.bat\." and "evil.bat. " are evil.bat. What a
  // stream would do when opened depends on more than its name; it is taken to run.
  const Text full = win32::FullName(file);
  if (win32::NamesStream(full)) return true;
  // A device's name (con.bat is \\.\con) keeps the type it is given too.
  const Text type = TypeOf(win32::LeafOf(full)), given = TypeOf(win32::LeafOf(file));
  if (!given.empty() && given != type && TypeRuns(given)) return true;
  if (!type.empty()) return TypeRuns(type);
  // A name without a type that stands for no file is completed by the shell.
  if (Exists(full)) return false;
  for (const char16_t* completion : kCompletions)
    if (Exists(full + completion)) return true;
  for (const Text& completion : PathExtensions())
    if (Exists(full + completion)) return true;
  return false;
}

bool ReadAsCommands(const Text& file) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  // A name without a type is written as it stands, whatever the shell would complete it to; a
  // stream is never written.
  const Text full = win32::FullName(file);
  if (win32::NamesStream(full)) return true;
  const bool typed = !TypeOf(win32::LeafOf(full)).empty() || !TypeOf(win32::LeafOf(file)).empty();
  return typed && RunsWhenOpened(file);
}

Shell& TheShell() {
  static Win32Shell system;
  return gShell ? *gShell : system;
}

Shell* SetShell(Shell* shell) { return std::exchange(gShell, shell); }

}  // namespace platform
