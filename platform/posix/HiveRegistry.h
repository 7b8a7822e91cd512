#pragma once
// The registry of a system that has none: a hive of plain directories and text files that a
// person can read. Every key is a directory named after the key; its values are in the text file
// "%values.txt" inside it, one line per value: name, type, data. Names are written with "%"
// escapes for the few characters a file name cannot hold safely, so no key name can lead out of
// the hive.
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/Registry.h"

namespace platform {

class HiveRegistry : public Registry {
 public:
  // With an empty directory the hive is the user's: TOLVA_REGISTRY_DIR when it is set, else
  // $XDG_DATA_HOME/tolva/registry, else ~/.local/share/tolva/registry, looked up at every use.
  explicit HiveRegistry(std::filesystem::path directory = {});

  Long CreateKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                   RegKey& result) override;
  Long OpenKeyEx(RegKey root, const Text& subKey, std::uint32_t options, std::uint32_t access,
                 RegKey& result) override;
  Long SetValueEx(RegKey key, const Text& valueName, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override;
  // Stored as given too: the hive keeps the UTF-16 bytes.
  Long SetValueExW(RegKey key, const Text& valueName, std::uint32_t type,
                   const std::vector<std::uint8_t>& data) override;
  Long QueryValueEx(RegKey key, const Text& valueName, std::uint32_t& type,
                    std::vector<std::uint8_t>& data, std::uint32_t& size) override;
  Long CloseKey(RegKey key) override;

  // The hive's directory as it is used now.
  std::filesystem::path Directory() const;

 private:
  struct Key {
    std::filesystem::path dir;
    Text name;  // the full name, root included, as the keys were created
    std::uint32_t access = 0;
  };
  Long Resolve(RegKey parent, const Text& subKey, bool create, Key& key);
  Long Open(RegKey root, const Text& subKey, bool create, std::uint32_t access, RegKey& result);
  bool Find(RegKey handle, Key& key);

  std::filesystem::path directory_;
  std::mutex mutex_;
  std::map<RegKey, Key> open_;
  RegKey next_ = 0x1000;
};

}  // namespace platform
