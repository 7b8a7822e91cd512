#include "engine/basTolva.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <optional>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/FileScan.h"
#include "engine/FolderWalk.h"
#include "engine/SearchAhead.h"
#include "engine/SearchRun.h"
#include "platform/FileSystem.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;

namespace {

constexpr int kSearchedFile = 1;

void ReportFileError(const clsBehavior& behavior, const RuntimeError& e) {
  // Reading past the end gets no message; the total so far still counts.
  if (e.Number() != Err::InputPastEndOfFile) ReportError(behavior.FileToSearch(), e);
}

// The results file among the files to search, read as far as it was long when the run began:
// what this run wrote to it is not searched again.
class AsAtStart final : public SystemFile {
 public:
  AsAtStart(SystemFile& file, std::uint64_t length) : file_(file), left_(length), length_(length) {}
  std::uint64_t Length() const override { return length_; }
  std::size_t Read(void* buffer, std::size_t size) override {
    const std::size_t got =
        file_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
    left_ -= got;
    return got;
  }
  void Write(std::string_view) override { Raise(Err::BadFileMode); }
  std::uint64_t Written() const override { return 0; }
  void CutBack(std::uint64_t) override { Raise(Err::BadFileMode); }
  void Close() override { file_.Close(); }

 private:
  SystemFile& file_;
  std::uint64_t left_;
  const std::uint64_t length_;
};

// A listed entry that the search cannot open because it is a folder.
bool IsFolderEntry(const Text& name, const RuntimeError& e) {
  return e.Number() == Err::PathFileAccessError &&
         platform::StatusOf(name).kind == platform::FileKind::Directory;
}

void SearchFolder(const Text& folder, SearchRun& run, Integer& total);

// Searches the file named by FileToSearch in its turn, through the file table. A file reached
// through a folder that is binary, or is the results file, is left out; a listed entry that is a
// folder sets folder and is left to the caller.
Integer SearchInTurn(SearchRun& run, bool throughFolder, bool& folder) {
  clsBehavior& behavior = run.Behavior();
  // The results file found in a folder is not searched: the run would find its own results in it
  // and write them again.
  if (throughFolder && run.Settings().toFile &&
      platform::SameFile(behavior.FileToSearch(), behavior.OutputFile()))
    return 0;
  FileScan scan;
  try {
    FileSink sink(run);
    // Closed on every way out; after an error, before the error is reported.
    OwnedFile searched(kSearchedFile, behavior.FileToSearch(), OpenMode::Input);
    if (throughFolder &&
        IsBinaryFile(FileHandleOf(kSearchedFile), run.Settings().scan.tuning.blockSize)) {
      searched.Close();
      return 0;
    }
    sink.Opened();
    SystemFile& opened = FileHandleOf(kSearchedFile);
    if (!run.Results().IsThisFile(opened)) {
      scan.Run(opened, true, run.TheNeedle(), run.Settings().scan, sink);
    } else if (run.Results().LengthAtStart() > 0) {
      AsAtStart before(opened, run.Results().LengthAtStart());
      scan.Run(before, true, run.TheNeedle(), run.Settings().scan, sink);
    }
    sink.Finished(scan.AnyQualified());
    searched.Close();
    return scan.Total();
  } catch (...) {
    const RuntimeError e = TrappedError();
    if (!throughFolder && IsFolderEntry(behavior.FileToSearch(), e)) {
      folder = true;
      return 0;
    }
    ReportFileError(behavior, e);
    return scan.Total();
  }
}

// Searches the entry at index i in its turn and adds what it found to total: a file through the
// file table, a folder walked.
void SearchInTurn(Integer i, SearchRun& run, Integer& total) {
  clsBehavior& behavior = run.Behavior();
  try {
    behavior.FileToSearch(behavior.FileGet(Add16(i, 1)));
  } catch (...) {
    FileSink sink(run);
    ReportFileError(behavior, TrappedError());
    return;
  }
  bool folder = false;
  const Integer found = SearchInTurn(run, false, folder);
  if (folder)
    SearchFolder(behavior.FileToSearch(), run, total);
  else
    total = Add16(total, found);
}

// Gives the effects that searching the file named by FileToSearch gave on a worker, as
// searching it in its turn would have given them, and returns its total. A listed entry that is
// a folder sets folder and is left to the caller.
Integer Replay(SearchRun& run, const FileRecord& record, bool throughFolder, bool& folder) {
  clsBehavior& behavior = run.Behavior();
  if (record.kind == FileRecord::Kind::InTurn) return SearchInTurn(run, throughFolder, folder);
  if (record.kind == FileRecord::Kind::Binary) return 0;
  if (record.kind == FileRecord::Kind::OpenFailed && !throughFolder &&
      IsFolderEntry(behavior.FileToSearch(), *record.error)) {
    folder = true;
    return 0;
  }
  FileSink sink(run);
  if (record.kind == FileRecord::Kind::OpenFailed) {
    ReportFileError(behavior, *record.error);
    return 0;
  }
  sink.Opened();
  if (record.anyQualified) sink.Made(record.lines);
  if (record.error) {
    ReportFileError(behavior, *record.error);
    return record.total;
  }
  sink.Finished(record.anyQualified);
  return record.total;
}

// The same for the entry at index i, adding what it found to total.
void Replay(Integer i, SearchRun& run, const FileRecord& record, Integer& total) {
  if (record.kind == FileRecord::Kind::InTurn) return SearchInTurn(i, run, total);
  clsBehavior& behavior = run.Behavior();
  behavior.FileToSearch(behavior.FileGet(Add16(i, 1)));
  bool folder = false;
  const Integer found = Replay(run, record, false, folder);
  if (folder)
    SearchFolder(behavior.FileToSearch(), run, total);
  else
    total = Add16(total, found);
}

// A stretch of a folder's files, searched ahead as the files of a list are.
struct Stretch {
  std::vector<FolderItem> items;  // their names moved to names
  std::vector<Text> names;
  std::unique_ptr<SearchAhead> ahead;
};

// The files of a folder entry, taken from its walk a stretch at a time, each file's total added
// to the run's as it comes. A few stretches are searched ahead at once, so that the workers go on
// while the run searches a large file in its turn. An overflow passes to the run's trap with the
// total reached before it.
void SearchFolder(const Text& folder, SearchRun& run, Integer& total) {
  constexpr std::size_t kStretch = 4096, kStretchesAhead = 2;
  // The first stretch is short, so that the search begins as soon as the walk has found a few.
  std::size_t size = kStretch / 8;
  clsBehavior& behavior = run.Behavior();
  // The walk is the slower part: one processor of the search's is left to it.
  const unsigned processors = SearchThreads(run.Settings().scan.tuning);
  const unsigned threads = processors > 2 ? processors - 1 : processors;
  FolderFeed feed(folder);
  std::deque<std::unique_ptr<Stretch>> stretches;
  bool walked = false;
  // Starts the search of the next stretch; with wait false, only when the walk has it ready.
  auto next = [&](bool wait) {
    if (walked || stretches.size() >= kStretchesAhead || (!wait && !feed.Ready(size))) return;
    auto stretch = std::make_unique<Stretch>();
    stretch->items = feed.Take(size);
    size = kStretch;
    if (stretch->items.empty()) {
      walked = true;
      return;
    }
    stretch->names.reserve(stretch->items.size());
    for (FolderItem& item : stretch->items) stretch->names.push_back(std::move(item.name));
    stretch->ahead = std::make_unique<SearchAhead>(run, stretch->names, threads);
    stretches.push_back(std::move(stretch));
  };
  next(true);
  while (!stretches.empty()) {
    Stretch& at = *stretches.front();
    SearchAhead& ahead = *at.ahead;
    for (std::size_t k = 0; k < at.items.size(); ++k) {
      if (k % 256 == 0) next(false);
      behavior.FileToSearch(at.names[k]);
      if (at.items[k].error) {
        FileSink sink(run);
        ReportFileError(behavior, *at.items[k].error);
        if (ahead.Active()) ahead.Take(static_cast<Integer>(k));
        continue;
      }
      bool unused = false;
      total = Add16(total, ahead.Active()
                               ? Replay(run, ahead.Take(static_cast<Integer>(k)), true, unused)
                               : SearchInTurn(run, true, unused));
    }
    stretches.pop_front();
    if (stretches.empty()) next(true);
  }
}

}  // namespace

