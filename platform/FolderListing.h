#pragma once
// The entries of one folder, for the search's walk through a folder entry.
#include <vector>

#include "common/Types.h"

namespace platform {

enum class EntryKind {
  File,    // a regular file
  Folder,  // a directory
  Link,    // a symbolic link (on Windows any reparse point), never followed
  Other,   // a device, FIFO or socket
};

struct FolderEntry {
  Text name;  // the entry's own name, without its folder
  EntryKind kind = EntryKind::Other;
  // The system's hidden entries: a name that begins with "." on POSIX; the hidden or the system
  // attribute on Windows.
  bool hidden = false;
};

// Every entry of a folder but "." and "..", in the byte order of the names as the system holds
// them (POSIX: their bytes; Windows: their UTF-16 code units), links not followed. Raises 76 when
// the folder is missing and 75 when it cannot be read.
std::vector<FolderEntry> ListFolder(const Text& folder);

}  // namespace platform
