#pragma once
// The running process: its command line, its processors and its environment.
#include <string>

#include "common/Types.h"

namespace platform {

// The argument text of the command line: what follows the program's name. POSIX keeps the
// arguments main() was given (RememberArguments) joined by single spaces.
Text CommandLineArguments();
void RememberArguments(int argc, char** argv);

// How many processors the process may run on: those of its affinity mask (taskset, a
// container's CPU set), at least 1.
unsigned UsableProcessors();

// The value of an environment variable as the system holds it (bytes on POSIX, UTF-8 of the
// wide value on Windows); empty when it is not set.
std::string EnvironmentValue(const char* name);

}  // namespace platform
