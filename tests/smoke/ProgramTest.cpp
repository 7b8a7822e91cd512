// The built tolva started as a user starts it. Under Qt's offscreen platform it must come up and
// stay in its event loop; under a virtual X server (when Xvfb and xwininfo are installed) its
// windows are seen from outside: the main window with its icon, and the message box of a failed
// load.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

// A program started with an argument vector and its own environment; stopped at the end.
class Process {
 public:
  Process(std::vector<std::string> argv, const std::vector<std::string>& env) {
    // The given variables replace the inherited ones of the same name.
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
      std::string inherited = *e;
      std::string name = inherited.substr(0, inherited.find('=') + 1);
      bool replaced = false;
      for (const std::string& given : env) replaced = replaced || given.rfind(name, 0) == 0;
      if (!replaced) environment.push_back(inherited);
    }
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Process() { Stop(); }
  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  void Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool Installed(const char* program) {
  return Output(std::string("command -v ") + program + " 2>/dev/null").size() > 0;
}

// The windows of the X display, one "name": geometry line each.
std::string Windows(int display) {
  return Output("DISPLAY=:" + std::to_string(display) + " xwininfo -root -tree 2>/dev/null");
}

// The width of the first window whose line holds the text, once there is one (at most ten
// seconds); 0 when none came.
int WaitForWindow(int display, const std::string& text) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(100ms)) {
    std::string windows = Windows(display);
    size_t at = windows.find(text);
    if (at == std::string::npos) continue;
    // The line goes on with the geometry: "  561x465+0+0  +0+0".
    int width = 0, height = 0;
    if (std::sscanf(windows.c_str() + at + text.size(), " %dx%d", &width, &height) == 2)
      return width;
  }
  return 0;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Keeps the program away from the user's registry stand-in and settings.
  std::vector<std::string> Environment(const std::string& platform) const {
    return {"QT_QPA_PLATFORM=" + platform, "TOLVA_REGISTRY_DIR=" + home.Str("registry"),
            "HOME=" + home.path().string(), "TMPDIR=" + home.path().string(), "LC_ALL=C"};
  }
  TempDir home;
};

// A virtual X server on a free display, told by the server itself once it accepts clients.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    server_ =
        std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0",
                                                           screen, "-nolisten", "tcp", "-noreset"},
                                  std::vector<std::string>{});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = std::atoi(number.c_str());
  }
  int Number() const { return display_; }

 private:
  std::unique_ptr<Process> server_;
  int display_ = -1;
};

}  // namespace

TEST_F(ProgramTest, ComesUpAndStaysInItsEventLoopOffscreen) {
  Process tolva({TOLVA_EXECUTABLE}, Environment("offscreen"));
  ASSERT_TRUE(tolva.Started());
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(tolva.Running()) << "the program ended or crashed at its start";
}

// Names that are no valid UTF-8 text (an encoded surrogate, a code point above U+10FFFF) come
// from the shell's association as any other: the load reports its error and the program goes on.
TEST_F(ProgramTest, AnOptionsFileNameOfAnyBytesLeavesTheProgramRunning) {
  for (const std::string& leaf :
       {std::string("x\xED\xA0\x80.tlv"), std::string("x\xF4\x90\x80\x80.tlv")}) {
    Process tolva({TOLVA_EXECUTABLE, "-f", home.Str(leaf)}, Environment("offscreen"));
    ASSERT_TRUE(tolva.Started());
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(tolva.Running()) << "the program ended or crashed on the name";
  }
}

TEST_F(ProgramTest, ItsWindowsAreSeenOnAnXDisplay) {
  if (!Installed("Xvfb") || !Installed("xwininfo") || !Installed("xprop"))
    GTEST_SKIP() << "needs Xvfb, xwininfo and xprop";
  VirtualDisplay x;
  ASSERT_GE(x.Number(), 0);
  std::vector<std::string> env = Environment("xcb");
  env.push_back("DISPLAY=:" + std::to_string(x.Number()));
  {
    Process tolva({TOLVA_EXECUTABLE, "-d"}, env);
    // The main window is 8445 twips wide, 563 pixels; a message box would be much narrower.
    EXPECT_GE(WaitForWindow(x.Number(), "\"Tolva\": (\"tolva\" \"Tolva\")"), 500)
        << Windows(x.Number());
    EXPECT_TRUE(tolva.Running());
    EXPECT_EQ(Windows(x.Number()).find("\"oops\""), std::string::npos);
    // It carries the program's icon, in each size it is drawn in.
    std::string display = "DISPLAY=:" + std::to_string(x.Number()) + " ";
    std::string id = Output(display + "xwininfo -root -tree | sed -n 's/^ *\\(0x[0-9a-f]*\\) " +
                            "\"Tolva\": (\"tolva\".*/\\1/p' | head -n1 | tr -d '\\n'");
    ASSERT_FALSE(id.empty()) << Windows(x.Number());
    EXPECT_EQ(
        Output(display + "xprop -id " + id + " _NET_WM_ICON | grep -a -o 'Icon ([0-9]* x [0-9]*)'"),
        "Icon (16 x 16)\nIcon (32 x 32)\nIcon (48 x 48)\nIcon (128 x 128)\n");
  }
  // A failed load shows its report before the window comes up.
  Process tolva({TOLVA_EXECUTABLE, "-f", home.Str("missing.tlv")}, env);
  EXPECT_GT(WaitForWindow(x.Number(), "\"oops\": (\"tolva\" \"Tolva\")"), 0) << Windows(x.Number());
  EXPECT_TRUE(tolva.Running());
}

