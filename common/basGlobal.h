#pragma once
// The program's globals. gBehavior is the settings object of the window's searches, created at
// its first use; its class belongs to the engine, which defines it.
#include "Types.h"

class clsBehavior;

extern Text gVersion;  // set by Main
extern Boolean gDebug;  // set by the -d switch

clsBehavior& gBehavior();
// Drops the global settings object, so that the next use creates a fresh one (tests).
void ResetGlobalBehavior();
