// A results file is judged as the file the system really makes of its name, and a type that the
// user's own software runs is neither written as results nor opened after the search.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "common/TextSink.h"
#include "engine/SearchRun.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "platform/OpenedFile.h"
#include "platform/Shell.h"
#include "platform/win32/Names.h"
#include "runtime/Files.h"
#include "shell/basResultsFile.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/win32/Win32Support.h"

namespace {

namespace fs = std::filesystem;

class RecordingShell : public platform::Shell {
 public:
  platform::ScopedShell installed{this};
  Long Execute(platform::WindowHandle, const Text&, const Text& file, const Text&, const Text&,
               Long) override {
    opened.push_back(ToUtf8(file));
    return 42;
  }
  platform::WindowHandle DesktopWindow() override { return 77; }
  Long StartProgram(const Text&, const std::vector<Text>&, Long) override { return 0; }
  std::vector<std::string> opened;
};

// Every name in the directory and below it, "/" between the parts.
std::set<std::string> Contents(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).generic_string());
  return names;
}

// The settings of a search of one file for "touch", its lines to the results file named, which is
// opened after the search.
clsBehavior SearchInto(const Text& file, const Text& resultsFile) {
  clsBehavior b;
  b.FileAdd(file);
  b.Target(u"touch");
  b.DisplayLineOfText(True);
  b.OutputToFile(True);
  b.OutputFile(resultsFile);
  b.OpenResultsFile(True);
  return b;
}

// A search as the window makes it: the run, then its results file opened as the run judged it.
Integer SearchAndOpen(clsBehavior& b, StringSink& box) {
  SearchRun run(b, &box);
  const Integer found = Tolva(run);
  ShowResultsFile(b, run.Results());
  return found;
}

const char* const kPathExt = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

}  // namespace

// However a name of a batch file is spelled, the run sees the batch file it would make: it
// refuses it before anything is written, and Open After Searching does not hand it to the shell.
// Ordinary names, spelled as freely, still take results and are opened.
TEST(ResultsFileNames, ABatchFileIsRefusedHoweverItsNameIsSpelled) {
  TempDir dir;
  ScopedEnv pathext("PATHEXT", kPathExt);
  fs::create_directories(dir.path() / "Start Menu" / "Programs" / "Startup");
  fs::create_directories(dir.path() / "sub");
  const Text a = dir.Write("a.txt", "touch x\r\n");
  const Text base = dir.Name("");  // ends in a separator
  const std::set<std::string> before = Contents(dir.path());
  const char16_t* const hostile[] = {
      u"evil.bat\\.",     u"evil.bat/.",
      u"evil.bat\\.\\.",  u"evil.cmd\\.",
      u"EVIL.BAT. . ",    u"sub\\..\\evil.bat",
      u"evil.bat\\x\\..", u"Start Menu\\Programs\\Startup\\x.bat\\.",
      u"evil.txt:x.bat",  u"evil.txt:x",
      u"evil.txt::$DATA", u"sub:x.bat:$DATA",
      u"con.bat",         u"NUL.cmd",
  };
  for (const char16_t* leaf : hostile) {
    const Text name = base + leaf;
    for (const bool append : {false, true}) {
      RecordingDesktop desktop;
      RecordingShell shell;
      StringSink box;
      clsBehavior b = SearchInto(a, name);
      b.OutputToForm(True);
      b.AppendToOutputFile(append ? True : False);
      EXPECT_EQ(SearchAndOpen(b, box), 0) << ToUtf8(leaf);
      EXPECT_EQ(desktop.Texts(),
                std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                         ToUtf8(name)})
          << ToUtf8(leaf);
      EXPECT_TRUE(shell.opened.empty()) << ToUtf8(leaf);
      EXPECT_EQ(Contents(dir.path()), before) << ToUtf8(leaf);
      EXPECT_FALSE(FileIsOpen(2)) << ToUtf8(leaf);
      // A search without results to a file opens the file named all the same, judged by its
      // name alone.
      desktop.messages.clear();
      b.OutputToFile(False);
      EXPECT_EQ(SearchAndOpen(b, box), 1) << ToUtf8(leaf);
      EXPECT_EQ(desktop.Texts(),
                std::vector<std::string>{"ShowResultsFile(): Error 70, "
                                         "Permission denied: " +
                                         ToUtf8(name) + " would run a program when opened"})
          << ToUtf8(leaf);
      EXPECT_TRUE(shell.opened.empty()) << ToUtf8(leaf);
    }
  }
  struct Ordinary {
    const char16_t* leaf;
    const char* made;  // the file the system makes of it
  };
  for (const Ordinary& c : {
           Ordinary{u"results.txt", "results.txt"},
           Ordinary{u"results.txt. ", "results.txt"},
           Ordinary{u"sub\\..\\out.txt", "out.txt"},
           Ordinary{u"sub/./out.log", "sub/out.log"},
           Ordinary{u"x.bat\\..\\y.txt", "y.txt"},
           Ordinary{u"run.bat.txt", "run.bat.txt"},
           Ordinary{u"Notes", "Notes"},
           Ordinary{u"Start Menu\\Programs\\Startup\\todo.txt",
                    "Start Menu/Programs/Startup/todo.txt"},
       }) {
    const Text name = base + c.leaf;
    RecordingDesktop desktop;
    RecordingShell shell;
    StringSink box;
    clsBehavior b = SearchInto(a, name);
    EXPECT_EQ(SearchAndOpen(b, box), 1) << ToUtf8(c.leaf);
    EXPECT_TRUE(desktop.Texts().empty()) << ToUtf8(c.leaf);
    EXPECT_EQ(shell.opened, std::vector<std::string>{ToUtf8(name)}) << ToUtf8(c.leaf);
    EXPECT_EQ(dir.Read(c.made), "touch x\r\n") << ToUtf8(c.leaf);
    fs::remove(dir.path() / c.made);
    EXPECT_EQ(Contents(dir.path()), before) << ToUtf8(c.leaf);
  }
}

