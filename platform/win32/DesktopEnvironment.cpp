// Windows keeps its associations in the registry alone.
#include "platform/DesktopEnvironment.h"

namespace platform {
namespace {

class NoDesktopEnvironment : public DesktopEnvironment {
 public:
  bool Directories(Text&, Text&) override { return false; }
  int RunTool(const Text&, const std::vector<Text>&) override { return kToolMissing; }
};

}  // namespace

DesktopEnvironment& SystemDesktopEnvironment() {
  static NoDesktopEnvironment none;
  return none;
}

}  // namespace platform
