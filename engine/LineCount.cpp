#include "engine/LineCount.h"

#include "common/Text.h"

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

// Positions count the program's characters (UTF-16 code units). In the UTF-8 code page a
// character takes one to three bytes per unit, so the units before an offset are counted from
// where the last count stopped; never more units than bytes.
class Position {
 public:
  explicit Position(std::string_view line) : line_(line) {}
  bool Countable(std::size_t at) {
    if (at <= kLastCountableStart) return true;
    if (!CodePageIsUtf8()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line_.data());
    while (byte_ < at) {
      std::uint32_t cp;
      const std::size_t length = DecodeUtf8(bytes + byte_, line_.size() - byte_, cp);
      byte_ += length ? length : 1;
      units_ += length && cp >= 0x10000 ? 2 : 1;
    }
    return units_ <= kLastCountableStart;
  }

 private:
  std::string_view line_;
  std::size_t byte_ = 0, units_ = 0;
};

}  // namespace

LineCount CountLine(std::string_view line, std::size_t first, const Needle& needle,
                    const MatchRules& rules) {
  LineCount count;
  Position position(line);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t from = first;;) {
    std::size_t length;
    const std::size_t at = needle.Find(bytes, from, line.size(), length);
    if (at == kNotFound) return count;
    if (!position.Countable(at)) {
      count.beyondLimit = true;
      return count;
    }
    from = at + 1;
    if (rules.wholeWords && !WholeWord(line, at, length)) continue;
    ++count.accepted;
  }
}

std::size_t CountableLength(std::size_t needleLength) {
  const std::size_t bytesPerUnit = CodePageIsUtf8() ? 3 : 1;
  return bytesPerUnit * kLastCountableStart + 2 * needleLength + 64;
}