namespace {

// A type registered below HKEY_CLASSES_ROOT, with a program of its own whose open command is
// given, for one test.
class RegisteredType {
 public:
  RegisteredType(const std::wstring& type, const std::wstring& command)
      : type_(type), program_(L"Tolva.Test" + type) {
    Set(type_, program_);
    Set(program_ + L"\\shell\\open\\command", command);
  }
  ~RegisteredType() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, type_.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, type_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, program_.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, program_.c_str());
  }
  RegisteredType(const RegisteredType&) = delete;
  RegisteredType& operator=(const RegisteredType&) = delete;

 private:
  static void Set(const std::wstring& key, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(
        RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(), bytes),
        ERROR_SUCCESS);
  }
  std::wstring type_, program_;
};

}  // namespace

// A type is judged by what the system's associations do with it too: one whose open command
// hands the file to a script host or an interpreter, or runs the file itself, is not written as
// results and not opened; one that a viewer or an editor opens is both.
// A device named as the results file (its name in any spelling) is refused by the rule that only
// disk files take results, and like every refusal by a rule it is not opened after the search.
// (CON opens only where the program has a console, which these tests have not.)
TEST(ResultsFileNames, ADeviceIsRefusedAndNotOpened) {
  TempDir dir;
  const Text a = dir.Write("a.txt", "touch x\r\n");
  for (const Text& name :
       {Text(u"COM1"), Text(u"aux.log"), Text(u"NUL"), dir.Name("nul.txt"), Text(u"\\\\.\\NUL")}) {
    for (const bool append : {false, true}) {
      RecordingDesktop desktop;
      RecordingShell shell;
      StringSink box;
      clsBehavior b = SearchInto(a, name);
      b.AppendToOutputFile(append ? True : False);
      EXPECT_EQ(SearchAndOpen(b, box), 0) << ToUtf8(name);
      EXPECT_EQ(desktop.Texts(),
                std::vector<std::string>{"Error 75 ( Path/File access error) attepting to open <" +
                                         ToUtf8(name)})
          << ToUtf8(name);
      EXPECT_TRUE(shell.opened.empty()) << ToUtf8(name);
      EXPECT_FALSE(FileIsOpen(2)) << ToUtf8(name);
    }
  }
}

