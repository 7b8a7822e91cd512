#pragma once
// The system registry: keys below predefined roots, each with named values of a type and bytes.
// Result codes are the system's: 0 success, 2 not found, 5 access denied, 6 invalid handle,
// 87 invalid parameter, 234 more data.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ScopedSeam.h"
#include "common/Types.h"

namespace platform {

using RegKey = std::uintptr_t;
constexpr RegKey kClassesRoot = 0x80000000u;
constexpr RegKey kCurrentUser = 0x80000001u;
constexpr RegKey kLocalMachine = 0x80000002u;

constexpr Long kSuccess = 0;
constexpr Long kFileNotFound = 2;
constexpr Long kAccessDenied = 5;
constexpr Long kInvalidHandle = 6;
constexpr Long kInvalidParameter = 87;
constexpr Long kMoreData = 234;

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kOptionNonVolatile = 0;

class Registry {
 public:
  virtual ~Registry() = default;
  // Creates the key and every missing key on its path, or opens it when it exists.
  virtual Long CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t options,
                           std::uint32_t access, RegKey& result) = 0;
  virtual Long OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t options,
                         std::uint32_t access, RegKey& result) = 0;
  // data is stored as given, byte for byte.
  virtual Long SetValueEx(RegKey key, const Text& valueName, std::uint32_t type,
                          const std::vector<std::uint8_t>& data) = 0;
  // The wide form: a text's data is UTF-16, least significant byte first, with its 0 character.
  virtual Long SetValueExW(RegKey key, const Text& valueName, std::uint32_t type,
                           const std::vector<std::uint8_t>& data) = 0;
  // On entry size is the capacity of data (which is at least that long); on return it is the
  // value's length. A value longer than the capacity gives 234 and copies nothing.
  virtual Long QueryValueEx(RegKey key, const Text& valueName, std::uint32_t& type,
                            std::vector<std::uint8_t>& data, std::uint32_t& size) = 0;
  virtual Long CloseKey(RegKey key) = 0;
};

// The system's registry; SetRegistry replaces it (nullptr puts the system's back) and answers the
// one it replaced.
Registry& TheRegistry();
Registry* SetRegistry(Registry* registry);
// A key opened or created through the registry in force, closed when it ends: by the registry
// that opened it, whatever is in force by then.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // The system's result code; on success the key is held (one held before is closed first).
  Long Open(RegKey root, const Text& subKey, std::uint32_t access);
  Long Create(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access);
  RegKey Handle() const { return key_; }
  // Closes the key now and answers the close's result code (success when none is held).
  Long Close();

 private:
  Registry* registry_ = nullptr;
  RegKey key_ = 0;
};

// A registry in force while it lives (tests).
using ScopedRegistry = ScopedSeam<Registry, &SetRegistry>;

}  // namespace platform
