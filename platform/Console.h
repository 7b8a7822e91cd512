#pragma once
// The standard streams and the arguments of a program without a window (tolvarun). Where a
// stream is a Windows console, text goes to it as wide text (WriteConsoleW), so that the console
// shows every character whatever its code page; redirected, and on POSIX, a stream takes bytes.
#include <string_view>

#include "common/Types.h"

namespace platform {

enum class StandardStream { Output, Error };

// Standard output takes bytes unchanged: no CR LF of its own on Windows.
void SetBinaryOutput();
// How a line of text ends on standard output: LF on POSIX, where pipes and tools expect it; CR
// LF on Windows. (A results file ends its lines in CR LF on both.)
std::string_view StandardLineEnd();
// Whether the stream is a console that takes wide text; false when redirected, and on POSIX.
bool IsConsole(StandardStream stream);
// Writes text to a console (IsConsole), after what the C runtime still holds for the stream.
void WriteConsoleText(StandardStream stream, const Text& text);
// Writes text to the stream: on a console as wide text, else in UTF-8.
void WriteStandardText(StandardStream stream, const Text& text);

// Argument i of main(): on Windows from the wide command line, split as the C runtime splits
// it, so that a name outside the ANSI code page (Ω-Suche.tlv) arrives intact where the 8-bit
// argv holds a "?"; on POSIX argv's bytes as UTF-8.
Text ProgramArgument(char** argv, int i);

}  // namespace platform
