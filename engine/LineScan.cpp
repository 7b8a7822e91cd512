#include "LineScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "Checked.h"
#include "Files.h"
#include "MappedFile.h"
#include "RuntimeError.h"
#include "Text.h"

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
// Positions in a line are 16-bit: an occurrence at this position or later cannot be counted,
// because the search would go on from the position after it.
constexpr std::size_t kLastPosition = 32767;

// One buffer serves every file of every run, so that a list of many small files costs no
// allocation per file.
struct Buffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t capacity = 0;

  // Room for need bytes, keeping the first keep.
  void Reserve(std::size_t need, std::size_t keep) {
    if (need <= capacity) return;
    std::size_t size = std::max(need, capacity * 2);
    std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[size]);
    if (keep) std::memcpy(bigger.get(), bytes.get(), keep);
    bytes = std::move(bigger);
    capacity = size;
  }
  // After a very long line was held whole, the memory goes back.
  void Shrink(std::size_t usual) {
    if (capacity > 2 * usual) {
      bytes.reset();
      capacity = 0;
    }
  }
};

Buffer& SharedBuffer() {
  static Buffer buffer;
  return buffer;
}

class Scan {
 public:
  Scan(int fileNumber, const Text& name, std::uint64_t length, const Needle& needle,
       const ScanRules& rules, QualifiedLines& sink, Integer& total, bool& anyQualified)
      : file_(fileNumber),
        needle_(needle),
        rules_(rules),
        sink_(sink),
        total_(total),
        any_(anyQualified),
        buffer_(SharedBuffer()) {
    const ScanTuning& tuning = TheScanTuning();
    block_ = std::max<std::size_t>(tuning.blockSize, 1);
    length_ = length;
    // A large file is viewed in place, window after window, rather than copied: reading it
    // would cost about as much again as searching it.
    if (length >= tuning.mapFrom && tuning.mapWindow > 0) {
      map_ = std::make_unique<platform::MappedFile>();
      if (map_->Open(name))
        block_ = tuning.mapWindow;
      else
        map_.reset();
    }
    limit_ = tuning.lineLimit;
    // A line longer than this is not kept whole unless its text is needed: its beginning is
    // enough to find every occurrence that can be counted.
    threshold_ = std::max(block_, kLastPosition + 2 * needle.Length() + 64);
    counting_ = rules.lineNumbers || rules.checkLineCount;
    const CodePageTable& page = CodePage();
    for (int b = 0; b < 256; ++b) space_[b] = page[b] == u' ';
    buffer_.Shrink(threshold_ + block_);
    if (!map_) buffer_.Reserve(block_, 0);
    buf_ = buffer_.bytes.get();
  }

  void Run() {
    for (;;) {
      if (!eof_) Refill();
      if (afterCR_ && pos_ < len_) {  // the LF of a CR LF that a block boundary split
        if (buf_[pos_] == kLF) ++pos_;
        afterCR_ = false;
      }
      if (pos_ == len_) {
        if (eof_) return;
        continue;
      }
      // A line after the last one that can be numbered (crs_ counts every CR before pos_).
      if (rules_.checkLineCount && crs_ >= limit_) Raise(Err::Overflow);
      std::size_t end;
      if (eof_) {
        end = len_;
      } else {
        const std::uint8_t* cr = FindLastByte(buf_ + std::max(pos_, noCR_), buf_ + len_, kCR);
        if (!cr) {  // one unfinished line: read on
          noCR_ = len_;
          if (!holding_ && len_ - pos_ >= threshold_) LongLine();
          continue;
        }
        end = static_cast<std::size_t>(cr - buf_) + 1;
      }
      if (rules_.checkLineCount) end = LimitEnd(end);
      Region(pos_, end);
      holding_ = false;
      if (counting_) CountTo(end);
      pos_ = end;
      if (buf_[end - 1] == kCR) AfterLineEnd();
    }
  }

