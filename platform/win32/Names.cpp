#include "platform/win32/Names.h"

#include <vector>

#include "platform/win32/Win32.h"

namespace platform::win32 {
namespace {

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool StartsWithDrive(const Text& name, std::size_t at) {
  return name.size() > at + 1 && IsDriveLetter(name[at]) && name[at + 1] == u':';
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The name without a "\\?\" or "\\.\" prefix that only turns the system's own resolving off:
// "\\?\C:\x" is C:\x, "\\?\UNC\host\share\x" is \\host\share\x.
Text WithoutVerbatimPrefix(const Text& name) {
  if (name.size() < 4 || !IsSeparator(name[0]) || !IsSeparator(name[1]) ||
      (name[2] != u'?' && name[2] != u'.') || !IsSeparator(name[3]))
    return name;
  if (StartsWithDrive(name, 4)) return name.substr(4);
  if (name[2] == u'?' && name.size() > 8 && LowerCase(name.substr(4, 3)) == u"unc" &&
      IsSeparator(name[7]))
    return u"\\\\" + name.substr(8);
  return name;
}

}  // namespace

Text LowerCase(Text text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

Text FullName(const Text& name) {
  if (name.empty() || name.find(u'\0') != Text::npos) return name;
  const std::wstring given = Wide(WithoutVerbatimPrefix(name));
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::vector<wchar_t> full(needed + 1);
  const DWORD n =
      GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return name;
  return WithoutVerbatimPrefix(FromWide(full.data(), n));
}

bool NamesStream(const Text& fullName) {
  const std::size_t from = StartsWithDrive(fullName, 0) ? 2 : 0;
  return fullName.find(u':', from) != Text::npos;
}

Text LeafOf(const Text& fullName) {
  const std::size_t at = fullName.find_last_of(u"\\/");
  Text leaf = at == Text::npos ? fullName : fullName.substr(at + 1);
  if (at == Text::npos && StartsWithDrive(leaf, 0)) leaf.erase(0, 2);  // "C:name"
  while (!leaf.empty() && (leaf.back() == u'.' || leaf.back() == u' ')) leaf.pop_back();
  return leaf;
}

}  // namespace platform::win32
