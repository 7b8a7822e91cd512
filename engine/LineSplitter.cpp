#include "engine/LineSplitter.h"

#include <algorithm>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "engine/LineCount.h"

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;

}  // namespace

LineSplitter::LineSplitter(BlockSource& source, const Needle& needle, bool numbered, Long limit,
                           bool mayPassLimit)
    : source_(source),
      needle_(needle),
      numbered_(numbered),
      counting_(numbered || mayPassLimit),
      limit_(mayPassLimit ? limit : INT64_MAX) {
  // A line longer than this is not kept whole unless its text is needed: its beginning is
  // enough to find every occurrence that can be counted.
  threshold_ = std::max(source.Block(), CountableLength(needle.Length()));
}

// The bytes at hand are searched front to back and never from their end first: the view of a
// file that is not in memory then comes in the order the system reads ahead.
std::optional<Line> LineSplitter::Next() {
  if (open_) {
    open_ = false;
    SkipRestOfOpenLine();
  }
  for (;;) {
    if (regionEnd_ > pos_) {
      if (std::optional<Line> line = LineInRegion()) return line;
    }
    if (!eof_) Refill();
    if (afterCR_ && pos_ < len_) {  // the LF of a CR LF that the end of a block split
      if (buf_[pos_] == kLF) counted_ = ++pos_;
      afterCR_ = false;
    }
    if (pos_ == len_) {
      if (eof_) return std::nullopt;
      continue;
    }
    // A line after the last one that can be numbered (ends_ counts every line end before pos_).
    if (ends_ >= limit_) Raise(Err::Overflow);
    regionEnd_ = len_;
    ended_ = eof_;
    if (!eof_ && limit_ != INT64_MAX) {
      // Only whole lines, as far as the last one that can be numbered.
      const std::uint8_t* last = FindLastLineEnd(buf_ + std::max(pos_, noEnd_), buf_ + len_);
      if (!last) {
        noEnd_ = len_;
        if (len_ - pos_ < threshold_) continue;
        regionEnd_ = len_;
      } else {
        regionEnd_ = LimitEnd(static_cast<std::size_t>(last - buf_) + 1);
        ended_ = true;
      }
    }
  }
}

// The next line of the region [pos_, regionEnd_) that holds an occurrence. The search text
// holds no line end, so an occurrence lies within one line, and the line end before it is
// never the CR of a CR LF. When the region ends inside a line (ended_ false), a line that goes
// on beyond it is read on, or given open when it is too long to keep.
std::optional<Line> LineSplitter::LineInRegion() {
  const std::size_t at = needle_.Find(buf_, pos_, regionEnd_);
  if (at == kNotFound) {
    if (ended_) {
      SkipLineFeedAfter(regionEnd_ - 1);
      return std::nullopt;
    }
    // Only the last threshold_ bytes are looked at for a line end: where they hold none, the
    // unfinished line is too long to keep, and holds no occurrence in its beginning, wherever
    // that lies, so a long line costs no second pass backwards.
    const std::size_t tail = len_ - pos_ > threshold_ ? len_ - threshold_ : pos_;
    const std::uint8_t* last = FindLastLineEnd(buf_ + tail, buf_ + len_);
    if (last) {
      SkipLineFeedAfter(static_cast<std::size_t>(last - buf_));
    } else if (len_ - pos_ >= threshold_) {
      if (counting_) CountTo(len_);  // the line ends before the unfinished line
      SkipRestOfOpenLine();          // nothing in it to count
      regionEnd_ = 0;
    } else {
      regionEnd_ = 0;
    }
    return std::nullopt;
  }
  std::size_t start = pos_;
  if (const std::uint8_t* before = FindLastLineEnd(buf_ + pos_, buf_ + at))
    start = static_cast<std::size_t>(before - buf_) + 1;
  const std::uint8_t* after = FindLineEnd(buf_ + at, buf_ + regionEnd_);
  if (!after && !ended_) {  // the line goes on beyond the bytes at hand
    pos_ = start;
    regionEnd_ = 0;
    if (len_ - start < threshold_) return std::nullopt;
    open_ = true;
    const std::int64_t number = NumberAt(start);
    return Line{
        {reinterpret_cast<const char*>(buf_ + start), len_ - start}, at - start, number, true};
  }
  const std::size_t stop = after ? static_cast<std::size_t>(after - buf_) : regionEnd_;
  Line line{{reinterpret_cast<const char*>(buf_ + start), stop - start},
            at - start,
            NumberAt(start),
            false};
  if (after)
    SkipLineFeedAfter(stop);
  else
    pos_ = regionEnd_;
  return line;
}

