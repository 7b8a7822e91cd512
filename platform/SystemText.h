#pragma once
// The system's text: its code page and its locale.
#include "common/Types.h"

namespace platform {

// Installs the system's code page and its locale's upper- and lower-case mapping into the text
// conversions. main() calls it first.
void InstallSystemText();
// Whether the user's locale (setlocale(LC_ALL, "")) has UTF-8 as its character set; POSIX only.
bool LocaleIsUtf8();

}  // namespace platform
