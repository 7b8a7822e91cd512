#pragma once
// What a trap makes of the exception it caught.
#include "common/RuntimeError.h"

// For a trap's catch (...): the run-time error that the exception being handled stands for. A
// run-time error is itself, running out of memory is 7, and any other exception is 51 (Internal
// error) with its text, so that nothing else leaves a trap. The end of the program (ProgramEnded)
// is not an error: it goes on unwinding.
RuntimeError TrappedError();
