// A folder's entries on POSIX: names are bytes (UTF-8), sorted as bytes before they become texts.
#include "platform/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"

namespace platform {
namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

EntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::Link;
    default:
      return EntryKind::Other;
  }
}

struct Dir {
  DIR* dir;
  ~Dir() { closedir(dir); }
};

}  // namespace

std::vector<FolderEntry> ListFolder(const Text& folder) {
  if (folder.empty()) Raise(Err::PathNotFound);
  if (folder.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
  const std::string path = ToUtf8(folder);
  DIR* opened = opendir(path.c_str());
  if (!opened)
    Raise(errno == ENOENT || errno == ENOTDIR ? Err::PathNotFound : Err::PathFileAccessError);
  Dir dir{opened};
  // The names go into one buffer, sorted by their places in it: no allocation per name.
  struct Raw {
    std::size_t at, size;
    EntryKind kind;
  };
  std::string names;
  std::vector<Raw> raw;
  errno = 0;
  while (dirent* e = readdir(dir.dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    EntryKind kind = KindOf(e->d_type);
    if (e->d_type == DT_UNKNOWN) {
      // Some file systems do not say: ask, without following a link.
      struct stat st;
      if (fstatat(dirfd(dir.dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
      kind = KindOf(st.st_mode);
    }
    const std::size_t size = std::strlen(n);
    raw.push_back({names.size(), size, kind});
    names.append(n, size);
  }
  if (errno != 0) Raise(Err::PathFileAccessError);
  auto name = [&](const Raw& r) { return std::string_view(names).substr(r.at, r.size); };
  std::sort(raw.begin(), raw.end(), [&](const Raw& a, const Raw& b) { return name(a) < name(b); });
  std::vector<FolderEntry> entries;
  entries.reserve(raw.size());
  for (const Raw& r : raw) entries.push_back({FromUtf8(name(r)), r.kind, names[r.at] == '.'});
  return entries;
}

}  // namespace platform