Integer Tolva(clsBehavior& pBehavior, TextSink* pResultsBox) {
  SearchRun run(pBehavior, pResultsBox);
  return Tolva(run);
}

Integer Tolva(SearchRun& run) {
  if (!run.Start()) return 0;
  Integer total = 0;
  try {
    run.TheNeedle();
    const Integer n = run.Behavior().FileCount();
    SearchAhead ahead(run, n, SearchThreads(run.Settings().scan.tuning));
    for (Integer i = 0; i < n; ++i) {
      if (ahead.Active())
        Replay(i, run, ahead.Take(i), total);
      else
        SearchInTurn(i, run, total);
    }
    run.End();
  } catch (...) {
    ReportError(u"Tolva()", TrappedError());
    run.Abandon();
  }
  return total;
}

Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior) {
  Integer total = 0;
  if (SearchRun* run = SearchRun::Current(pBehavior)) {
    SearchInTurn(pFileIndex, *run, total);
    return total;
  }
  SearchRun outside(pBehavior, gResultsBox);  // searched outside a run
  SearchInTurn(pFileIndex, outside, total);
  return total;
}

void DisplayFileName(clsBehavior& pBehavior) {
  if (SearchRun* run = SearchRun::Current(pBehavior)) return run->FileName();
  SearchRun(pBehavior, gResultsBox).FileName();
}

void Output(const Text& pText, clsBehavior& pBehavior, Boolean pLineEnd) {
  if (SearchRun* run = SearchRun::Current(pBehavior)) return run->Write(pText, pLineEnd != False);
  SearchRun(pBehavior, gResultsBox).Write(pText, pLineEnd != False);
}

Text MatchCountText(Integer matches) {
  // Zero takes the plural: "0 matches found".
  return DecimalText(matches) + (matches == 1 ? u" match" : u" matches") + u" found";
}
