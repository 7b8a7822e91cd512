#include "LineCount.h"

#include "Text.h"

namespace {

// Positions in a line are 16-bit and 1-based: an occurrence at 32767 or later cannot be
// counted, because the search would go on from the position after it.
constexpr std::size_t kLastCountableStart = 32766 - 1;  // 0-based

bool IsSpace(std::uint8_t b) { return CodePage()[b] == u' '; }

// The whole-word test on the line as read: a space or an end of the line on both sides.
bool WholeWord(std::string_view line, std::size_t at, std::size_t length) {
  if (at > 0 && !IsSpace(static_cast<std::uint8_t>(line[at - 1]))) return false;
  const std::size_t after = at + length;
  return after >= line.size() || IsSpace(static_cast<std::uint8_t>(line[after]));
}

}  // namespace

LineCount CountLine(std::string_view line, std::size_t first, const Needle& needle,
                    const MatchRules& rules) {
  LineCount count;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t from = first;;) {
    const std::size_t at = needle.Find(bytes, from, line.size());
    if (at == kNotFound) return count;
    if (at > kLastCountableStart) {
      count.beyondLimit = true;
      return count;
    }
    from = at + 1;
    if (rules.wholeWords && !WholeWord(line, at, needle.Length())) continue;
    ++count.accepted;
  }
}

std::size_t CountableLength(std::size_t needleLength) {
  return kLastCountableStart + 2 * needleLength + 64;
}
