// The POSIX code page and case mapping. The code page is the locale's character set: UTF-8 where
// the locale says so (the usual case), else Windows-1252, byte for byte, so that files move
// between the systems unchanged. The case mapping is that of the user's locale where it is a
// UTF-8 one, else C.UTF-8's.
#include "platform/SystemText.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <clocale>
#include <cwctype>

#include "common/Text.h"
#include "platform/Paths.h"

namespace platform {
namespace {

locale_t CaseLocale() {
  static locale_t loc = [] {
    const char* names[] = {"", "C.UTF-8", "C.utf8", "en_US.UTF-8"};
    for (const char* name : names) {
      locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
      if (!l) continue;
      // A locale that maps a non-ASCII letter is a Unicode one; the C locale maps none.
      if (towupper_l(0xE0, l) == 0xC0) return l;
      freelocale(l);
    }
    return static_cast<locale_t>(0);
  }();
  return loc;
}

char16_t LocaleUpper(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  wint_t u = towupper_l(c, CaseLocale());
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t LocaleLower(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  wint_t l = towlower_l(c, CaseLocale());
  return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

}  // namespace

bool LocaleIsUtf8() {
  std::setlocale(LC_ALL, "");
  const char* set = nl_langinfo(CODESET);
  bool utf8 = set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
  // Numbers are read and written the program's own way, whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  return utf8;
}

void InstallSystemText() {
  SetCodePage(Windows1252());
  SetUtf8CodePage(LocaleIsUtf8());
  if (CaseLocale()) SetUpperCaseMapping(&LocaleUpper, &LocaleLower);
}

std::filesystem::path NativePath(const Text& name) { return std::filesystem::path(ToUtf8(name)); }

Text PathText(const std::filesystem::path& path) { return FromUtf8(path.native()); }

char16_t PathSeparator() { return u'/'; }

}  // namespace platform
