#pragma once
// The program's globals. The settings object gBehavior() is the engine's, declared with its
// class in clsBehavior.h.
#include "common/Types.h"

extern Text gVersion;   // set by Main
extern Boolean gDebug;  // set by the -d switch

// The version the build gives the program: the project's version in CMakeLists.txt ("1.01").
Text ProgramVersion();