bool LineSplitter::PassRest(LinePieces& pieces) {
  open_ = false;
  return RestOfOpenLine(&pieces);
}

void LineSplitter::SkipRestOfOpenLine() { RestOfOpenLine(nullptr); }

// The rest of a line too long to keep, block by block: only the last bytes that could begin an
// occurrence are kept before each next block. Without pieces to hand it to, an occurrence in it
// raises 6 at once.
bool LineSplitter::RestOfOpenLine(LinePieces* pieces) {
  const std::size_t keep = needle_.Possible() ? needle_.Length() - 1 : 0;
  bool beyond = false;
  for (;;) {
    pos_ = len_ - keep;
    counted_ = pos_;  // the line holds no line end
    noEnd_ = pos_;
    Refill();
    if (eof_) {  // the line ends with the file
      pos_ = len_;
      return beyond;
    }
    const std::uint8_t* end = FindLineEnd(buf_ + keep, buf_ + len_);
    const std::size_t stop = end ? static_cast<std::size_t>(end - buf_) : len_;
    if (!beyond && needle_.Find(buf_, 0, stop) != kNotFound) {
      if (!pieces) Raise(Err::Overflow);
      beyond = true;
    }
    if (pieces) pieces->Piece({reinterpret_cast<const char*>(buf_ + keep), stop - keep});
    if (end) {
      ++ends_;
      SkipLineFeedAfter(stop);
      counted_ = pos_;
      return beyond;
    }
  }
}

// Puts further bytes of the file after the unfinished line [pos_, len_), which then begins the
// bytes at hand; at the end of the file sets eof_.
void LineSplitter::Refill() {
  if (counting_) CountTo(pos_);
  const std::size_t carry = len_ - pos_;
  const Bytes bytes = source_.Advance(pos_, source_.Block());
  noEnd_ = noEnd_ > pos_ ? noEnd_ - pos_ : 0;
  regionEnd_ = 0;
  pos_ = 0;
  counted_ = 0;
  buf_ = bytes.data;
  len_ = bytes.size;
  if (len_ == carry) eof_ = true;
}

// A CR LF is counted by its CR: where counting stopped between the two, its LF is not counted
// again.
void LineSplitter::CountTo(std::size_t at) {
  if (at <= counted_) return;
  ends_ += static_cast<std::int64_t>(CountLineEnds(buf_ + counted_, buf_ + at));
  if (counted_ > 0 && buf_[counted_ - 1] == kCR && buf_[counted_] == kLF) --ends_;
  counted_ = at;
}

std::int64_t LineSplitter::NumberAt(std::size_t lineStart) {
  if (!numbered_) return 0;
  CountTo(lineStart);
  return ends_ + 1;
}

// The next line begins after the line end at lineEnd: a CR, together with an LF right after
// it, or a lone LF.
void LineSplitter::SkipLineFeedAfter(std::size_t lineEnd) {
  pos_ = lineEnd + 1;
  if (buf_[lineEnd] != kCR) return;
  if (pos_ < len_) {
    if (buf_[pos_] == kLF) ++pos_;
  } else {
    afterCR_ = true;
  }
}

// Where the region that ends at end must end instead so that it holds no line beyond the last
// one that can be numbered: right after that line's end.
std::size_t LineSplitter::LimitEnd(std::size_t end) {
  if (limit_ == INT64_MAX) return end;
  CountTo(pos_);
  const auto inRegion = static_cast<std::int64_t>(CountLineEnds(buf_ + pos_, buf_ + end));
  if (ends_ + inRegion < limit_) return end;
  const std::uint8_t* p = buf_ + pos_;
  for (std::int64_t k = ends_; k < limit_; ++k) {
    p = FindLineEnd(p, buf_ + end);
    p += *p == kCR && p + 1 < buf_ + end && p[1] == kLF ? 2 : 1;
  }
  return static_cast<std::size_t>(p - buf_);
}

std::int64_t LineSplitter::LineEnds() {
  CountTo(len_);
  return ends_;
}
