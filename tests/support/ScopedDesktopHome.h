#pragma once
// Points the desktop's data and settings directories (XDG_DATA_HOME, XDG_CONFIG_HOME) into a
// test's own directory for one test, so that a file association reaches neither the user's home
// nor a test that runs at the same time.
#include <filesystem>

#include "tests/support/ScopedEnv.h"

class ScopedDesktopHome {
 public:
  explicit ScopedDesktopHome(const std::filesystem::path& dir)
      : data_("XDG_DATA_HOME", (dir / "xdg-data").string()),
        config_("XDG_CONFIG_HOME", (dir / "xdg-config").string()) {}

 private:
  ScopedEnv data_, config_;
};
