#include "basTolva.h"

#include <new>
#include <optional>

#include "BlockSource.h"
#include "ByteSearch.h"
#include "Checked.h"
#include "FileScan.h"
#include "Files.h"
#include "ResultWriter.h"
#include "RuntimeError.h"
#include "SearchAhead.h"
#include "Text.h"
#include "basErrorHandler.h"

namespace {

constexpr int kSearchedFile = 1;

// The needle of the run in progress. It depends only on the search text and the case setting,
// which no file of the run changes, so the run builds it once for all its files.
const Needle* gRunNeedle = nullptr;

class RunNeedle {
 public:
  explicit RunNeedle(const clsBehavior& behavior)
      : needle_(behavior.Target(), behavior.CaseSensitive() != False) {
    gRunNeedle = &needle_;
  }
  ~RunNeedle() { gRunNeedle = nullptr; }
  RunNeedle(const RunNeedle&) = delete;
  RunNeedle& operator=(const RunNeedle&) = delete;

 private:
  const Needle needle_;
};

void CloseIgnoringErrors(int fileNumber) {
  try {
    FileClose(fileNumber);
  } catch (const RuntimeError&) {
  }
}

// Gives the effects that searching the entry at index i gave on a worker, as SearchFile would
// have given them, and returns its total.
Integer Replay(Integer i, clsBehavior& behavior, const FileRecord& record) {
  if (record.kind == FileRecord::Kind::InTurn) return SearchFile(i, behavior);
  ResultWriter writer(behavior);
  writer.StartFile();
  behavior.FileToSearch(behavior.FileGet(Add16(i, 1)));
  auto report = [&](const RuntimeError& e) {
    if (e.Number() != Err::InputPastEndOfFile) ReportError(behavior.FileToSearch(), e);
  };
  if (record.kind == FileRecord::Kind::OpenFailed) {
    report(*record.error);
    return 0;
  }
  const Integer show = behavior.DisplayFileNames();
  if (show == DisplayFileNames_Always) writer.FileName();
  std::size_t from = 0;
  for (std::size_t end : record.ends) {
    writer.ResultLine(std::string_view(record.lines).substr(from, end - from));
    from = end;
  }
  if (record.error) {
    report(*record.error);
    return record.total;
  }
  if (show == DisplayFileNames_NoMatch && !record.anyQualified) writer.FileName();
  return record.total;
}

}  // namespace

Integer Tolva(clsBehavior& pBehavior, TextSink* pResultsBox) {
  if (!StartResults(pBehavior, pResultsBox)) return 0;
  Integer total = 0;
  try {
    std::optional<RunNeedle> needle;
    needle.emplace(pBehavior);
    const Integer n = pBehavior.FileCount();
    SearchAhead ahead(pBehavior, *gRunNeedle, n, SearchThreads());
    for (Integer i = 0; i < n; ++i)
      total = Add16(
          total, ahead.Active() ? Replay(i, pBehavior, ahead.Take(i)) : SearchFile(i, pBehavior));
    EndResults(pBehavior);
  } catch (...) {
    ReportError(u"Tolva()", TrappedError());
    CloseIgnoringErrors(kSearchedFile);
    AbandonResults(pBehavior);
  }
  return total;
}

Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior) {
  FileScan scan;
  try {
    ResultWriter writer(pBehavior);
    writer.StartFile();
    pBehavior.FileToSearch(pBehavior.FileGet(Add16(pFileIndex, 1)));
    FileOpen(kSearchedFile, pBehavior.FileToSearch(), OpenMode::Input);
    const Integer show = pBehavior.DisplayFileNames();
    if (show == DisplayFileNames_Always) writer.FileName();
    std::optional<Needle> own;  // searched outside a run
    const Needle& needle =
        gRunNeedle ? *gRunNeedle
                   : own.emplace(pBehavior.Target(), pBehavior.CaseSensitive() != False);
    scan.Run(FileHandleOf(kSearchedFile), true, needle, ScanSettings::Of(pBehavior), writer);
    if (show == DisplayFileNames_NoMatch && !scan.AnyQualified()) writer.FileName();
    FileClose(kSearchedFile);
    return scan.Total();
  } catch (...) {
    const RuntimeError e = TrappedError();
    if (e.Number() != Err::InputPastEndOfFile) ReportError(pBehavior.FileToSearch(), e);
    CloseIgnoringErrors(kSearchedFile);
    return scan.Total();
  }
}

void DisplayFileName(clsBehavior& pBehavior) { ResultWriter(pBehavior).FileName(); }

void Output(const Text& pText, clsBehavior& pBehavior, Boolean pLineEnd) {
  ResultWriter(pBehavior).Write(pText, pLineEnd != False);
}

Text MatchCountText(Integer matches) {
  return DecimalText(matches) + (matches == 1 ? u" match" : u" matches") + u" found";
}
