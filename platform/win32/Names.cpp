#include "platform/win32/Names.h"

#include <vector>

namespace platform::win32 {
namespace {

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool StartsWithDrive(const Text& name, std::size_t at) {
  return name.size() > at + 1 && IsDriveLetter(name[at]) && name[at + 1] == u':';
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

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

Text FinalName(HANDLE handle) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < name.size()) return WithoutVerbatimPrefix(FromWide(name.data(), n));
    name.resize(n + 1);
  }
}

namespace {

// The final name of what a name stands for (a directory too), links followed; empty when it
// cannot be opened.
Text FinalNameOf(const Text& name) {
  // No right to the contents is asked for: a file that another program holds still answers.
  HANDLE h =
      CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  Text final = FinalName(h);
  CloseHandle(h);
  return final;
}

// The long form of a full name's last part, as the directory lists it.
Text LongLeaf(const Text& fullName) {
  const std::wstring given = Wide(fullName);
  std::vector<wchar_t> longName(given.size() + MAX_PATH);
  const DWORD n =
      GetLongPathNameW(given.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
  const Text named = n > 0 && n < longName.size() ? FromWide(longName.data(), n) : fullName;
  return named.substr(named.find_last_of(u"\\/") + 1);  // npos + 1 is 0
}

}  // namespace

bool ReachedThroughHiddenLink(const Text& name) {
  if (name.empty() || name.find(u'\0') != Text::npos) return false;
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  // A link the system shows as one is removed by itself.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  const Text full = FullName(name);
  const std::size_t cut = full.find_last_of(u"\\/");
  if (cut == Text::npos) return false;
  const Text file = FinalNameOf(full), folder = FinalNameOf(full.substr(0, cut + 1));
  if (file.empty() || folder.empty()) return false;
  // Where the name is no link, the file is the entry of that name in its directory, wherever the
  // directory itself is.
  const Text entry =
      folder.back() == u'\\' ? folder + LongLeaf(full) : folder + u"\\" + LongLeaf(full);
  return LowerCase(file) != LowerCase(entry);
}

}  // namespace platform::win32
