// Opening documents through xdg-open and starting programs, always with an argument vector and
// never through a command interpreter, so that no character of a file name has a meaning.
#include "platform/Shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/OpenedFile.h"
#include "platform/Paths.h"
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

bool RunningName(const fs::path& name) {
  for (std::string_view type : kRunningTypes)
    if (EndsWithNoCase(name.filename().string(), type)) return true;
  return false;
}

// The kinds of file system (statfs) whose files are the kernel's settings and triggers.
constexpr long kProcFileSystem = 0x9fa0;
constexpr long kSysFileSystem = 0x62656572;

constexpr unsigned long kFuseFileSystem = 0x65735546;

// The name of the file system a device number belongs to, from /proc/self/mountinfo (fuse.fusefat,
// fuseblk): the kind statfs tells is the same for every FUSE file system.
std::string MountedFileSystem(dev_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    if (!(fields >> id >> parent >> numbers) || numbers != number) continue;
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    return type;
  }
  return {};
}

// The kinds of file system that keep no execute bit of their own and show one on every file
// (as mounted by default): FAT, exFAT, NTFS, SMB and CIFS, in the kernel or through FUSE.
bool EveryFileExecutable(long type, dev_t device) {
  switch (static_cast<unsigned long>(type)) {
    case 0x4d44:      // FAT (msdos, vfat)
    case 0x2011BAB0:  // exFAT
    case 0x5346544e:  // NTFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
      return true;
    case kFuseFileSystem:
      break;
    default:
      return false;
  }
  const std::string name = MountedFileSystem(device);
  for (std::string_view kind : {"fuseblk", "fuse.fusefat", "fuse.exfat", "fuse.ntfs-3g",
                                "fuse.ntfs", "fuse.smbnetfs", "fuse.vfat"})
    if (name == kind) return true;
  return false;
}

// What a file is, as far as the rules ask: its status, its file system's kind, its names (as
// given and as the system resolves it) and a way to read its first bytes.
struct Subject {
  struct stat st {};
  long fileSystem = 0;
  std::vector<fs::path> names;
  int (*reopen)(const Subject&) = nullptr;  // a descriptor to read it by, -1 when none
  std::string readable;                     // the name reopen opens
};

