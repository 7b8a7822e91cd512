#include "shell/basFileAssociation.h"

#include <vector>

#include "common/Checked.h"
#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Paths.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "shell/basDesktopAssociation.h"

namespace {
// Query and set values, create and enumerate subkeys, notify, create link.
constexpr std::uint32_t kAccess = 0x3F;
}  // namespace

Text OpenCommand() {
  // Quoted both: a blank in the program's path or in the document's must not split either.
  return u"\"" + platform::ExecutablePath() + u"\" -f \"%1\"";
}

Long CreateRegistryKey(const Text& keyName, platform::RegKey root) {
  platform::RegistryKey key;
  return key.Create(root, keyName, platform::kOptionNonVolatile, kAccess);
}

Long SetRegistryValue(platform::RegKey key, const Text& valueName, std::uint32_t valueType,
                      const Text& value) {
  std::vector<std::uint8_t> data;
  if (valueType == platform::kRegDword) {
    double number;
    if (!TryParseNumber(value, number)) Raise(Err::TypeMismatch);
    auto v = static_cast<std::uint32_t>(CLng(number));
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  } else if (!CodePageHolds(value)) {
    // The wide function keeps what the code page would turn into '?': UTF-16 and a 0 character.
    for (char16_t c : value) {
      data.push_back(static_cast<std::uint8_t>(c & 0xFF));
      data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    data.insert(data.end(), {0, 0});
    return platform::TheRegistry().SetValueExW(key, valueName, valueType, data);
  } else {
    std::string bytes = ToCodePage(value);
    data.assign(bytes.begin(), bytes.end());
    data.push_back(0);
  }
  return platform::TheRegistry().SetValueEx(key, valueName, valueType, data);
}

Long SetKeyValue(const Text& keyName, const Text& valueName, const Text& value,
                 std::uint32_t valueType) {
  platform::RegistryKey key;
  Long result = key.Open(platform::kClassesRoot, keyName, kAccess);
  if (result != platform::kSuccess) return result;
  result = SetRegistryValue(key.Handle(), valueName, valueType, value);
  Long closed = key.Close();
  return result != platform::kSuccess ? result : closed;
}

Boolean CreateFileAssociation(const Text& extension, const Text& executable) {
  try {
    const Text documentClass = executable + u".Document";
    const Text command = documentClass + u"\\shell\\open\\command";
    bool ok = true;
    auto step = [&ok](Long result) { ok = ok && result == platform::kSuccess; };
    step(CreateRegistryKey(u"." + extension, platform::kClassesRoot));
    step(SetKeyValue(u"." + extension, u"", documentClass, platform::kRegSz));
    step(CreateRegistryKey(command, platform::kClassesRoot));
    step(SetKeyValue(documentClass, u"", executable + u" Document", platform::kRegSz));
    step(SetKeyValue(command, u"", OpenCommand(), platform::kRegSz));
    // Linux desktops read none of the registry: they learn of the files their own way.
    ok = CreateDesktopAssociation(extension, executable) && ok;
    return ToBoolean(ok);
  } catch (...) {
    ReportError(u"CreateFileAssociation()", TrappedError());
  }
  return False;
}
