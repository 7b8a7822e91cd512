#pragma once
// The scan of one open file: it is read in large blocks, the search text is looked for in the
// whole block at once, and only the lines that hold it go through the line rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ByteSearch.h"
#include "Types.h"

// Receives each line at the moment it qualifies.
class QualifiedLines {
 public:
  virtual ~QualifiedLines() = default;
  // lineNumber is 0 unless line numbers were asked for. line holds the line's bytes; when its
  // text was not asked for, a very long line may be given by its beginning only.
  virtual void Qualified(Long lineNumber, std::string_view line) = 0;
};

struct ScanRules {
  bool wholeWords = false;
  Integer matchesPerLine = 1;
  bool lineNumbers = false;
  bool lineText = false;  // a qualifying line must be handed over whole
  // The file may hold more lines than the line number can count: every line is counted so that
  // the scan stops with the overflow error where the count runs out.
  bool checkLineCount = false;
};

// The size of one read, the highest line number, from which length on a file is mapped into
// memory instead of read, and how much of it at a time; tests make them small.
struct ScanTuning {
  std::size_t blockSize = 1 << 20;
  Long lineLimit = INT32_MAX;
  std::uint64_t mapFrom = 8 << 20;
  std::size_t mapWindow = 4 << 20;
};
ScanTuning& TheScanTuning();

// Scans the open file under fileNumber, named name and length bytes long when it was opened,
// to its end (no further than that length). total counts the accepted occurrences as they are
// found and keeps its value when a run-time error ends the scan (6: a position, a count or the
// line number beyond its range; 57: a read failure). anyQualified tells whether a line
// qualified.
void ScanLines(int fileNumber, const Text& name, std::uint64_t length, const Needle& needle,
               const ScanRules& rules, QualifiedLines& sink, Integer& total, bool& anyQualified);
