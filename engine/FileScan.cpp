#include "FileScan.h"

#include <optional>

#include "LineSplitter.h"
#include "RuntimeError.h"

namespace {

constexpr Integer kMaxTotal = INT16_MAX;

}  // namespace

ScanSettings ScanSettings::Of(clsBehavior& behavior) {
  ScanSettings s;
  s.rules = MatchRules{behavior.MatchWholeWordsOnly() != False, behavior.MatchesPerLine()};
  s.numbered = behavior.DisplayLineNumbers() != False;
  s.wantText = behavior.DisplayLineOfText() != False;
  return s;
}

void FileScan::Run(SystemFile& file, bool mayView, const Needle& needle,
                   const ScanSettings& settings, QualifiedLines& sink) {
  const ScanTuning& tuning = TheScanTuning();
  const std::uint64_t length = file.Length();
  const std::unique_ptr<BlockSource> source = OpenBlockSource(file, mayView);
  // A file too short to hold more lines than can be numbered need not have them counted; one
  // that tells no length may hold any number.
  const bool mayPassLimit = length == 0 || length > static_cast<std::uint64_t>(tuning.lineLimit);
  LineSplitter lines(*source, needle, settings.numbered, tuning.lineLimit, mayPassLimit);
  const MatchRules& rules = settings.rules;
  while (std::optional<Line> line = lines.Next()) {
    LineCount count = CountLine(line->bytes, line->first, needle, rules);
    if (line->open && settings.wantText && count.Qualifies(rules)) {
      *line = lines.Whole();
      count = CountLine(line->bytes, line->first, needle, rules);
    }
    // As if the occurrences were added one by one: the line is reported when its count reaches
    // MatchesPerLine before the file total runs out.
    const Integer room = static_cast<Integer>(kMaxTotal - total_);
    if (count.Qualifies(rules) && rules.matchesPerLine <= room) {
      anyQualified_ = true;
      sink.Qualified(line->number, line->bytes);
    }
    if (count.accepted > room) {
      total_ = kMaxTotal;
      Raise(Err::Overflow);
    }
    total_ = static_cast<Integer>(total_ + count.accepted);
    if (count.beyondLimit) Raise(Err::Overflow);
  }
}
