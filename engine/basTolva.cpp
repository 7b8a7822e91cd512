#include "basTolva.h"

#include <new>
#include <optional>

#include "BlockSource.h"
#include "ByteSearch.h"
#include "Checked.h"
#include "Files.h"
#include "LineCount.h"
#include "LineSplitter.h"
#include "ResultWriter.h"
#include "RuntimeError.h"
#include "basErrorHandler.h"

namespace {

constexpr int kSearchedFile = 1;
constexpr Integer kMaxTotal = INT16_MAX;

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

}  // namespace

Integer Tolva(clsBehavior& pBehavior, TextSink* pResultsBox) {
  if (!StartResults(pBehavior, pResultsBox)) return 0;
  Integer total = 0;
  try {
    std::optional<RunNeedle> needle;
    try {
      needle.emplace(pBehavior);
    } catch (const std::bad_alloc&) {
      Raise(Err::OutOfMemory);
    }
    const Integer n = pBehavior.FileCount();
    for (Integer i = 0; i < n; ++i) total = Add16(total, SearchFile(i, pBehavior));
    EndResults(pBehavior);
  } catch (const RuntimeError& e) {
    ReportError(u"Tolva()", e);
    CloseIgnoringErrors(kSearchedFile);
    AbandonResults(pBehavior);
  }
  return total;
}

Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior) {
  Integer total = 0;
  try {
    try {
      ResultWriter writer(pBehavior);
      writer.StartFile();
      pBehavior.FileToSearch(pBehavior.FileGet(Add16(pFileIndex, 1)));
      FileOpen(kSearchedFile, pBehavior.FileToSearch(), OpenMode::Input);
      const Integer show = pBehavior.DisplayFileNames();
      if (show == DisplayFileNames_Always) writer.FileName();

      const std::uint64_t length = FileHandleOf(kSearchedFile).Length();
      const ScanTuning& tuning = TheScanTuning();
      std::optional<Needle> own;  // searched outside a run
      const Needle& needle =
          gRunNeedle ? *gRunNeedle
                     : own.emplace(pBehavior.Target(), pBehavior.CaseSensitive() != False);
      const std::unique_ptr<BlockSource> source = OpenBlockSource(kSearchedFile);
      // A file too short to hold more lines than can be numbered need not have them counted; one
      // that tells no length may hold any number.
      const bool mayPassLimit =
          length == 0 || length > static_cast<std::uint64_t>(tuning.lineLimit);
      LineSplitter lines(*source, needle, pBehavior.DisplayLineNumbers() != False, tuning.lineLimit,
                         mayPassLimit);
      const MatchRules rules{pBehavior.MatchWholeWordsOnly() != False, pBehavior.MatchesPerLine()};
      const bool wantText = pBehavior.DisplayLineOfText() != False;
      bool anyQualified = false;
      while (std::optional<Line> line = lines.Next()) {
        LineCount count = CountLine(line->bytes, line->first, needle, rules);
        if (line->open && wantText && count.Qualifies(rules)) {
          *line = lines.Whole();
          count = CountLine(line->bytes, line->first, needle, rules);
        }
        // As if the occurrences were added one by one: the line is reported when its count
        // reaches MatchesPerLine before the file total runs out.
        const Integer room = static_cast<Integer>(kMaxTotal - total);
        if (count.Qualifies(rules) && rules.matchesPerLine <= room) {
          anyQualified = true;
          writer.Result(line->number, line->bytes);
        }
        if (count.accepted > room) {
          total = kMaxTotal;
          Raise(Err::Overflow);
        }
        total = static_cast<Integer>(total + count.accepted);
        if (count.beyondLimit) Raise(Err::Overflow);
      }

      if (show == DisplayFileNames_NoMatch && !anyQualified) writer.FileName();
      FileClose(kSearchedFile);
      return total;
    } catch (const std::bad_alloc&) {
      Raise(Err::OutOfMemory);
    }
  } catch (const RuntimeError& e) {
    if (e.Number() != Err::InputPastEndOfFile) ReportError(pBehavior.FileToSearch(), e);
    CloseIgnoringErrors(kSearchedFile);
    return total;
  }
}

void DisplayFileName(clsBehavior& pBehavior) { ResultWriter(pBehavior).FileName(); }

void Output(const Text& pText, clsBehavior& pBehavior, Boolean pLineEnd) {
  ResultWriter(pBehavior).Write(pText, pLineEnd != False);
}
