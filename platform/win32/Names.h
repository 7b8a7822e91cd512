#pragma once
// File names as the Windows file system takes them. A name is given to the system in many
// spellings that make one file: "evil.bat." and "evil.bat " make evil.bat, as do "evil.bat\.",
// "evil.bat/." and "x\..\evil.bat"; "evil.txt:x.bat" makes a stream of evil.txt. Every rule
// about what a file is or does looks at the name the system will really make.
#include "common/Types.h"
#include "platform/win32/Win32.h"

namespace platform::win32 {

// The full name the file system makes of a name: the current directory put in front of a
// relative one, "." and ".." parts resolved, "/" made "\", and the trailing dots and blanks of the
// last part dropped (GetFullPathNameW). A "\\?\" or "\\.\" name, which the system passes on
// unchanged, is resolved as the same name without that prefix would be. The name itself when
// the system cannot resolve it.
Text FullName(const Text& name);

// The name without a "\\?\" or "\\.\" prefix that only turns the system's own resolving off:
// "\\?\C:\x" is C:\x, "\\?\UNC\host\share\x" is \\host\share\x. Other names as they are.
Text WithoutVerbatimPrefix(const Text& name);

// Whether a full name (FullName) names a stream of a file or directory: a ':' after the drive.
bool NamesStream(const Text& fullName);

// The last part of a full name, its trailing dots and blanks dropped: the name of the file that
// is made or opened. Empty for a name that ends in "\" (a directory or a drive).
Text LeafOf(const Text& fullName);

// The final name the system gives an open file or directory (GetFinalPathNameByHandleW: links
// followed, the letter case and long names of the disk), without its "\\?\" prefix; empty when
// the system cannot tell.
Text FinalName(HANDLE handle);

// Whether the system reaches the file of a name through a link that it does not show as one:
// Wine shows a link of the Linux file system as the file it leads to, and deleting the name
// deletes that file, not the link. False for a name that stands for nothing.
bool ReachedThroughHiddenLink(const Text& name);

// The text in ASCII lower case (names are compared without case).
Text LowerCase(Text text);

}  // namespace platform::win32
