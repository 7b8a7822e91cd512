#include "engine/ResultsFile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/BlockSource.h"
#include "platform/FileSystem.h"
#include "platform/OpenedFile.h"
#include "platform/Shell.h"
#include "runtime/Files.h"
#include "runtime/basUtils.h"

namespace {

// Whether the file is one of the files to search, however their names are spelled. A long list
// is looked at by the search's threads at once: each name costs a call of the system.
bool IsSearched(const platform::FileIdentity& results, const clsBehavior& behavior) {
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

// Whether an old results file is deleted before the run writes a new one: when it holds
// anything, and when it would run (an execute bit), which a new file does not keep.
bool Replaced(const Text& name) {
  if (FileExists(name) != False) return true;
  return platform::StatusOf(name).kind == platform::FileKind::Regular &&
         platform::RunsWhenOpened(name);
}

}  // namespace

ResultsFile ResultsFile::Refusal() {
  ResultsFile verdict;
  verdict.refused_ = true;
  verdict.failure_.emplace(Err::PathFileAccessError);
  return verdict;
}

ResultsFile ResultsFile::Unopenable(const RuntimeError& e) {
  ResultsFile verdict;
  verdict.failure_.emplace(e);
  return verdict;
}

ResultsFile ResultsFile::Open(const clsBehavior& behavior, int fileNumber) {
  const Text& name = behavior.OutputFile();
  const bool overwrite = behavior.AppendToOutputFile() == False;
  // First by the name, so that nothing is made or deleted where the file would be refused: results
  // that would later be run as commands would let an options file from someone else run its
  // search text. A file that is replaced loses what made it run; one that is added to keeps it.
  if (platform::ReadAsCommands(name) || (!overwrite && platform::RunsWhenOpened(name)))
    return Refusal();
  // Emptying it would destroy a file that was to be searched.
  if (overwrite && IsSearched(platform::FileIdentity(name), behavior)) return Refusal();
  if (overwrite && Replaced(name)) {
    // Another user's file in a shared directory is not ours to delete either.
    try {
      platform::CheckSharedDirectoryRules(name);
    } catch (const platform::FileRefusal&) {
      return Refusal();
    } catch (const RuntimeError& e) {
      return Unopenable(e);
    }
    FileKill(name);
  }
  std::unique_ptr<platform::File> file;
  try {
    file = std::make_unique<platform::File>(name, OpenMode::Append);
  } catch (const platform::FileRefusal&) {
    return Refusal();
  } catch (const RuntimeError& e) {
    return Unopenable(e);
  }
  // Then what was opened, whatever the name stands for by now.
  const platform::OpenedFile about = platform::Describe(*file);
  const platform::FileIdentity identity(*file);
  if ((about.device && !about.nullDevice) || platform::ReadAsCommands(*file) ||
      (!file->Made() && about.kind == platform::FileKind::Regular &&
       platform::RunsWhenOpened(*file)) ||
      (overwrite && !file->Made() && IsSearched(identity, behavior))) {
    file->Unmake();
    return Refusal();
  }
  ResultsFile verdict;
  // Something put there between the deletion and the open: this run's results replace it too.
  if (overwrite && file->Length() > 0) {
    try {
      file->CutBack(file->Length());
    } catch (const RuntimeError& e) {
      return Unopenable(e);
    }
  } else {
    verdict.lengthAtStart_ = file->Length();
  }
  verdict.identity_.emplace(identity);
  FileAdopt(fileNumber, std::move(file), OpenMode::Append);
  verdict.open_ = true;
  return verdict;
}

bool ResultsFile::IsThisFile(const SystemFile& file) const {
  const auto* opened = dynamic_cast<const platform::File*>(&file);
  return identity_ && opened && identity_->SameAs(platform::FileIdentity(*opened));
}
