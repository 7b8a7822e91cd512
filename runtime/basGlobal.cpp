#include "runtime/basGlobal.h"

Text gVersion;
Boolean gDebug = False;

// TOLVA_VERSION comes from the build (CMakeLists.txt, PROJECT_VERSION).
Text ProgramVersion() { return u"" TOLVA_VERSION; }
