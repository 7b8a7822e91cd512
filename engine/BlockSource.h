#pragma once
// Where the bytes of one searched file come from: read block by block into a buffer, or viewed
// in place window by window. Either way the bytes are handed out as one stretch that begins with
// what the caller kept of the stretch before (the unfinished line), so a line is always whole in
// memory while it is looked at.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/TextForm.h"
#include "common/Types.h"
#include "platform/MappedFile.h"
#include "platform/SystemFile.h"

// The size of one read, the highest line number, from which length on a file is viewed in
// place instead of read, and how much of it at a time, and how many threads search the files
// of a list or the parts of a file (0: as many as the machine has); tests make them small.
struct ScanTuning {
  std::size_t blockSize = 128 << 10;  // measured fastest, in the page cache and not
  Long lineLimit = INT32_MAX;
  std::uint64_t mapFrom = 8 << 20;
  std::size_t mapWindow = 4 << 20;
  unsigned threads = 0;
  // From this length on, a file that would be viewed is searched in parts on several threads,
  // each a quarter of this at least, read in blocks of this size.
  std::uint64_t splitFrom = 8 << 20;
  std::size_t partWindow = 128 << 10;
  // What the parts' found lines may hold at once before the parts only note where their lines
  // are, to be read again once there is room.
  std::size_t partsHeld = 2 << 20;
};
// The tuning a run takes when it is made (ScanSettings::Of): the measured values, which a test or
// a benchmark may change between runs. A run reads its own copy, never this one.
ScanTuning& TheScanTuning();

// The number of threads for a run: the tuning's, or as many as the processors the process may
// run on (1: the run searches everything itself, with no worker thread).
unsigned SearchThreads(const ScanTuning& tuning);
// The same for what is done outside a run.
inline unsigned SearchThreads() { return SearchThreads(TheScanTuning()); }

struct ReadBuffer;
// The buffer that the read sources of the thread that holds it read into, for as long as it is
// held: every worker thread holds one while it runs, so that threads never share a buffer.
class ThreadBuffer {
 public:
  ThreadBuffer();
  ~ThreadBuffer();
  ThreadBuffer(const ThreadBuffer&) = delete;
  ThreadBuffer& operator=(const ThreadBuffer&) = delete;

 private:
  std::unique_ptr<ReadBuffer> own_;
  ReadBuffer* previous_;
};

// Where the next read source of this thread reads the first block of its file: room for block
// bytes (the tuning's block size), which stays in place until that source has read its first
// block, so that bytes read there ahead of the source need not be copied again.
std::uint8_t* FirstBlockBuffer(std::size_t block);

struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The bytes of the current stretch from offset keep on, followed by up to more further bytes
  // of the file. At the end of the file nothing follows: the size is that of the kept bytes.
  // Raises 57 when the bytes cannot be had.
  virtual Bytes Advance(std::size_t keep, std::size_t more) = 0;
  // The usual number of further bytes to ask for.
  virtual std::size_t Block() const = 0;
};

// The source for an open file, read as far as the length it had when it was opened (to its end
// when that was 0): a view of that very file when it is large, viewing is allowed (one thread
// views at a time) and the system can view it, else reads.
std::unique_ptr<BlockSource> OpenBlockSource(SystemFile& file, bool mayView,
                                             const ScanTuning& tuning);
inline std::unique_ptr<BlockSource> OpenBlockSource(SystemFile& file, bool mayView) {
  return OpenBlockSource(file, mayView, TheScanTuning());
}
// The part [begin, end) of an open file, read block by block from its place, for one of the
// threads that read parts of one file at once (views would make them wait for each other in
// the system); nullptr when the file has no such reads.
std::unique_ptr<BlockSource> OpenPartSource(const SystemFile& file, std::uint64_t begin,
                                            std::uint64_t end, std::size_t block);
bool CanReadParts(const SystemFile& file);

// A file's text in the form its first bytes say (common/TextForm.h): a byte-order mark is not
// handed out, and UTF-16 is handed out as UTF-8 (CR and LF units as the bytes CR and LF), so that
// the lines are the file's lines. A file without a mark comes as it is.
class TextSource : public BlockSource {
 public:
  explicit TextSource(std::unique_ptr<BlockSource> bytes);
  // A part of a file in a form already known, beginning after the mark.
  TextSource(std::unique_ptr<BlockSource> bytes, TextForm form);
  TextForm Form() const { return form_.form; }
  // Whether every line handed out is read as UTF-8: a file with a mark.
  bool Utf8() const { return form_.form != TextForm::Plain; }
  Bytes Advance(std::size_t keep, std::size_t more) override;
  std::size_t Block() const override { return bytes_->Block(); }

 private:
  Bytes AdvanceUtf16(std::size_t keep, std::size_t more);
  std::unique_ptr<BlockSource> bytes_;
  FormStart form_;
  Bytes first_;           // the first stretch, read to find the mark
  bool pending_ = true;   // first_ is still to be handed out
  std::size_t skip_ = 0;  // bytes of the source's stretch before the one handed out
  // UTF-16: what is handed out, and how much of the source's stretch has been converted.
  std::unique_ptr<Utf16ToUtf8> convert_;
  std::string utf8_;
  std::size_t taken_ = 0;
  bool finished_ = false;
};

// The form of an open file that can be read at any place, by its first bytes.
FormStart FormOfFile(const SystemFile& file);
