#include "engine/basTolva.h"

#include <new>
#include <optional>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/FileScan.h"
#include "engine/SearchAhead.h"
#include "engine/SearchRun.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;

namespace {

constexpr int kSearchedFile = 1;

void CloseIgnoringErrors(int fileNumber) {
  try {
    FileClose(fileNumber);
  } catch (const RuntimeError&) {
  }
}

void ReportFileError(const clsBehavior& behavior, const RuntimeError& e) {
  if (e.Number() != Err::InputPastEndOfFile) ReportError(behavior.FileToSearch(), e);
}

// Searches the entry at index i in its turn, through the file table.
Integer SearchInTurn(Integer i, SearchRun& run) {
  clsBehavior& behavior = run.Behavior();
  FileScan scan;
  try {
    FileSink sink(run);
    behavior.FileToSearch(behavior.FileGet(Add16(i, 1)));
    FileOpen(kSearchedFile, behavior.FileToSearch(), OpenMode::Input);
    sink.Opened();
    scan.Run(FileHandleOf(kSearchedFile), true, run.TheNeedle(), run.Settings().scan, sink);
    sink.Finished(scan.AnyQualified());
    FileClose(kSearchedFile);
    return scan.Total();
  } catch (...) {
    ReportFileError(behavior, TrappedError());
    CloseIgnoringErrors(kSearchedFile);
    return scan.Total();
  }
}

// Gives the effects that searching the entry at index i gave on a worker, as searching it in
// its turn would have given them, and returns its total.
Integer Replay(Integer i, SearchRun& run, const FileRecord& record) {
  if (record.kind == FileRecord::Kind::InTurn) return SearchInTurn(i, run);
  clsBehavior& behavior = run.Behavior();
  FileSink sink(run);
  behavior.FileToSearch(behavior.FileGet(Add16(i, 1)));
  if (record.kind == FileRecord::Kind::OpenFailed) {
    ReportFileError(behavior, *record.error);
    return 0;
  }
  sink.Opened();
  std::size_t from = 0;
  for (std::size_t end : record.ends) {
    sink.ResultLine(std::string_view(record.lines).substr(from, end - from));
    from = end;
  }
  if (record.error) {
    ReportFileError(behavior, *record.error);
    return record.total;
  }
  sink.Finished(record.anyQualified);
  return record.total;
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
    SearchAhead ahead(run, n, SearchThreads());
    for (Integer i = 0; i < n; ++i)
      total = Add16(total, ahead.Active() ? Replay(i, run, ahead.Take(i)) : SearchInTurn(i, run));
    run.End();
  } catch (...) {
    ReportError(u"Tolva()", TrappedError());
    CloseIgnoringErrors(kSearchedFile);
    run.Abandon();
  }
  return total;
}

Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior) {
  if (SearchRun* run = SearchRun::Current(pBehavior)) return SearchInTurn(pFileIndex, *run);
  SearchRun outside(pBehavior, gResultsBox);  // searched outside a run
  return SearchInTurn(pFileIndex, outside);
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
  return DecimalText(matches) + (matches == 1 ? u" match" : u" matches") + u" found";
}
