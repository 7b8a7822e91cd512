/*
 * Finds the XDG base directories from the environment and runs desktop tools without a shell,
 * their standard streams on /dev/null. RunTool blocks until the child ends and folds the outcome
 * into one int: kToolMissing when it cannot be found or spawned, else its exit status, or 128 and
 * up when it did not exit normally.
 */
#include "platform/DesktopEnvironment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/Text.h"
#include "platform/posix/ProgramPath.h"

extern char** environ;

namespace platform {
namespace {

// An XDG base directory: the variable when it holds an absolute path, else the default below
// the home directory.
bool BaseDirectory(const char* variable, const char* fallback, Text& out) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') {
    out = FromUtf8(value);
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return false;
  out = FromUtf8(std::string(home) + "/" + fallback);
  return true;
}

class PosixDesktopEnvironment : public DesktopEnvironment {
 public:
  bool Directories(Text& dataHome, Text& configHome) override {
    // With XDG_DATA_HOME absolute but neither XDG_CONFIG_HOME nor HOME usable, dataHome is filled
    // although the answer is false.
    return BaseDirectory("XDG_DATA_HOME", ".local/share", dataHome) &&
           BaseDirectory("XDG_CONFIG_HOME", ".config", configHome);
  }

  int RunTool(const Text& name, const std::vector<Text>& arguments) override {
    std::string program = FindOnPath(ToUtf8(name));
    if (program.empty()) return kToolMissing;
    std::vector<std::string> args{ToUtf8(name)};
    for (const Text& a : arguments) args.push_back(ToUtf8(a));
    // The pointers lead into the strings of args, so args must be complete first: a later
    // push_back could move them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return kToolMissing;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return 128;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
};

}  // namespace

DesktopEnvironment& SystemDesktopEnvironment() {
  static PosixDesktopEnvironment system;
  return system;
}

}  // namespace platform
