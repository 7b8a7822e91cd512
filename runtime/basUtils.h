#pragma once
// General procedures.
#include "common/Types.h"

// True exactly when the file exists and is longer than 0 bytes; never fails.
Boolean FileExists(const Text& fileName);

// 1 when the text reads "TRUE" in any letter case, else 0; never fails.
Integer StrToBool(const Text& pText);

// Marks the program as busy (pBusy true, -1: the hourglass pointer) or not (any other value: the
// default pointer), then lets the waiting window events be processed, twice.
void SetBusy(Boolean pBusy);
