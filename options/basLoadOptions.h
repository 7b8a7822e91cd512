#pragma once
// Reads an options file back into a settings object.
#include "common/Types.h"
#include "engine/clsBehavior.h"

// Overwrites the thirteen settings one by one and appends the file's names to the list. Reports
// its own errors as "LoadOptions()"; what was read before a failure stays.
void LoadOptions(const Text& fileName, clsBehavior& behavior);

// The next line of the open file without its line end: a line ends at CR, and the character
// after the CR is skipped whatever it is. An empty text at the end of the file; error 62 when the
// file ends before a CR.
Text ReadLine(Integer fileNumber);
