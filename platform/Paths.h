#pragma once
// Names as the system's paths, the temporary path and the running executable's place.
#include <cstdint>
#include <filesystem>

#include "common/Types.h"

namespace platform {

// A name as the system's path and back, with the program's own conversions, which take any code
// units (a lone surrogate included) and never throw.
std::filesystem::path NativePath(const Text& name);
Text PathText(const std::filesystem::path& path);

// The path separator: "/" on POSIX, "\" on Windows.
char16_t PathSeparator();

// The temporary path in the two-call manner of the system: with a buffer smaller than the
// answer, returns the number of characters needed including the terminating NUL and leaves the
// buffer alone; otherwise fills the buffer with the path and returns its length without the NUL.
// 0 when the system has no temporary path.
std::uint32_t QueryTempPath(std::uint32_t bufferLength, Text& buffer);

// The directory of the running executable, without a trailing separator.
Text ExecutableDirectory();
// The running executable's full path (on Windows, the module's own name).
Text ExecutablePath();

}  // namespace platform
