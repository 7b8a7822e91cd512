#pragma once
// Writes a settings object to an options file: the title line, the thirteen settings in their
// fixed order and the list of files, one value per line, each line ended by CR LF.
#include "common/Types.h"
#include "engine/clsBehavior.h"

// Reports its own errors as "SaveOptions()". The new content is written beside the file and
// takes its place only when it is complete, so a failed save leaves the previous file as it was.
void SaveOptions(const Text& fileName, const clsBehavior& behavior);
