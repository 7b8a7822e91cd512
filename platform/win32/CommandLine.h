#pragma once
// The Windows command line: one text that each program splits into its arguments itself.
#include <vector>

#include "common/Types.h"

namespace platform {

// The command line that the C runtime's parser splits back into path followed by arguments,
// each exactly as given.
Text QuotedCommandLine(const Text& path, const std::vector<Text>& arguments);

// What follows the program's name and the one blank after it, the program's name being read the
// way the C runtime reads it: quotes switch blanks off and are not part of the name.
Text ArgumentsAfterProgramName(const Text& commandLine);

}  // namespace platform
