#pragma once
// A folder entry of the list stands for every regular file below it, in a fixed order: a
// folder's entries in the byte order of their names, a subfolder's files where the subfolder
// stands. Hidden entries, links (to files or folders) and what is neither file nor folder are
// left out; a folder that cannot be read is an item of its own, which the run reports where it
// stands, and the walk goes on. The walk runs on a thread of its own ahead of the run, a bounded
// stretch of items ahead, so that memory stays flat however large the tree.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Types.h"
#include "engine/BlockSource.h"
#include "platform/SystemFile.h"

struct FolderItem {
  Text name;                          // a file's full name, or the folder that could not be read
  std::optional<RuntimeError> error;  // set for a folder that could not be read
};

// Calls found for every item below folder, in order, on the calling thread; stops early, with
// false, when found returns false.
bool WalkFolder(const Text& folder, const std::function<bool(FolderItem)>& found);

// Whether a file reached through a folder is left out as binary: the start of its first block
// holds a NUL byte and it does not begin with a UTF-16 byte-order mark.
bool IsBinaryStart(std::string_view firstBlock);
// The same for an open file, looked at from its start (its first blockSize bytes, the run's read
// block); the file is left where it was (at its start). A file whose start cannot be read is not
// binary: its scan meets the failure.
bool IsBinaryFile(SystemFile& file, std::size_t blockSize);
// The same for a file about to be read from its start, without reading its first block twice:
// file becomes one that hands the bytes already read to its reader first. For one file at a time
// on a thread.
bool IsBinaryStartOf(std::unique_ptr<SystemFile>& file, std::size_t blockSize);
inline bool IsBinaryStartOf(std::unique_ptr<SystemFile>& file) {
  return IsBinaryStartOf(file, TheScanTuning().blockSize);
}

// The items of one folder entry, walked on a thread of its own while the run takes them.
class FolderFeed {
 public:
  explicit FolderFeed(Text folder);
  // Stops the walk and waits for its thread.
  ~FolderFeed();
  FolderFeed(const FolderFeed&) = delete;
  FolderFeed& operator=(const FolderFeed&) = delete;

  // The next items: most of them, waiting for the walk to give them, or fewer at the end of the
  // walk; none once the walk has ended and every item has been taken.
  std::vector<FolderItem> Take(std::size_t most);
  // Whether Take(most) would give its items without waiting.
  bool Ready(std::size_t most);

 private:
  void Walk();

  const Text folder_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<FolderItem> items_;
  bool ended_ = false, stop_ = false;
  bool waits_ = true;       // false when the walk is made whole before the run takes anything
  std::size_t wanted_ = 1;  // the items the run waits for
  std::thread walker_;
};

// The folder's name followed by one of its entries' names.
Text FolderChild(const Text& folder, const Text& name);
