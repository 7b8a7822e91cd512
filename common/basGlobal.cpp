/*
 * Gives two program-wide variables their storage; gVersion starts out empty.
 */
#include "basGlobal.h"

Text gVersion;
Boolean gDebug = False;
