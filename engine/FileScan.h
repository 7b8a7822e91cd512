#pragma once
// The scan of one open file: its lines that hold the search text (the line splitter), their
// accepted occurrences (the one line count) and the file total, by the same rules on every
// path, whichever thread scans.
#include <cstdint>
#include <string_view>

#include "common/Types.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/LineCount.h"
#include "engine/clsBehavior.h"

struct ScanSettings {
  MatchRules rules;
  bool numbered = false;
  bool wantText = false;  // a qualifying line is handed over whole
  // The run's copy of the tuning, taken when the settings are read.
  ScanTuning tuning;
  static ScanSettings Of(const clsBehavior& behavior);
};

// Receives each qualifying line at the moment it qualifies, with its number (0 unless lines are
// numbered) and its bytes (a very long line whose text is not wanted: its beginning).
class QualifiedLines {
 public:
  virtual ~QualifiedLines() = default;
  virtual void Qualified(Long number, std::string_view line) = 0;
  // A qualifying line too long to keep whose text is wanted comes in pieces instead, as it is
  // read: its number and first bytes, then the bytes that follow, then its end.
  virtual void Began(Long number, std::string_view bytes) = 0;
  virtual void More(std::string_view bytes) = 0;
  virtual void Ended() = 0;
  // Qualifying lines whose result lines are made already (their text, without numbers), one
  // after another, each ended by CR LF: many at once, as one batch of output. By default they
  // go to Qualified one by one.
  virtual void Made(std::string_view resultLines);
};

class FileScan {
 public:
  // Scans the file to its end. Raises the error that ends the scan (6: a position, the total
  // or the line number beyond its range; 57: a read failure); what was reached stays.
  void Run(SystemFile& file, bool mayView, const Needle& needle, const ScanSettings& settings,
           QualifiedLines& sink);
  Integer Total() const { return total_; }
  bool AnyQualified() const { return anyQualified_; }

 private:
  Integer total_ = 0;
  bool anyQualified_ = false;
};