TEST(ResultsFileNames, ATypeThatTheUsersSoftwareRunsIsNeitherWrittenNorOpened) {
  TempDir dir;
  ScopedEnv pathext("PATHEXT", kPathExt);
  struct Case {
    const wchar_t* type;
    const wchar_t* command;
    bool runs;
  };
  const Case cases[] = {
      {L".tolvapy", L"\"C:\\Program Files\\Python312\\python.exe\" \"%1\" %*", true},
      {L".tolvapyw", L"C:\\Python27\\pythonw2.7.exe \"%1\"", true},
      {L".tolvalaunch", L"\"C:\\Windows\\py.exe\" \"%L\" %*", true},
      {L".tolvavbs", L"%SystemRoot%\\System32\\WScript.exe \"%1\" %*", true},
      {L".tolvaps", L"\"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe\" -File %1",
       true},
      {L".tolvajar", L"C:\\Program Files\\Java\\bin\\javaw.exe -jar \"%1\" %*", true},
      {L".tolvacmd", L"cmd /c \"%1\"", true},
      {L".tolvahta", L"MSHTA.EXE \"%1\"", true},
      {L".tolvaself", L"\"%1\" %*", true},
      {L".tolvadoc", L"\"C:\\Program Files\\Viewer\\viewer.exe\" \"%1\"", false},
      {L".tolvanote", L"notepad.exe %1", false},
      {L".tolvaimg",
       L"rundll32.exe \"C:\\Program Files\\Photo Viewer\\PhotoViewer.dll\", ImageView %1", false},
      {L".tolvapython-notes", L"\"C:\\Tools\\pythonnotes.exe\" \"%1\"", false},
  };
  for (const Case& c : cases) {
    RegisteredType registered(c.type, c.command);
    const Text type = platform::win32::FromWide(c.type, wcslen(c.type));
    const Text name = dir.Name("x" + ToUtf8(type));
    EXPECT_EQ(platform::RunsWhenOpened(name), c.runs) << ToUtf8(type);
    EXPECT_EQ(platform::ReadAsCommands(name), c.runs) << ToUtf8(type);
    // In capitals, and spelled as the system makes it.
    std::string capitals = "X" + ToUtf8(type);
    for (char& ch : capitals)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(platform::RunsWhenOpened(dir.Name(capitals) + u"\\."), c.runs) << capitals;
  }
  // Without its registration, nothing runs a file of such a type.
  EXPECT_FALSE(platform::RunsWhenOpened(dir.Name("x.tolvapy")));
}

// An open file is known by the name the system gives its handle, however it was named, and a
// file named by another spelling is no link.
TEST(ResultsFileNames, AnOpenFileIsKnownByItsFinalName) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  dir.Write("Mixed.txt", "x");
  const Text base = dir.Name("");
  // The directory's long name (a temporary directory may be named by its short one).
  wchar_t longName[4096];
  const DWORD n = GetLongPathNameW(platform::win32::Wide(base).c_str(), longName, 4096);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, 4096u);
  const Text expected = platform::win32::FromWide(longName, n) + u"Mixed.txt";
  for (const Text& spelling : {base + u"Mixed.txt", base + u"sub\\..\\MIXED.TXT",
                               base + u"mixed.txt. ", u"\\\\?\\" + base + u"Mixed.txt"}) {
    platform::File file(spelling, OpenMode::Append);
    EXPECT_EQ(ToUtf8(platform::Describe(file).path), ToUtf8(expected)) << ToUtf8(spelling);
    EXPECT_FALSE(platform::win32::ReachedThroughHiddenLink(spelling)) << ToUtf8(spelling);
  }
  EXPECT_FALSE(platform::win32::ReachedThroughHiddenLink(base + u"none.txt"));
  EXPECT_EQ(ToUtf8(platform::win32::WithoutVerbatimPrefix(u"\\\\?\\UNC\\host\\share\\x.txt")),
            "\\\\host\\share\\x.txt");
}
