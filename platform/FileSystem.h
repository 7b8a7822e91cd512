#pragma once
// The file system's names: what a name stands for, links, permissions, directories, and the safe
// replacement of a file's content. The rest of the program names files by texts and reaches the
// system's paths through here and File.h only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Types.h"
#include "platform/File.h"

namespace platform {

struct NameStatus {
  bool exists = false;   // the name stands for something
  bool missing = false;  // the system says there is nothing of that name (not: it cannot look)
  FileKind kind = FileKind::Other;
  // The permission bits (rwx for owner, group, others); on Windows 0444 for a read-only file.
  std::uint32_t permissions = 0;
};
// What a name stands for now, links followed.
NameStatus StatusOf(const Text& name);
// Whether anything has the name itself, a link to nothing included.
bool NameTaken(const Text& name);
bool IsSymbolicLink(const Text& name);
// The name with its links resolved as far as what exists (the missing rest kept as it is
// named); false when the system refuses.
bool ResolveLinks(const Text& name, Text& resolved);
// Whether two names stand for one file now, by its device and number alone (links followed),
// however the names are spelled; false when either stands for nothing. Unlike FileIdentity it
// asks nothing that changes while the file is written, so a file that grows is still itself.
bool SameFile(const Text& a, const Text& b);
// Whether a name ends in a part that can name a file ("dir/" does not).
bool HasFileName(const Text& name);
// The directory's name joined with a name in it.
Text JoinPath(const Text& directory, const Text& name);

// Each false when the system refuses.
bool SetPermissions(const Text& name, std::uint32_t permissions);
// The file takes the other name's place at once (rename).
bool RenameFile(const Text& from, const Text& to);
// The directory and every one above it that is missing.
bool MakeDirectories(const Text& name);
// A link named link to target; taken is true when the name was in use.
bool MakeSymbolicLink(const Text& target, const Text& link, bool& taken);
// Removes a name, whatever it is, and says nothing of a failure: for a file of the program's own
// that is not wanted any more.
void DiscardFile(const Text& name);

// Every byte of a regular file (File's Input), raising what File raises.
std::string ReadWholeFile(const Text& name);

// Replaces a file's content, or makes the file, safely. The bytes go to a new file beside it,
// made by this call alone (never through a link: the target's name, its last part cut to 64
// characters, then "." and a number and ".tmp"; what a killed replacement of the same file left
// under such a name goes first), which is given the permissions of the file it
// replaces before anything is written (a private file is never readable by others, not even for a
// moment) and takes the target's place only when complete. A failure after the new file was made
// removes it and raises the program's error for it (75 when the permissions or the place cannot be
// taken). Where no new file can be made beside the target, inPlace runs instead when it is given;
// else the reason is raised.
void ReplaceFile(const Text& target, std::string_view bytes,
                 const std::function<void()>& inPlace = nullptr);

}  // namespace platform
