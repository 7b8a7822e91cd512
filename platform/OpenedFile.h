#pragma once
// An open file judged by its handle, not by its name: what it is, where it really lives, and
// whether the shell or the desktop would run it or read it as commands. A name that another
// program changes after the open changes none of these answers, so a file is opened first and
// judged afterwards (the results file: engine/ResultsFile.h).
#include <cstdint>

#include "common/Types.h"
#include "platform/File.h"

namespace platform {

struct OpenedFile {
  FileKind kind = FileKind::Other;
  // A device of any kind (on POSIX a block or character device; on Windows anything that is not
  // a disk file), and the system's null device among them (/dev/null), which keeps nothing.
  bool device = false;
  bool nullDevice = false;
  // Its full name as the system finds it from the handle (/proc/self/fd on Linux,
  // GetFinalPathNameByHandleW on Windows); empty when the system cannot tell.
  Text path;
};
OpenedFile Describe(const File& file);

// RunsWhenOpened (platform/Shell.h) for this very file: its type by its real name, its mode and
// its first bytes, where the file system gives every file an execute bit (FAT, exFAT, NTFS,
// SMB) by its first bytes alone.
bool RunsWhenOpened(const File& file);
// ReadAsCommands (platform/Shell.h) for the place this very file really is, however it was
// named (links, bind mounts, on POSIX a second hard link to a start-up file of the home).
bool ReadAsCommands(const File& file);

}  // namespace platform
