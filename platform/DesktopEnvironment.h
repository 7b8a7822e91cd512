#pragma once
// The user's freedesktop.org desktop (Linux): where it keeps the user's data and settings, and the
// tools that rebuild its databases. Windows has no such desktop: there the service has nothing.
#include <vector>

#include "common/Types.h"

namespace platform {

class DesktopEnvironment {
 public:
  virtual ~DesktopEnvironment() = default;
  // $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their defaults below $HOME (a value that is not an
  // absolute path counts as unset). False where there is no such desktop, or no home to put
  // them in.
  virtual bool Directories(Text& dataHome, Text& configHome) = 0;
  // Runs the tool of that name found on PATH with the arguments (an argument vector, no command
  // interpreter, no input, its output discarded) and waits for its end. kToolMissing when it is
  // not installed; else its exit status, or 128 + the signal that ended it.
  virtual int RunTool(const Text& name, const std::vector<Text>& arguments) = 0;
};

constexpr int kToolMissing = -1;

DesktopEnvironment& TheDesktopEnvironment();
// The system's own, one per system.
DesktopEnvironment& SystemDesktopEnvironment();
// Replaces the service (tests); nullptr puts the system's back. Returns the one it replaced.
DesktopEnvironment* SetDesktopEnvironment(DesktopEnvironment* environment);

}  // namespace platform
