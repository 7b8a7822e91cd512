/*
 * Keeps one process-wide pointer to a replacement desktop service; while it is null, callers get
 * the system's own.
 */
#include "platform/DesktopEnvironment.h"

namespace platform {
namespace {
DesktopEnvironment* gEnvironment = nullptr;
}  // namespace

DesktopEnvironment& TheDesktopEnvironment() {
  return gEnvironment ? *gEnvironment : SystemDesktopEnvironment();
}

DesktopEnvironment* SetDesktopEnvironment(DesktopEnvironment* environment) {
  DesktopEnvironment* old = gEnvironment;
  gEnvironment = environment;
  return old;
}

}  // namespace platform
