#pragma once
// The one rule that counts a line's accepted occurrences: every search path comes through it.
#include <cstddef>
#include <string_view>

#include "common/Types.h"
#include "engine/ByteSearch.h"

struct MatchRules {
  bool wholeWords = false;
  Integer matchesPerLine = 1;
};

struct LineCount {
  // Accepted occurrences, in the order they were found, up to the first that lies beyond what
  // a 16-bit position can count.
  Integer accepted = 0;
  // An occurrence was found beyond position 32766: the search of the line ends with error 6
  // there (the position after it, where the search would go on, cannot be counted).
  bool beyondLimit = false;
  // The count reached MatchesPerLine (equality with a count that starts at 1).
  bool Qualifies(const MatchRules& rules) const {
    return rules.matchesPerLine >= 1 && accepted >= rules.matchesPerLine;
  }
};

// Whether a line is read as UTF-8 or as ANSI, decided at its first need: by the needle's form, or
// for a file without a mark by the line's bytes.
class LineForm {
 public:
  LineForm(std::string_view line, const Needle& needle) : line_(line), needle_(needle) {}
  bool Utf8() const;

 private:
  std::string_view line_;
  const Needle& needle_;
  mutable bool decided_ = false, utf8_ = false;
};

// The occurrences of line from offset first on (none begins before it). The search goes on one
// character after the beginning of every occurrence, accepted or not, so overlapping ones all
// count; under whole words, only a space or an end of the line delimits a word.
LineCount CountLine(std::string_view line, std::size_t first, const Needle& needle,
                    const MatchRules& rules);

// How much of a line's beginning holds every occurrence that can be counted.
std::size_t CountableLength(std::size_t needleLength);