namespace {

// What a program writes to its standard output, run with an argument vector to its end.
std::string Capture(std::vector<std::string> argv, const std::vector<std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::string out;
  {
    // The child's standard output is the pipe; the test reads it once the child is done.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.push_back(*e);  // the given ones come first
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err == 0) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
      int status;
      waitpid(pid, &status, 0);
    }
    close(fds[0]);
  }
  return out;
}

// The file's content once it has some (at most the given time); empty when it never came.
std::string WaitForFile(const std::filesystem::path& file, std::chrono::seconds patience) {
  for (auto end = std::chrono::steady_clock::now() + patience;
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
    std::string content = TempDir::ReadFile(file);
    if (!content.empty()) return content;
  }
  return {};
}

// Clicks the screen where the window report's "X,Y" of Go says, until the results file comes.
std::string ClickGo(const std::string& at, const std::vector<std::string>& env,
                    const std::filesystem::path& results) {
  int x = -1, y = -1;
  if (std::sscanf(at.c_str(), "%d,%d", &x, &y) != 2) return "no place in the report: " + at;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Capture({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, env);
    std::string found = WaitForFile(results, 5s);
    if (!found.empty()) return found;
  }
  return {};
}

// Ends the programs whose command line names the file: what an opener started and left running.
void StopProgramsOpening(const std::string& file) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string cmdline = TempDir::ReadFile(entry.path() / "cmdline");
    if (cmdline.find(std::string(1, '\0') + file + '\0') == std::string::npos) continue;
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid > 0 && pid != getpid()) kill(pid, SIGTERM);
  }
}

}  // namespace

// After "tolva -o" the desktop opens an options file anywhere with Tolva, the search loaded and
// ready: Debian's xdg-open without a desktop (which takes Exec's first word as it stands) and
// GLib's gio (which refuses a "%" in a path), once with the build's tolva and once with a copy
// whose path holds a blank and a "%"; then a click on Go writes the results file.
TEST_F(ProgramTest, TheDesktopOpensAnOptionsFileWithTheSearchLoaded) {
  for (const char* tool :
       {"Xvfb", "xdg-open", "xdg-mime", "update-mime-database", "update-desktop-database",
        "mimetype", "gio", "xdotool", "desktop-file-validate"})
    if (!Installed(tool)) GTEST_SKIP() << "needs " << tool;
  namespace fs = std::filesystem;
  for (const char* directory : {static_cast<const char*>(nullptr), "my 100% apps"}) {
    SCOPED_TRACE(directory ? directory : "the build's own");
    TempDir user;
    std::string program = TOLVA_EXECUTABLE;
    if (directory) {
      fs::path copy = user.path() / directory;
      fs::create_directories(copy);
      fs::path built = fs::path(TOLVA_EXECUTABLE).parent_path();
      for (const char* file : {"tolva", "search.gif", "clear.gif", "browse.gif"})
        fs::copy_file(built / file, copy / file);
      program = (copy / "tolva").string();
    }
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                    "TOLVA_REGISTRY_DIR=" + user.Str("registry"),
                                    "HOME=" + user.path().string(),
                                    "TMPDIR=" + user.path().string(),
                                    "XDG_DATA_HOME=" + user.Str("data"),
                                    "XDG_CONFIG_HOME=" + user.Str("config"),
                                    "XDG_CURRENT_DESKTOP=",
                                    "DBUS_SESSION_BUS_ADDRESS=",
                                    "LC_ALL=C.UTF-8"};
    {
      // The registration is done before the message box that says so, which waits for a click
      // that never comes: the last database written tells that it is over.
      Process registering({program, "-o"}, env);
      EXPECT_FALSE(WaitForFile(user.path() / "data/applications/mimeinfo.cache", 20s).empty());
    }
    const std::string entry = user.Str("data/applications/tolva.desktop");
    EXPECT_EQ(Output("desktop-file-validate '" + entry + "' 2>&1; echo $?"), "0\n");
    const std::string exec = directory ? user.Str("data/tolva/tolva") : program;
    EXPECT_NE(TempDir::ReadFile(entry).find("\nExec=" + exec + " -f %f\n"), std::string::npos)
        << TempDir::ReadFile(entry);
    if (directory) {
      EXPECT_EQ(fs::read_symlink(exec).string(), program);
    }

    const fs::path folder = user.path() / "dir with blanks" /
                            "Suchen gr\xC3\xB6\xC3\x9F"
                            "er";
    fs::create_directories(folder);
    user.Write("dir with blanks/a \xC3\xA9.txt", "one caf\xC3\xA9 needle\r\ntwo\r\n");
    user.Write("dir with blanks/b.txt", "caf\xC3\xA9 needle\r\n");
    const std::string a = user.Str("dir with blanks/a \xC3\xA9.txt"),
                      b = user.Str("dir with blanks/b.txt"), found = user.Str("found.txt");
    const std::string options =
        "Tolva version = 1.01\r\nFalse\r\n 1 \r\nTrue\r\nTrue\r\n\r\n 1 \r\n"
        "False\r\nFalse\r\n" +
        found +
        "\r\nTrue\r\nFalse\r\n"
        "caf\xC3\xA9 needle\r\nFalse\r\n" +
        a + "\r\n" + b + "\r\n";
    const std::string search = (folder / "my search \xC3\xA9.tlv").string();
    std::ofstream(search, std::ios::binary) << options;
    EXPECT_EQ(Capture({"xdg-mime", "query", "default", "application/x-tolva-options"}, env),
              "tolva.desktop\n");

    const std::vector<std::vector<std::string>> openers = {{"xdg-open", search},
                                                           {"gio", "open", search}};
    for (const std::vector<std::string>& opener : openers) {
      SCOPED_TRACE(opener[0]);
      VirtualDisplay x;
      ASSERT_GE(x.Number(), 0);
      std::vector<std::string> shown = env;
      shown[0] = "QT_QPA_PLATFORM=xcb";
      shown.push_back("DISPLAY=:" + std::to_string(x.Number()));
      shown.push_back("TOLVA_WINDOW_REPORT=" + user.Str("report.txt"));
      fs::remove(user.path() / "report.txt");
      fs::remove(found);
      Process opening(opener, shown);
      const std::string report = WaitForFile(user.path() / "report.txt", 20s);
      const std::string loaded =
          "caf\xC3\xA9 needle\n" + a + "\n" + b + "\n2 files will be searched.\nGo at ";
      ASSERT_EQ(report.substr(0, loaded.size()), loaded) << report;
      // A click on Go searches the two files into the results file.
      const std::string results = ClickGo(report.substr(loaded.size()), shown, found);
      EXPECT_EQ(results,
                a + "\r\n0001 one caf\xC3\xA9 needle\r\n" + b + "\r\n0001 caf\xC3\xA9 needle\r\n");
      // Some openers wait for the program, some leave it running on its own.
      StopProgramsOpening(search);
    }
  }
}

