#pragma once
// Registers the options files with the user's freedesktop.org desktop, next to the registry
// entries that CreateFileAssociation writes: a MIME type for "*.<extension>", a desktop entry that
// opens such a file with this program and "-f", that entry as the type's default, and the
// desktop's databases rebuilt. Where there is no such desktop (Windows) there is nothing to do.
#include <string>

#include "common/Types.h"

constexpr char16_t kOptionsMimeType[] = u"application/x-tolva-options";
constexpr char16_t kDesktopEntryName[] = u"tolva.desktop";

// True when every step succeeded (or there was nothing to do). Every step runs even after one
// has failed; nothing is undone. Nothing is written, and the result is false, when the program's
// path or the extension holds bytes that are not UTF-8, which an entry file cannot hold. A file
// that is replaced keeps its old content until the new one is complete; the user's
// mimeapps.list keeps everything but the type's default. Raises no run-time error of its own.
bool CreateDesktopAssociation(const Text& extension, const Text& executable);

// The program beside this one that the entry starts: executable in the running program's
// directory, without the ".exe" that only Windows programs have.
Text ProgramPath(const Text& executable);

// program as one argument of a desktop entry's Exec key, by the Desktop Entry rules: quoted when
// it holds a reserved character, "%" doubled, then escaped as a string value of the entry file.
// UTF-8.
std::string DesktopExecArgument(const Text& program);

// How the entry's Exec names program (UTF-8): as it is where every opener takes it so (an
// absolute path of letters, digits, non-ASCII characters and "/._-+,@:"); otherwise by the link
// dataHome/tolva/tolva, made again at each call to lead to program, named as an Exec argument.
// ok is false when the link could not be made; the program is then named as an Exec argument.
std::string DesktopExecProgram(const Text& program, const Text& dataHome, bool& ok);

// mimeapps.list with the default application of mimeType set to entry: the line of the type in
// the [Default Applications] group replaced, or added to that group, or the group added at the
// end. Every other byte stays as it was. A replaced line keeps its own line end; added lines end
// as the file's first line does (CR LF or LF).
std::string WithDefaultApplication(const std::string& list, const std::string& mimeType,
                                   const std::string& entry);
