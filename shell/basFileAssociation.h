#pragma once
// Registers the program as the handler of its options files: three keys below the classes root
// that tell the shell to open such a file with the program and the switch "-f".
#include <cstdint>

#include "common/Types.h"
#include "platform/Registry.h"

// True when every registry step succeeded. Every step runs even after one has failed; nothing
// is undone. Reports a run-time error as "CreateFileAssociation()" and gives false.
Boolean CreateFileAssociation(const Text& extension, const Text& executable);

// The shell's command for opening a document: the running program's own full path and the
// document's placeholder, each in double quotes, around the switch -f.
Text OpenCommand();

// Creates the key (or opens it when it exists) and closes it at once; the creation's result code.
Long CreateRegistryKey(const Text& keyName, platform::RegKey root);

// Writes one value of an existing key below the classes root; the first failing result code, or
// success. When the key cannot be opened nothing is written.
Long SetKeyValue(const Text& keyName, const Text& valueName, const Text& value,
                 std::uint32_t valueType);

// Writes one value of an open key: a text (REG_SZ) as its code-page bytes and one 0 byte, a
// number (REG_DWORD) as four bytes, least significant first. A text that the code page cannot
// hold is written with the wide function instead, as UTF-16 and one 0 character.
Long SetRegistryValue(platform::RegKey key, const Text& valueName, std::uint32_t valueType,
                      const Text& value);
