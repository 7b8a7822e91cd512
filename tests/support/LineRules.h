#pragma once
// The line rules as written, one character at a time: the reference that the engine's block
// scanner is checked against, by its tests and by its fuzz target.
#include <cstdint>
#include <string>

#include "common/Text.h"
#include "common/TextForm.h"
#include "common/Types.h"
#include "engine/clsBehavior.h"

namespace line_rules {

struct Options {
  Text target;
  bool caseSensitive = true;
  bool wholeWords = false;
  Integer matchesPerLine = 1;
  bool numbers = false;
  bool text = true;
  Integer names = 0;
};

struct Outcome {
  Integer total = 0;
  Text box;
  bool overflow = false;
};

// The settings of a search by these options.
inline void Apply(const Options& o, clsBehavior& behavior) {
  behavior.Target(o.target);
  behavior.CaseSensitive(o.caseSensitive ? True : False);
  behavior.MatchWholeWordsOnly(o.wholeWords ? True : False);
  behavior.MatchesPerLine(o.matchesPerLine);
  behavior.DisplayLineNumbers(o.numbers ? True : False);
  behavior.DisplayLineOfText(o.text ? True : False);
  behavior.DisplayFileNames(o.names);
}

// The rules as written: a file's text is read by its form (common/TextForm.h); a line ends at a
// CR, together with an LF right after it, or at an LF;
// the search goes on one position after every occurrence, 16-bit positions and counts.
inline Outcome Reference(const std::string& bytes, const Options& o, const Text& name,
                         std::int64_t lineLimit) {
  Outcome r;
  bool shown = false, qualified = false;
  auto out = [&](const Text& t) {
    if (!t.empty()) r.box += t + u"\r\n";
  };
  auto showName = [&] {
    if (!shown) out(name);
    shown = true;
  };
  if (o.names == DisplayFileNames_Always) showName();
  const Text target = o.caseSensitive ? o.target : UCase(o.target);
  // The file's text by its mark, or line by line as UTF-8 or ANSI.
  const Text text = DecodeText(bytes);
  std::size_t i = 0;
  std::int64_t number = 0;
  while (i < text.size()) {
    Text line;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') line += text[i++];
    if (i < text.size() && text[i++] == u'\r' && i < text.size() && text[i] == u'\n') ++i;
    if (++number > lineLimit) return r.overflow = true, r;
    const Text upper = o.caseSensitive ? line : UCase(line);
    std::int64_t start = 1;
    int count = 0;
    while (!target.empty()) {
      std::size_t f = upper.find(target, static_cast<std::size_t>(start - 1));
      if (f == Text::npos) break;
      std::int64_t p = static_cast<std::int64_t>(f) + 1;
      if (p > 32767) return r.overflow = true, r;
      std::int64_t after = p + static_cast<std::int64_t>(target.size());
      bool accepted = !o.wholeWords ||
                      ((p == 1 || line[p - 2] == u' ') &&
                       (after > static_cast<std::int64_t>(line.size()) || line[after - 1] == u' '));
      start = p + 1;
      if (start > 32767) return r.overflow = true, r;
      if (!accepted) continue;
      ++count;
      if (r.total == 32767) return r.overflow = true, r;
      ++r.total;
      if (count == o.matchesPerLine) {
        qualified = true;
        if (o.names == DisplayFileNames_Match) showName();
        Text result;
        if (o.numbers) result = Format0000(number) + u" ";
        if (o.text) result += line;
        out(result);
      }
    }
  }
  if (o.names == DisplayFileNames_NoMatch && !qualified) showName();
  return r;
}

}  // namespace line_rules