 private:
  // Puts the next block of the file after the unfinished line [pos_, len_), which then begins
  // the buffer; at the end of the file leaves everything as it is and sets eof_.
  void Refill() {
    if (counting_) CountTo(pos_);
    const std::size_t carry = len_ - pos_;
    if (map_) {
      const std::uint64_t from = base_ + pos_;
      if (from + carry >= length_ || map_->Cut()) {  // a file cut short ends at the cut
        eof_ = true;
        return;
      }
      // A line held whole grows its view by half at least, so that its pages are viewed anew
      // only a few times.
      const std::size_t more = holding_ ? std::max(block_, carry / 2) : block_;
      const std::size_t size =
          static_cast<std::size_t>(std::min<std::uint64_t>(carry + more, length_ - from));
      const std::uint8_t* view = map_->View(from, size);
      if (!view) Raise(Err::DeviceIOError);
      buf_ = view;
      base_ = from;
      Rebase(carry);
      len_ = size;
      return;
    }
    std::memmove(buffer_.bytes.get(), buf_ + pos_, carry);
    Rebase(carry);
    buffer_.Reserve(len_ + block_, len_);
    buf_ = buffer_.bytes.get();
    std::size_t got = FileReadBlock(file_, buffer_.bytes.get() + len_, block_);
    if (got == 0) eof_ = true;
    len_ += got;
  }

  // The unfinished line of carry bytes now begins the buffer.
  void Rebase(std::size_t carry) {
    noCR_ = noCR_ > pos_ ? noCR_ - pos_ : 0;
    pos_ = 0;
    counted_ = 0;
    len_ = carry;
  }

  void CountTo(std::size_t at) {
    if (at > counted_)
      crs_ += static_cast<std::int64_t>(CountByte(buf_ + counted_, buf_ + at, kCR));
    counted_ = at;
  }

  // pos_ is just after a CR: an LF there belongs to it.
  void AfterLineEnd() {
    if (pos_ < len_) {
      if (buf_[pos_] == kLF) ++pos_;
    } else {
      afterCR_ = true;
    }
  }

  // Cuts a region of whole lines after the CR that ends the last line that can be numbered.
  std::size_t LimitEnd(std::size_t end) {
    std::int64_t inRegion = static_cast<std::int64_t>(CountByte(buf_ + counted_, buf_ + end, kCR));
    if (crs_ + inRegion < limit_) return end;
    const std::uint8_t* p = buf_ + counted_;
    for (std::int64_t k = crs_; k < limit_; ++k) p = FindByte(p, buf_ + end, kCR) + 1;
    return static_cast<std::size_t>(p - buf_);
  }

  Long NumberAt(std::size_t lineStart) {
    if (!rules_.lineNumbers) return 0;
    CountTo(lineStart);
    return CheckedLong(crs_ + 1);
  }

  // The lines of [from, end), which ends after a CR or at the end of the file: only those that
  // hold an occurrence are looked at.
  void Region(std::size_t from, std::size_t end) {
    std::size_t pos = from;
    while (pos < end) {
      std::size_t at;
      if (counting_) {  // the line ends are counted in the pass that looks for the text
        CountTo(pos);
        std::size_t crs = 0;
        at = needle_.FindCounting(buf_, pos, end, crs);
        crs_ += static_cast<std::int64_t>(crs);
        counted_ = at == kNotFound ? end : at;
      } else {
        at = needle_.Find(buf_, pos, end);
      }
      if (at == kNotFound) return;
      std::size_t start = pos;
      if (const std::uint8_t* cr = FindLastByte(buf_ + pos, buf_ + at, kCR)) {
        start = static_cast<std::size_t>(cr - buf_) + 1;
        if (buf_[start] == kLF) ++start;
        if (start > at) {  // the occurrence begins on the LF of a CR LF: in no line
          pos = start;
          continue;
        }
      }
      const std::uint8_t* cr = FindByte(buf_ + at, buf_ + end, kCR);
      std::size_t stop = cr ? static_cast<std::size_t>(cr - buf_) : end;
      // No CR lies between the line's start and the occurrence: the count up to it stands.
      Line(buf_ + start, stop - start, at - start, NumberAt(start), false);
      if (!cr) return;
      pos = stop + 1;
      if (pos < end && buf_[pos] == kLF) ++pos;
    }
  }

  bool WholeWord(const std::uint8_t* line, std::size_t n, std::size_t at) const {
    if (at > 0 && !space_[line[at - 1]]) return false;
    std::size_t after = at + needle_.Length();
    return after >= n || space_[line[after]];
  }

