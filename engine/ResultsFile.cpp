#include "engine/ResultsFile.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/BlockSource.h"
#include "platform/File.h"
#include "platform/Shell.h"
#include "runtime/Files.h"
#include "runtime/basUtils.h"

namespace {

// Whether the results file is one of the files to search, however either name is spelled. A
// long list is looked at by the search's threads at once: each name costs a call of the system.
bool ResultsFileIsSearched(const clsBehavior& behavior) {
  const platform::FileIdentity results(behavior.OutputFile());
  if (!results.Exists()) return false;
  const std::vector<Text>& files = behavior.Files();
  std::atomic<bool> found{false};
  auto look = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < files.size() && !found.load(std::memory_order_relaxed);
         i += step)
      if (results.SameAsUnchanged(files[i])) found = true;
  };
  constexpr std::size_t kNamesPerThread = 1024;
  const std::size_t threads =
      std::min<std::size_t>(SearchThreads(), files.size() / kNamesPerThread + 1);
  std::vector<std::thread> helpers;
  bool alone = false;  // a thread that cannot be had: every name is looked at here as well
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(look, t, threads);
  } catch (...) {
    alone = true;
  }
  look(0, alone ? 1 : threads);
  for (std::thread& helper : helpers) helper.join();
  return found;
}

}  // namespace

ResultsFile ResultsFile::Open(const clsBehavior& behavior, int fileNumber) {
  const bool overwrite = behavior.AppendToOutputFile() == False;
  // Results that would later be run as commands would let an options file from someone else run
  // its search text. A file that is replaced loses what made it run; one that is added to keeps
  // it.
  if (platform::ReadAsCommands(behavior.OutputFile()) ||
      (!overwrite && platform::RunsWhenOpened(behavior.OutputFile())))
    return ResultsFile(RuntimeError(Err::PathFileAccessError));
  // Emptying it would destroy a file that was to be searched: it is refused as unusable.
  if (overwrite && ResultsFileIsSearched(behavior))
    return ResultsFile(RuntimeError(Err::PathFileAccessError));
  if (overwrite && FileExists(behavior.OutputFile()) != False) {
    // Another user's file in a shared directory is not ours to delete either.
    try {
      platform::CheckSharedDirectoryRules(behavior.OutputFile());
    } catch (const RuntimeError& e) {
      return ResultsFile(e);
    }
    FileKill(behavior.OutputFile());
  }
  ResultsFile opened;
  try {
    FileOpen(fileNumber, behavior.OutputFile(), OpenMode::Append);
  } catch (const RuntimeError& e) {
    if (e.Number() > 0) return ResultsFile(e);
  }
  opened.open_ = true;
  return opened;
}
