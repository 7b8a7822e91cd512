#pragma once
// Every call from a toolkit into a control object goes through Guarded, so that no exception
// crosses the toolkit: the end of the program (ProgramEnded) stops here, and a run-time error
// that a handler did not trap is reported under the handler's name.
#include <functional>

#include "common/Types.h"

void Guarded(const Text& where, const std::function<void()>& action);
