#pragma once
// Reads an options file back into a settings object.
#include <string_view>

#include "common/Types.h"
#include "engine/clsBehavior.h"

// Overwrites the thirteen settings one by one and appends the file's names to the list. Reports
// its own errors as "LoadOptions()"; what was read before a failure stays.
void LoadOptions(const Text& fileName, clsBehavior& behavior);

// The next line of the open file without its line end: a line ends at CR, and the character
// after the CR is skipped whatever it is. An empty text at the end of the file; error 62 when the
// file ends before a CR.
Text ReadLine(Integer fileNumber);

// What a load makes of the bytes of one line of an 8-bit form (the file's mark taken away): with
// the UTF-8 mark, UTF-8 whatever it holds; else UTF-8 when the line is valid UTF-8 and ANSI when
// it is not (common/TextForm.h). Where the system's names are UTF-8 (Linux in a UTF-8 locale), a
// name that is not valid UTF-8 keeps its bytes, as every name of the system does (FromUtf8), so
// that it names the file it named when it was saved.
Text OptionsLineText(std::string_view bytes, bool utf8Mark, bool name);
