#pragma once
// Programs on PATH.
#include <string>

namespace platform {

// The first executable of that name in the directories of PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace platform