  // The line rules for one line of n bytes, from its first occurrence at or after first on.
  // open: only the line's beginning is at hand, long enough for every countable occurrence.
  void Line(const std::uint8_t* line, std::size_t n, std::size_t first, Long number, bool open) {
    Integer count = 0;
    std::size_t from = first;
    for (;;) {
      std::size_t at = needle_.Find(line, from, n);
      if (at == kNotFound) return;
      if (at + 1 >= kLastPosition) Raise(Err::Overflow);
      from = at + 1;
      if (rules_.wholeWords && !WholeWord(line, open ? SIZE_MAX : n, at)) continue;
      count = Add16(count, 1);
      total_ = Add16(total_, 1);
      if (count == rules_.matchesPerLine) {
        any_ = true;
        sink_.Qualified(number, std::string_view(reinterpret_cast<const char*>(line), n));
      }
    }
  }

  // Whether the beginning of a long line makes it qualify, before anything is counted.
  bool QualifiesEarly(const std::uint8_t* line, std::size_t n) const {
    Integer count = 0;
    for (std::size_t from = 0;;) {
      std::size_t at = needle_.Find(line, from, n);
      if (at == kNotFound || at + 1 >= kLastPosition) return false;
      from = at + 1;
      if (rules_.wholeWords && !WholeWord(line, SIZE_MAX, at)) continue;
      if (++count == rules_.matchesPerLine) return true;
    }
  }

  // A line that does not fit the buffer and has not ended yet, from pos_ on. It is held whole
  // only when it qualifies and its text is wanted; otherwise its beginning is searched and the
  // rest only for its end or for an occurrence that cannot be counted.
  void LongLine() {
    const std::uint8_t* line = buf_ + pos_;
    const std::size_t prefix = len_ - pos_;
    if (rules_.lineText && rules_.matchesPerLine >= 1 && QualifiesEarly(line, prefix)) {
      holding_ = true;
      return;
    }
    Line(line, prefix, 0, NumberAt(pos_), true);
    // Only the last bytes that could begin an occurrence are kept before each next block.
    const std::size_t keep = needle_.Possible() ? needle_.Length() - 1 : 0;
    for (;;) {
      pos_ = len_ - keep;
      counted_ = pos_;  // the line holds no CR
      Refill();
      if (eof_) {  // the line ends with the file
        pos_ = len_;
        return;
      }
      const std::uint8_t* cr = FindByte(buf_ + keep, buf_ + len_, kCR);
      std::size_t stop = cr ? static_cast<std::size_t>(cr - buf_) : len_;
      if (needle_.Find(buf_, 0, stop) != kNotFound) Raise(Err::Overflow);
      if (cr) {
        pos_ = stop + 1;
        counted_ = pos_;
        ++crs_;
        AfterLineEnd();
        return;
      }
    }
  }

  const int file_;
  const Needle& needle_;
  const ScanRules& rules_;
  QualifiedLines& sink_;
  Integer& total_;
  bool& any_;
  Buffer& buffer_;
  std::array<bool, 256> space_{};
  std::size_t block_ = 0, threshold_ = 0;
  std::int64_t limit_ = 0;
  bool counting_ = false;

  std::uint64_t length_ = 0;
  std::unique_ptr<platform::MappedFile> map_;
  std::uint64_t base_ = 0;  // where in the file buf_ begins, when it is mapped
  const std::uint8_t* buf_ = nullptr;
  std::size_t len_ = 0;      // bytes in the buffer
  std::size_t pos_ = 0;      // where the next line begins
  std::size_t noCR_ = 0;     // [pos_, noCR_) is known to hold no CR
  std::size_t counted_ = 0;  // the CRs before this offset are in crs_
  std::int64_t crs_ = 0;     // CRs of the file before counted_: the lines ended so far
  bool eof_ = false;
  bool afterCR_ = false;  // the buffer begins right after a CR
  bool holding_ = false;  // the unfinished line qualifies and is read whole
};

}  // namespace

ScanTuning& TheScanTuning() {
  static ScanTuning tuning;
  return tuning;
}

void ScanLines(int fileNumber, const Text& name, std::uint64_t length, const Needle& needle,
               const ScanRules& rules, QualifiedLines& sink, Integer& total, bool& anyQualified) {
  Scan(fileNumber, name, length, needle, rules, sink, total, anyQualified).Run();
}
