/*
 * Pairs a key with the registry that gave it: registry_ is set only on success and doubles as the
 * held flag, so a failed call leaves nothing to close.
 */
#include "platform/Registry.h"

namespace platform {

Long RegistryKey::Open(RegKey root, const Text& subKey, std::uint32_t access) {
  Close();
  Registry& registry = TheRegistry();
  const Long result = registry.OpenKeyEx(root, subKey, 0, access, key_);
  if (result == kSuccess) registry_ = &registry;
  return result;
}

Long RegistryKey::Create(RegKey root, const Text& subKey, std::uint32_t options,
                         std::uint32_t access) {
  Close();
  Registry& registry = TheRegistry();
  const Long result = registry.CreateKeyEx(root, subKey, options, access, key_);
  if (result == kSuccess) registry_ = &registry;
  return result;
}

Long RegistryKey::Close() {
  if (!registry_) return kSuccess;
  Registry* registry = registry_;
  // Cleared before the call, so that a second Close, or the destructor's, does not close key_
  // twice.
  registry_ = nullptr;
  return registry->CloseKey(key_);
}

}  // namespace platform
