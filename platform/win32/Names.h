#pragma once
// File names as the Windows file system takes them. A name is given to the system in many
// spellings that make one file: "evil.bat." and "evil.bat " make evil.bat, as do "evil.bat\.",
// "evil.bat/." and "x\..\evil.bat"; "evil.txt:x.bat" makes a stream of evil.txt. Every rule
// about what a file is or does looks at the name the system will really make.
#include "common/Types.h"

namespace platform::win32 {

// The full name the file system makes of a name: the current directory put in front of a
// relative one, "." and ".." parts resolved, "/" made "\", and the trailing dots and blanks of the
// last part dropped (GetFullPathNameW). A "\\?\" or "\\.\" name, which the system passes on
// unchanged, is resolved as the same name without that prefix would be. The name itself when
// the system cannot resolve it.
Text FullName(const Text& name);

// Whether a full name (FullName) names a stream of a file or directory: a ':' after the drive.
bool NamesStream(const Text& fullName);

// The last part of a full name, its trailing dots and blanks dropped: the name of the file that
// is made or opened. Empty for a name that ends in "\" (a directory or a drive).
Text LeafOf(const Text& fullName);

// The text in ASCII lower case (names are compared without case).
Text LowerCase(Text text);

}  // namespace platform::win32
