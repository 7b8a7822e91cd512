#include "engine/LineCount.h"

#include "common/Text.h"
#include "common/TextForm.h"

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

// Positions count the program's characters (UTF-16 code units): in an ANSI line one byte each,
// in a UTF-8 line one to three bytes per unit, so the units before an offset are counted from
// where the last count stopped; never more units than bytes.
class Position {
 public:
  Position(std::string_view line, const LineForm& form) : line_(line), form_(form) {}
  bool Countable(std::size_t at) {
    if (at <= kLastCountableStart) return true;
    if (!form_.Utf8()) return false;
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
  const LineForm& form_;
  std::size_t byte_ = 0, units_ = 0;
};

}  // namespace

bool LineForm::Utf8() const {
  if (!decided_) {
    utf8_ = needle_.PerLine() ? IsValidUtf8(line_) : needle_.ReadsUtf8();
    decided_ = true;
  }
  return utf8_;
}

LineCount CountLine(std::string_view line, std::size_t first, const Needle& needle,
                    const MatchRules& rules) {
  LineCount count;
  // The form is decided only where the forms would count differently, or where a position is
  // beyond what the bytes alone tell.
  const LineForm form(line, needle);
  const Needle& counting = needle.FormsDiffer() ? needle.Form(form.Utf8()) : needle.Form(true);
  Position position(line, form);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t from = first;;) {
    std::size_t length;
    const std::size_t at = counting.Find(bytes, from, line.size(), length);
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
  // A line may be UTF-8, up to three bytes per unit.
  return 3 * kLastCountableStart + 2 * needleLength + 64;
}
