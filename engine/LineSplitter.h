#pragma once
// The lines of one file that hold the search text. The file comes block by block; the search
// text is looked for in the whole block at once, and only around an occurrence is the line
// found. The line-end rules and the numbering of lines live here and nowhere else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/Types.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"

struct Line {
  // The line without its line end; for an open line only its beginning, long enough to hold
  // every occurrence that a 16-bit position can count.
  std::string_view bytes;
  // No occurrence begins before this offset in the line.
  std::size_t first = 0;
  // The line's number in what is searched, or 0 when lines are not numbered.
  std::int64_t number = 0;
  // The line goes on beyond bytes; PassRest() hands over the rest of it.
  bool open = false;
};

// Receives the bytes of a line that is too long to keep, one piece after another.
class LinePieces {
 public:
  virtual ~LinePieces() = default;
  virtual void Piece(std::string_view bytes) = 0;
};

class LineSplitter {
 public:
  // numbered: lines are numbered. limit: the highest line number; a file with more lines ends
  // with the overflow error (6) where the count runs out, and lines are counted whenever the
  // file may hold that many.
  LineSplitter(BlockSource& source, const Needle& needle, bool numbered, Long limit,
               bool mayPassLimit);
  LineSplitter(const LineSplitter&) = delete;
  LineSplitter& operator=(const LineSplitter&) = delete;

  // The next line that may hold an occurrence, or nothing at the end of the file. Raises 6
  // when the rest of an open line holds an occurrence (it would lie beyond position 32766) or
  // the line number runs out, and 57 when the file cannot be read.
  std::optional<Line> Next();
  // The rest of the open line that Next() gave last, handed to pieces as it is read, so that
  // memory stays at a block or two however long the line; the line's bytes that Next() gave are
  // valid until the first piece. True when the rest holds an occurrence (which lies beyond
  // position 32766).
  bool PassRest(LinePieces& pieces);
  // After the end of the file: how many line ends it held (counted when lines are numbered).
  std::int64_t LineEnds();

 private:
  void Refill();
  void CountTo(std::size_t at);
  std::int64_t NumberAt(std::size_t lineStart);
  void SkipLineFeedAfter(std::size_t lineEnd);
  std::size_t LimitEnd(std::size_t end);
  std::optional<Line> LineInRegion();
  void SkipRestOfOpenLine();
  bool RestOfOpenLine(LinePieces* pieces);

  BlockSource& source_;
  const Needle& needle_;
  const bool numbered_;
  const bool counting_;
  const std::int64_t limit_;
  std::size_t threshold_ = 0;

  const std::uint8_t* buf_ = nullptr;
  std::size_t len_ = 0;        // bytes at hand
  std::size_t pos_ = 0;        // where the next line (or the rest of the region) begins
  std::size_t regionEnd_ = 0;  // [pos_, regionEnd_) is still to be searched
  bool ended_ = false;         // regionEnd_ is right after a line end, or the end of the file
  std::size_t noEnd_ = 0;      // [pos_, noEnd_) is known to hold no line end
  std::size_t counted_ = 0;    // the line ends before this offset are in ends_
  std::int64_t ends_ = 0;      // line ends of the file before counted_: the lines ended so far
  bool eof_ = false;
  bool afterCR_ = false;  // the bytes at hand begin right after a CR
  bool open_ = false;     // Next() gave an open line whose rest is still to be passed over
};
