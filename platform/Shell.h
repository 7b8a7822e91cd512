#pragma once
// Opening documents with their associated program, and starting programs.
#include <cstdint>
#include <vector>

#include "common/ScopedSeam.h"
#include "common/Types.h"

namespace platform {

using WindowHandle = std::uintptr_t;

class Shell {
 public:
  virtual ~Shell() = default;
  // The shell's answer, unchanged: greater than 32 when the document was opened; otherwise
  // 2 file not found, 3 path not found, 5 access denied, 8 out of memory, 31 no association,
  // and the other codes of the system's shell.
  virtual Long Execute(WindowHandle owner, const Text& verb, const Text& file,
                       const Text& parameters, const Text& directory, Long showCommand) = 0;
  virtual WindowHandle DesktopWindow() = 0;
  // Starts the program at path with the arguments (an argument vector, no command interpreter).
  // Returns its process id; raises error 53 when it cannot be started.
  virtual Long StartProgram(const Text& path, const std::vector<Text>& arguments,
                            Long showCommand) = 0;
};

// Whether the system's shell would run code to open this file, where a document is wanted: on
// Windows a type in PATHEXT or another type the shell runs (shortcuts, scripts, installers,
// registry files ...), also where a name without a type would be completed to one; on POSIX a
// desktop entry (by its name or its first bytes, as the desktop's type database tells one) or a
// file with an execute bit. A name that stands for nothing runs nothing.
bool RunsWhenOpened(const Text& file);

// Whether lines written to a file of this name would be taken as commands later, so that a
// results file named by someone else's options file could make the user run them: a name of a
// type that runs when opened (as above, by the name alone, whether or not the file exists), and
// on POSIX a hidden file or directory right below the home directory, where the shell's start-up
// scripts, the desktop's autostart entries and the login keys live (~/.bashrc,
// ~/.config/autostart, ~/.ssh), also where a link leads there, a shell script by its name
// (/etc/profile.d), and a file of the kernel's (/proc, /sys), where a line is an order.
bool ReadAsCommands(const Text& file);

Shell& TheShell();
// Replaces the shell (nullptr puts the system's back) and answers the one it replaced.
Shell* SetShell(Shell* shell);
// A shell in force while it lives (tests).
using ScopedShell = ScopedSeam<Shell, &SetShell>;

constexpr Long kShowNormal = 1;

}  // namespace platform