// The window report gives Go's middle in the screen's pixels at any scale of Qt's: a click there
// presses Go, and at twice the scale the place lies twice as far from the screen's corner.
TEST_F(ProgramTest, TheWindowReportPlacesGoInScreenPixelsAtAnyScale) {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!Installed(tool)) GTEST_SKIP() << "needs " << tool;
  const std::string a = home.Str("a.txt"), found = home.Str("found.txt");
  home.Write("a.txt", "one needle\r\ntwo\r\n");
  const std::string search = home.Str("search.tlv");
  home.Write("search.tlv",
             "Tolva version = 1.01\r\nFalse\r\n 1 \r\nTrue\r\nTrue\r\n\r\n 1 \r\n"
             "False\r\nFalse\r\n" +
                 found + "\r\nTrue\r\nFalse\r\nneedle\r\nFalse\r\n" + a + "\r\n");
  std::vector<std::pair<int, int>> places;
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + scale);
    VirtualDisplay x("2400x1800x24");
    ASSERT_GE(x.Number(), 0);
    std::vector<std::string> env = Environment("xcb");
    env.push_back("DISPLAY=:" + std::to_string(x.Number()));
    env.push_back(std::string("QT_SCALE_FACTOR=") + scale);
    env.push_back("TOLVA_WINDOW_REPORT=" + home.Str("report.txt"));
    std::filesystem::remove(home.path() / "report.txt");
    std::filesystem::remove(found);
    Process tolva({TOLVA_EXECUTABLE, "-f", search}, env);
    const std::string report = WaitForFile(home.path() / "report.txt", 20s);
    const std::string loaded = "needle\n" + a + "\n1 file will be searched.\nGo at ";
    ASSERT_EQ(report.substr(0, loaded.size()), loaded) << report;
    int gx = -1, gy = -1;
    ASSERT_EQ(std::sscanf(report.c_str() + loaded.size(), "%d,%d", &gx, &gy), 2) << report;
    places.emplace_back(gx, gy);
    EXPECT_EQ(ClickGo(report.substr(loaded.size()), env, found), a + "\r\n0001 one needle\r\n");
  }
  ASSERT_EQ(places.size(), 2u);
  EXPECT_NEAR(places[1].first, 2 * places[0].first, 2);
  EXPECT_NEAR(places[1].second, 2 * places[0].second, 2);
}
