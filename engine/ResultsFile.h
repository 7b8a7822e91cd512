#pragma once
// The results file of a run and the one verdict on it. The run's start judges the file the
// settings name, once, and prepares it; the verdict stays with the run, and opening the results
// file after the search (ShowResultsFile) asks the same verdict instead of judging again.
//
// The file is opened first and judged afterwards by what was opened (platform/OpenedFile.h): its
// identity against the files to search, its type, and the place it really is, so that a name
// changed between a look and the open changes nothing; the run writes through that very handle.
// It is refused (error 75) where results would be run as commands (platform::ReadAsCommands; and
// when appended to, a file that runs: platform::RunsWhenOpened), where emptying it would destroy a
// file that is to be searched, where it is another user's file or link in a shared directory,
// and where it is a device other than the null device. A refused file holds nothing of the run,
// and a file the open made for it is removed again.
#include <cstdint>
#include <optional>

#include "common/RuntimeError.h"
#include "engine/clsBehavior.h"
#include "platform/File.h"
#include "platform/SystemFile.h"

class ResultsFile {
 public:
  // No verdict: results go to no file, or no run has judged one. Nothing is refused.
  ResultsFile() = default;

  // Judges the results file of these settings and, when it may take results, prepares it: an old
  // one is deleted unless appended to (a failure to delete it is not trapped and reaches the
  // caller), then it is opened for appending under fileNumber. The verdict says whether it was.
  static ResultsFile Open(const clsBehavior& behavior, int fileNumber);

  // Open under the file number given to Open.
  bool IsOpen() const { return open_; }
  // Refused by a rule: not this run's results, and not opened after the search. A file that
  // merely could not be opened (missing folder, a read-only file, no name) is not refused.
  bool Refused() const { return refused_; }
  // Why it could not be opened, when it could not.
  const std::optional<RuntimeError>& Failure() const { return failure_; }

  // Whether an open file is this results file, and how long it was when the run began: a
  // results file that is searched is searched that far.
  bool IsThisFile(const SystemFile& file) const;
  std::uint64_t LengthAtStart() const { return lengthAtStart_; }

 private:
  static ResultsFile Refusal();
  static ResultsFile Unopenable(const RuntimeError& e);

  bool open_ = false;
  bool refused_ = false;
  std::optional<RuntimeError> failure_;
  std::optional<platform::FileIdentity> identity_;
  std::uint64_t lengthAtStart_ = 0;
};
