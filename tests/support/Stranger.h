#pragma once
// Another user of the machine: commands run as the user nobody through setpriv, the way someone
// else would plant links, files and FIFOs in a shared directory. Changing user takes root; the
// tests that need it skip otherwise.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace stranger {

constexpr uid_t kUid = 65534;  // nobody
constexpr const char* kSkip = "needs root to act as a second user (setpriv to nobody)";

inline bool Possible() { return geteuid() == 0; }

// Runs a program as nobody with its argument vector; true when it ran and succeeded.
inline bool Run(const std::vector<std::string>& command) {
  std::vector<std::string> args{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                "--"};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A world-writable sticky directory like /tmp, owned by root, inside a test's directory that the
// stranger may enter.
inline std::filesystem::path SharedDirectory(const std::filesystem::path& testDir,
                                             const std::string& leaf = "shared") {
  namespace fs = std::filesystem;
  fs::permissions(testDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const fs::path shared = testDir / leaf;
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  return shared;
}

inline uid_t OwnerOf(const std::filesystem::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

}  // namespace stranger
