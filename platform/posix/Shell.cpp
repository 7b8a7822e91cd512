// Opening documents through xdg-open and starting programs, always with an argument vector and
// never through a command interpreter, so that no character of a file name has a meaning.
#include "platform/Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/System.h"
#include "platform/posix/ProgramPath.h"

extern char** environ;

namespace fs = std::filesystem;

namespace platform {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

namespace {

constexpr Long kOpened = 42;
constexpr Long kShellFileNotFound = 2;
constexpr Long kShellPathNotFound = 3;
constexpr Long kShellAccessDenied = 5;
constexpr Long kShellOutOfMemory = 8;
constexpr Long kShellNoAssociation = 31;
constexpr Long kShellUnknown = 0;
constexpr Long kNoProblem = -1;

// xdg-open hands most documents to a program and ends at once, but in some desktops it runs
// the program itself until it is closed; after this long the document counts as opened.
constexpr auto kOpenerPatience = std::chrono::milliseconds(3000);

// A child that runs on is waited for in the background, so that it leaves no zombie behind.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Why a document cannot be opened, in the shell's codes; kNoProblem when it can be.
Long DocumentProblem(const fs::path& file) {
  struct stat st;
  if (stat(file.c_str(), &st) == 0)
    return access(file.c_str(), R_OK) == 0 ? kNoProblem : kShellAccessDenied;
  switch (errno) {
    case ENOENT: {
      struct stat parent;
      fs::path dir = file.parent_path();
      bool dirThere = dir.empty() || (stat(dir.c_str(), &parent) == 0 && S_ISDIR(parent.st_mode));
      return dirThere ? kShellFileNotFound : kShellPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kShellPathNotFound;
    case EACCES:
      return kShellAccessDenied;
    case ENOMEM:
      return kShellOutOfMemory;
    default:
      return kShellUnknown;
  }
}

Long SpawnErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return kShellNoAssociation;
    case EACCES:
    case EPERM:
      return kShellAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return kShellOutOfMemory;
    default:
      return kShellUnknown;
  }
}

// xdg-open's documented exit codes: 0 success, 1 bad command line, 2 a file does not exist,
// 3 a tool it needs is missing, 4 the action failed (mostly: no program for the type).
Long OpenerExitCode(int status) {
  if (!WIFEXITED(status)) return kShellUnknown;
  switch (WEXITSTATUS(status)) {
    case 0:
      return kOpened;
    case 2:
      return kShellFileNotFound;
    case 3:
    case 4:
      return kShellNoAssociation;
    default:
      return kShellUnknown;
  }
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

class PosixShell : public Shell {
 public:
  Long Execute(WindowHandle, const Text& verb, const Text& file, const Text&, const Text& directory,
               Long) override {
    if (!verb.empty() && UCase(verb) != u"OPEN") return kShellNoAssociation;
    if (file.empty() || file.find(u'\0') != Text::npos) return kShellFileNotFound;
    std::error_code ec;
    fs::path path = fs::absolute(NativePath(file), ec);
    if (ec) return kShellPathNotFound;
    if (Long problem = DocumentProblem(path); problem != kNoProblem) return problem;
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return kShellNoAssociation;

    SpawnSetup setup;
    // The opener and the program it starts hold none of this program's standard streams: their
    // chatter does not mix with the results, and a program that stays open does not keep a
    // pipe of ours from ending. What went wrong is told by the exit code.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    std::string workDir = ToUtf8(directory);
    struct stat st;
    if (!workDir.empty() && stat(workDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      posix_spawn_file_actions_addchdir_np(&setup.actions, workDir.c_str());
    std::string target = path.string();
    char* argv[] = {const_cast<char*>("xdg-open"), target.data(), nullptr};
    pid_t pid;
    int err = posix_spawn(&pid, opener.c_str(), &setup.actions, nullptr, argv, environ);
    if (err != 0) return SpawnErrorCode(err);

    auto deadline = std::chrono::steady_clock::now() + kOpenerPatience;
    while (true) {
      int status;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return OpenerExitCode(status);
      if (done < 0 && errno != EINTR) return kOpened;  // someone else reaped it
      if (std::chrono::steady_clock::now() >= deadline) {
        ReapLater(pid);
        return kOpened;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  WindowHandle DesktopWindow() override { return 0; }

  Long StartProgram(const Text& path, const std::vector<Text>& arguments, Long) override {
    std::string program = ToUtf8(path);
    if (program.empty() || path.find(u'\0') != Text::npos) Raise(Err::FileNotFound);
    std::vector<std::string> args{program};
    for (const Text& a : arguments) args.push_back(ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // A bare name is looked for on PATH, as the system's own starting of programs does.
    bool bare = program.find('/') == std::string::npos;
    int err = bare ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                   : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) Raise(Err::FileNotFound);
    ReapLater(pid);
    return static_cast<Long>(pid);
  }
};

Shell* gShell = nullptr;

}  // namespace

namespace {

bool EndsWithNoCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
  }
  return true;
}

// The types whose programs run what the file holds: desktop entries, and the types that the
// usual desktop entries hand to a runner (Wine's for .exe, .msi and .lnk, the Java runtime's
// `java -jar` and Java Web Start's .jnlp).
constexpr std::string_view kRunningTypes[] = {".desktop", ".kdelnk", ".exe", ".msi",
                                              ".lnk",     ".jar",    ".jnlp"};

// A file that starts a program when it is opened. The desktop tells one by its name, also the
// name behind a link, and a desktop entry, where the name says nothing, by its first bytes
// (shared-mime-info's application/x-desktop).
bool RunningType(const fs::path& file) {
  std::error_code ec;
  for (const fs::path& name : {file, fs::canonical(file, ec)})
    for (std::string_view type : kRunningTypes)
      if (EndsWithNoCase(name.filename().string(), type)) return true;
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char head[64];
  struct stat st {};
  const ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, head, sizeof head) : 0;
  close(fd);
  if (n <= 0) return false;
  const std::string_view start(head, static_cast<std::size_t>(n));
  for (std::string_view magic :
       {"[Desktop Action", "[KDE Desktop Entry]", "# Config File", "# KDE Config File"})
    if (start.starts_with(magic)) return true;
  const std::size_t entry = start.find("[Desktop Entry]");
  return entry != std::string_view::npos && entry <= 32;
}

}  // namespace

bool RunsWhenOpened(const Text& file) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  const fs::path path = NativePath(file);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
  return !S_ISDIR(st.st_mode) && RunningType(path);
}

namespace {

// The kinds of file system (statfs) whose files are the kernel's settings and triggers.
constexpr long kProcFileSystem = 0x9fa0;
constexpr long kSysFileSystem = 0x62656572;

// The first part of path below the directory home, when path lies below it.
std::string PartBelow(const fs::path& path, const fs::path& home) {
  const std::string p = path.lexically_normal().string();
  std::string h = home.lexically_normal().string();
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (h.empty() || h == "/" || p.size() <= h.size() + 1 || p.compare(0, h.size(), h) != 0 ||
      p[h.size()] != '/')
    return {};
  const std::size_t from = h.size() + 1;
  return p.substr(from, p.find('/', from) - from);
}

}  // namespace

bool ReadAsCommands(const Text& file) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  const fs::path path = NativePath(file);
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(absolute, ec);
  std::vector<fs::path> names{absolute};
  if (!ec) names.push_back(real);
  const char* homeVariable = std::getenv("HOME");
  std::vector<fs::path> homes;
  if (homeVariable && *homeVariable == '/') {
    homes.emplace_back(homeVariable);
    const fs::path realHome = fs::weakly_canonical(homes.back(), ec);
    if (!ec) homes.push_back(realHome);
  }
  // A line written to a file of the kernel's own (procfs, sysfs) is an order to the system.
  struct statfs where {};
  if (statfs(real.c_str(), &where) == 0 || statfs(real.parent_path().c_str(), &where) == 0)
    if (where.f_type == kProcFileSystem || where.f_type == kSysFileSystem) return true;
  for (const fs::path& name : names) {
    const std::string leaf = name.filename().string();
    if (EndsWithNoCase(leaf, ".desktop") || EndsWithNoCase(leaf, ".kdelnk") ||
        EndsWithNoCase(leaf, ".sh"))
      return true;
    for (const fs::path& home : homes) {
      const std::string part = PartBelow(name, home);
      if (part.size() > 1 && part[0] == '.' && part != "..") return true;
    }
  }
  return false;
}

Shell& TheShell() {
  static PosixShell system;
  return gShell ? *gShell : system;
}

Shell* SetShell(Shell* shell) { return std::exchange(gShell, shell); }

}  // namespace platform
