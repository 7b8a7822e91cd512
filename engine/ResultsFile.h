#pragma once
// The results file of a run and the one verdict on it. The run's start judges the file the
// settings name, once, and prepares it; the verdict stays with the run, and opening the results
// file after the search (ShowResultsFile) asks the same verdict instead of judging again.
//
// A results file is refused (error 75) where results would be run as commands (a start-up
// script, an autostart entry, a batch file, or added to a program: platform::ReadAsCommands,
// platform::RunsWhenOpened), where emptying it would destroy a file that is to be searched, and
// where it is another user's file in a shared directory. Such a file holds nothing of the run.
#include <optional>

#include "common/RuntimeError.h"
#include "engine/clsBehavior.h"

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
  // Refused as unusable: not this run's results, and not opened after the search.
  bool Refused() const { return failure_ && failure_->Number() == Err::PathFileAccessError; }
  // Why it could not be opened, when it could not.
  const std::optional<RuntimeError>& Failure() const { return failure_; }

 private:
  explicit ResultsFile(RuntimeError failure) : failure_(std::move(failure)) {}

  bool open_ = false;
  std::optional<RuntimeError> failure_;
};
