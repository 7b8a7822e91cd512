// The registry through advapi32's ANSI functions; key and value names go in the code page. A
// value the code page cannot hold is written with the wide function.
#include "platform/Registry.h"

#include <algorithm>
#include <utility>

#include "platform/win32/Win32.h"

namespace platform {
namespace {

// The predefined roots are 32-bit values that the system sign-extends to the width of a
// handle; every other key is a handle the system gave us.
HKEY ToHkey(RegKey key) {
  if (key >= 0x80000000u && key <= 0x800000FFu)
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(key))));
  return reinterpret_cast<HKEY>(key);
}

RegKey FromHkey(HKEY key) { return reinterpret_cast<RegKey>(key); }

class Win32Registry final : public Registry {
 public:
  Long CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                   RegKey& result) override {
    std::string name = win32::Ansi(subKey);
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG r = RegCreateKeyExA(ToHkey(root), name.c_str(), 0, nullptr, options, access, nullptr, &key,
                             &disposition);
    result = r == ERROR_SUCCESS ? FromHkey(key) : 0;
    return r;
  }

  Long OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                 RegKey& result) override {
    std::string name = win32::Ansi(subKey);
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(ToHkey(root), name.c_str(), options, access, &key);
    result = r == ERROR_SUCCESS ? FromHkey(key) : 0;
    return r;
  }

  Long SetValueEx(RegKey key, const Text& valueName, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
    std::string name = win32::Ansi(valueName);
    return RegSetValueExA(ToHkey(key), name.c_str(), 0, type, data.data(),
                          static_cast<DWORD>(data.size()));
  }

  Long SetValueExW(RegKey key, const Text& valueName, std::uint32_t type,
                   const std::vector<std::uint8_t>& data) override {
    std::wstring name = win32::Wide(valueName);
    return RegSetValueExW(ToHkey(key), name.c_str(), 0, type, data.data(),
                          static_cast<DWORD>(data.size()));
  }

  Long QueryValueEx(RegKey key, const Text& valueName, std::uint32_t& type,
                    std::vector<std::uint8_t>& data, std::uint32_t& size) override {
    std::string name = win32::Ansi(valueName);
    // The system leaves the buffer undefined when the value does not fit; ours stays untouched,
    // so the value is read into a buffer of our own first.
    DWORD capacity = size;
    std::vector<std::uint8_t> scratch(capacity);
    DWORD valueType = 0;
    DWORD length = capacity;
    LONG r = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType,
                              capacity ? scratch.data() : nullptr, &length);
    if (r == ERROR_SUCCESS && capacity == 0 && length > 0) r = ERROR_MORE_DATA;
    if (r == ERROR_SUCCESS) {
      if (data.size() < length) data.resize(length);
      std::copy(scratch.begin(), scratch.begin() + length, data.begin());
      type = valueType;
      size = length;
    } else if (r == ERROR_MORE_DATA) {
      type = valueType;
      size = length;
    }
    return r;
  }

  Long CloseKey(RegKey key) override { return RegCloseKey(ToHkey(key)); }
};

Registry* gRegistry = nullptr;

}  // namespace

Registry& TheRegistry() {
  static Win32Registry system;
  return gRegistry ? *gRegistry : system;
}

Registry* SetRegistry(Registry* registry) { return std::exchange(gRegistry, registry); }

}  // namespace platform