int ReopenByName(const Subject& s) {
  return open(s.readable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// The first bytes of a regular file; empty when they cannot be read.
std::string Head(const Subject& s) {
  if (!S_ISREG(s.st.st_mode) || !s.reopen) return {};
  const int fd = s.reopen(s);
  if (fd < 0) return {};
  char head[64];
  struct stat again {};
  ssize_t n = 0;
  if (fstat(fd, &again) == 0 && again.st_dev == s.st.st_dev && again.st_ino == s.st.st_ino)
    n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

// A desktop entry where the name says nothing (shared-mime-info's application/x-desktop).
bool DesktopEntryBytes(std::string_view start) {
  for (std::string_view magic :
       {"[Desktop Action", "[KDE Desktop Entry]", "# Config File", "# KDE Config File"})
    if (start.starts_with(magic)) return true;
  const std::size_t entry = start.find("[Desktop Entry]");
  return entry != std::string_view::npos && entry <= 32;
}

// A program (ELF) or a script for an interpreter (#!), by its first bytes.
bool ProgramBytes(std::string_view start) {
  return start.starts_with("\x7f\x45\x4c\x46") || start.starts_with("#!");  // \x7f E L F
}

bool Runs(const Subject& s) {
  if (S_ISDIR(s.st.st_mode)) return false;
  for (const fs::path& name : s.names)
    if (RunningName(name)) return true;
  const std::string head = Head(s);
  if (DesktopEntryBytes(head)) return true;
  if (!(s.st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return false;
  // Where every file shows an execute bit, the bit says nothing: the bytes do.
  return !EveryFileExecutable(s.fileSystem, s.st.st_dev) || ProgramBytes(head);
}

// The places below a home directory whose files the shell or the desktop read as commands
// (autostart entries, user services, login keys, menu entries that run programs, the fish
// shell's start files, the programs on the user's PATH); besides them, every hidden file right
// in the home (~/.bashrc, ~/.profile, ~/.xsession).
constexpr std::string_view kCommandPlaces[] = {
    ".ssh",
    ".config/autostart",
    ".config/autostart-scripts",
    ".config/systemd",
    ".config/environment.d",
    ".config/plasma-workspace",
    ".config/fish",
    ".local/share/applications",
    ".local/share/systemd",
    ".local/bin",
    ".kde/Autostart",
    ".kde/share/autostart",
    ".kde4/Autostart",
    ".kde4/share/autostart",
    ".bashrc.d",
};

// Whether the part rel of a name below a home directory is a place of commands.
bool CommandPlace(const fs::path& rel) {
  auto part = rel.begin();
  if (part == rel.end()) return false;
  const std::string first = part->string();
  if (first.size() > 1 && first[0] == '.' && first != ".." && std::next(part) == rel.end())
    return true;  // a hidden file right in the home
  const std::string text = rel.generic_string();
  for (std::string_view place : kCommandPlaces)
    if (text.size() > place.size() && text.compare(0, place.size(), place) == 0 &&
        text[place.size()] == '/')
      return true;
  return false;
}

// The user's home directories: HOME and the account's own from the user database (sudo keeps
// HOME; HOME may be unset or elsewhere).
struct Home {
  std::string name;
  struct stat st {};
};
std::vector<Home> Homes() {
  std::vector<std::string> names;
  if (const char* home = std::getenv("HOME"); home && *home == '/') names.emplace_back(home);
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir == '/')
    names.emplace_back(found->pw_dir);
  std::vector<Home> homes;
  for (const std::string& name : names) {
    Home home{name};
    if (stat(name.c_str(), &home.st) == 0 && S_ISDIR(home.st.st_mode) && name != "/")
      homes.push_back(home);
  }
  return homes;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a name lies in a place of commands below a home, found by the directories' identity, so
// that another way to the home (a link, a bind mount) is a way to the same places.
bool BelowHomeCommands(const fs::path& name, const std::vector<Home>& homes) {
  fs::path rel = name.filename();
  for (fs::path above = name.parent_path(); !above.empty(); above = above.parent_path()) {
    struct stat st {};
    if (stat(above.c_str(), &st) == 0)
      for (const Home& home : homes)
        if (SameFile(st, home.st)) return CommandPlace(rel);
    if (above == above.root_path()) break;
    rel = above.filename() / rel;
  }
  return false;
}

// A second hard link to a start-up file of the home: looked for among the hidden files right in
// the home and the files of the places of commands, by identity.
bool LinkToHomeCommands(const struct stat& file, const std::vector<Home>& homes) {
  if (!S_ISREG(file.st_mode) || file.st_nlink < 2) return false;
  for (const Home& home : homes) {
    std::vector<std::string> places{home.name};
    for (std::string_view place : kCommandPlaces)
      places.push_back(home.name + "/" + std::string(place));
    for (std::size_t p = 0; p < places.size(); ++p) {
      DIR* listing = opendir(places[p].c_str());
      if (!listing) continue;
      while (const dirent* entry = readdir(listing)) {
        const std::string leaf = entry->d_name;
        if (leaf == "." || leaf == ".." || (p == 0 && leaf[0] != '.')) continue;
        struct stat st {};
        if (stat((places[p] + "/" + leaf).c_str(), &st) == 0 && SameFile(st, file)) {
          closedir(listing);
          return true;
        }
      }
      closedir(listing);
    }
  }
  return false;
}

// The system's own places, which root's results never go to: configuration, start-up, programs,
// libraries, the spools and the state of services (/etc/cron.d, /etc/profile, systemd units).
bool SystemPlace(const fs::path& name) {
  auto part = name.begin();
  if (part == name.end() || *part != "/" || ++part == name.end()) return false;
  const std::string first = part->string();
  if (first == "etc" || first == "boot" || first == "usr" || first == "bin" || first == "sbin" ||
      first.starts_with("lib"))
    return true;
  if (first != "var" || ++part == name.end()) return false;
  return *part == "spool" || *part == "lib";
}

bool Commands(const Subject& s, bool exists) {
  if (s.fileSystem == kProcFileSystem || s.fileSystem == kSysFileSystem) return true;
  const std::vector<Home> homes = Homes();
  for (const fs::path& name : s.names) {
    const std::string leaf = name.filename().string();
    if (RunningName(name) || EndsWithNoCase(leaf, ".sh")) return true;
    if (BelowHomeCommands(name, homes)) return true;
    if (geteuid() == 0 && SystemPlace(name.lexically_normal())) return true;
  }
  return exists && LinkToHomeCommands(s.st, homes);
}

// The subject for a name: as given (made absolute) and with its links resolved.
bool SubjectOf(const Text& file, Subject& s, bool& exists) {
  if (file.empty() || file.find(u'\0') != Text::npos) return false;
  std::error_code ec;
  const fs::path absolute = fs::absolute(NativePath(file), ec);
  if (ec) return false;
  s.names.push_back(absolute);
  const fs::path real = fs::weakly_canonical(absolute, ec);
  if (!ec) s.names.push_back(real);
  exists = stat(absolute.c_str(), &s.st) == 0;
  struct statfs where {};
  if (statfs((ec ? absolute : real).c_str(), &where) == 0 ||
      statfs((ec ? absolute : real).parent_path().c_str(), &where) == 0)
    s.fileSystem = static_cast<long>(where.f_type);
  s.readable = absolute.string();
  s.reopen = &ReopenByName;
  return true;
}

// The path /proc gives for an open descriptor; empty when it gives none.
std::string PathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string buffer(4096, '\0');
  const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() || buffer[0] != '/') return {};
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// The subject for an open file: its name from the handle, read through the handle's own entry.
bool SubjectOf(const File& file, Subject& s) {
  if (!file.IsOpen()) return false;
  const int fd = static_cast<int>(file.NativeHandle());
  if (fstat(fd, &s.st) != 0) return false;
  struct statfs where {};
  if (fstatfs(fd, &where) == 0) s.fileSystem = static_cast<long>(where.f_type);
  const std::string path = PathOfDescriptor(fd);
  if (!path.empty()) s.names.emplace_back(path);
  s.readable = "/proc/self/fd/" + std::to_string(fd);
  s.reopen = &ReopenByName;
  return true;
}

}  // namespace

bool RunsWhenOpened(const Text& file) {
  Subject s;
  bool exists = false;
  return SubjectOf(file, s, exists) && exists && Runs(s);
}

bool ReadAsCommands(const Text& file) {
  Subject s;
  bool exists = false;
  return SubjectOf(file, s, exists) && Commands(s, exists);
}

bool RunsWhenOpened(const File& file) {
  Subject s;
  return SubjectOf(file, s) && Runs(s);
}

bool ReadAsCommands(const File& file) {
  Subject s;
  return SubjectOf(file, s) && Commands(s, true);
}

OpenedFile Describe(const File& file) {
  OpenedFile about;
  struct stat st {};
  if (!file.IsOpen() || fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return about;
  about.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
               : S_ISDIR(st.st_mode) ? FileKind::Directory
                                     : FileKind::Other;
  about.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
  about.nullDevice = S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
  about.path = FromUtf8(PathOfDescriptor(static_cast<int>(file.NativeHandle())));
  return about;
}

Shell& TheShell() {
  static PosixShell system;
  return gShell ? *gShell : system;
}

Shell* SetShell(Shell* shell) { return std::exchange(gShell, shell); }

}  // namespace platform
