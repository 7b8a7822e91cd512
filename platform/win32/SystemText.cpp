// The system's ANSI code page and the user's locale's case mapping, as tables: the text
// conversions ask for them a character at a time.
#include "platform/SystemText.h"

#include <memory>

#include "common/Text.h"
#include "platform/Paths.h"
#include "platform/win32/Win32.h"

namespace platform {
namespace {

// The ANSI code page byte by byte. A byte the system cannot convert stands for the character of
// the same number, and no character is given to two bytes, so every byte survives a round trip.
// Code pages of more than one byte per character cannot be read a byte at a time: they keep the
// built-in table.
bool AnsiTable(CodePageTable& table) {
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1) return false;
  std::unique_ptr<bool[]> taken(new bool[65536]());
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    wchar_t c = 0;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) != 1 ||
        taken[static_cast<char16_t>(c)])
      c = static_cast<wchar_t>(b);
    table[b] = static_cast<char16_t>(c);
    taken[table[b]] = true;
  }
  return true;
}

struct CaseTables {
  std::unique_ptr<char16_t[]> upper{new char16_t[65536]};
  std::unique_ptr<char16_t[]> lower{new char16_t[65536]};
};

// One character of the locale's mapping; a character the locale maps to more than one, or not
// at all, stays as it is.
char16_t MapOne(char16_t c, DWORD flags) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  wchar_t in = static_cast<wchar_t>(c), out[4] = {};
  int n = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, &in, 1, out, 4,
                        nullptr, nullptr, 0);
  return n == 1 ? static_cast<char16_t>(out[0]) : c;
}

const CaseTables& Tables() {
  static const CaseTables tables = [] {
    CaseTables t;
    for (int i = 0; i < 65536; ++i) {
      t.upper[i] = MapOne(static_cast<char16_t>(i), LCMAP_UPPERCASE);
      t.lower[i] = MapOne(static_cast<char16_t>(i), LCMAP_LOWERCASE);
    }
    return t;
  }();
  return tables;
}

char16_t LocaleUpper(char16_t c) { return Tables().upper[c]; }
char16_t LocaleLower(char16_t c) { return Tables().lower[c]; }

}  // namespace

void InstallSystemText() {
  CodePageTable table{};
  if (AnsiTable(table)) SetCodePage(table);
  Tables();
  SetUpperCaseMapping(&LocaleUpper, &LocaleLower);
}

std::filesystem::path NativePath(const Text& name) {
  return std::filesystem::path(std::wstring(name.begin(), name.end()));
}

Text PathText(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return Text(wide.begin(), wide.end());
}

char16_t PathSeparator() { return u'\\'; }

}  // namespace platform
