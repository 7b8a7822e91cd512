// Every test seam puts back the service that was in force before it, also when seams nest.
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/Shell.h"
#include "runtime/Desktop.h"

namespace {

// Takes the accessor as a function pointer and compares addresses, so it learns which service is
// in force without using it. The two seams nest, and both ends are checked: after the inner one
// the outer fake must be back, after the outer one the service found at the start.
template <typename Service, typename Scoped, typename Fake>
void NestsAndRestores(Service& (*the)()) {
  Service* system = &the();
  {
    // The fake is declared before its seam, so it is destroyed later and still exists when the
    // seam puts the earlier service back.
    Fake outer;
    Scoped first(&outer);
    EXPECT_EQ(&the(), &outer);
    {
      Fake inner;
      Scoped second(&inner);
      EXPECT_EQ(&the(), &inner);
    }
    EXPECT_EQ(&the(), &outer) << "the seam before is back, not the system's";
  }
  EXPECT_EQ(&the(), system);
}

// Answers with 0 throughout; the test needs its address, not its behaviour.
struct NoShell : platform::Shell {
  Long Execute(platform::WindowHandle, const Text&, const Text&, const Text&, const Text&,
               Long) override {
    return 0;
  }
  platform::WindowHandle DesktopWindow() override { return 0; }
  Long StartProgram(const Text&, const std::vector<Text>&, Long) override { return 0; }
};

// Refuses its operations with fixed codes and leaves the output arguments untouched.
struct NoRegistry : platform::Registry {
  Long CreateKeyEx(platform::RegKey, const Text&, std::uint32_t, std::uint32_t,
                   platform::RegKey&) override {
    return platform::kAccessDenied;
  }
  Long OpenKeyEx(platform::RegKey, const Text&, std::uint32_t, std::uint32_t,
                 platform::RegKey&) override {
    return platform::kFileNotFound;
  }
  Long SetValueEx(platform::RegKey, const Text&, std::uint32_t,
                  const std::vector<std::uint8_t>&) override {
    return platform::kAccessDenied;
  }
  Long SetValueExW(platform::RegKey, const Text&, std::uint32_t,
                   const std::vector<std::uint8_t>&) override {
    return platform::kAccessDenied;
  }
  Long QueryValueEx(platform::RegKey, const Text&, std::uint32_t&, std::vector<std::uint8_t>&,
                    std::uint32_t&) override {
    return platform::kFileNotFound;
  }
  Long CloseKey(platform::RegKey) override { return platform::kInvalidHandle; }
};

struct QuietDesktop : ConsoleDesktop {};

}  // namespace

TEST(Seams, EachPutsBackTheServiceBeforeIt) {
  // The accessor's type gives away the service alone, so the seam and the fake have to be named
  // explicitly.
  NestsAndRestores<Desktop, ScopedDesktop, QuietDesktop>(&TheDesktop);
  NestsAndRestores<platform::Shell, platform::ScopedShell, NoShell>(&platform::TheShell);
  NestsAndRestores<platform::Registry, platform::ScopedRegistry, NoRegistry>(
      &platform::TheRegistry);
}
