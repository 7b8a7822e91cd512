#include "engine/BlockSource.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/RuntimeError.h"
#include "platform/File.h"
#include "platform/Process.h"

// One buffer serves every file of every run on a thread, so that a list of many small files
// costs no allocation per file.
struct ReadBuffer {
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
};

namespace {

// Only a plain pointer is thread-local: a thread-local object with a destructor is unsafe at a
// thread's end with MinGW-w64, whose threads may free their thread-local storage before such a
// destructor runs (it corrupted the heap of the Windows build).
ReadBuffer*& CurrentBuffer() {
  thread_local ReadBuffer* current = nullptr;
  return current;
}

// A thread that holds no ThreadBuffer is the one that calls the run.
ReadBuffer& SharedBuffer() {
  if (ReadBuffer* held = CurrentBuffer()) return *held;
  static ReadBuffer calling;
  return calling;
}

// Reads into the thread's buffer: the whole of a file from where it stands, or a part of it
// [next, end) from its place, for one of the threads that read parts of one file at once. A
// file that grows while it is read (the results file among the searched files) still comes to
// an end: it is read only as far as it was long when it was opened.
class ReadSource : public BlockSource {
 public:
  ReadSource(SystemFile& file, std::size_t block)
      : file_(&file), block_(block), end_(file.Length() ? file.Length() : UINT64_MAX) {
    FirstBlockBuffer(block_);
  }
  ReadSource(const platform::File& file, std::uint64_t begin, std::uint64_t end, std::size_t block)
      : part_(&file), block_(block), next_(begin), end_(end) {
    SharedBuffer().Reserve(block_, 0);
  }

  Bytes Advance(std::size_t keep, std::size_t more) override {
    // A read that failed after bytes came: they are handed out first, the error comes now.
    if (failed_) throw *failed_;
    ReadBuffer& buffer = SharedBuffer();
    const std::size_t carry = size_ - std::min(keep, size_);
    if (carry && keep) std::memmove(buffer.bytes.get(), buffer.bytes.get() + keep, carry);
    buffer.Reserve(carry + more, carry);
    size_ = carry;
    while (size_ < carry + more && next_ < end_) {
      std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(end_ - next_, carry + more - size_));
      // A part's reads end where a read of the whole file from its start would end theirs, so
      // that a failure from some byte on costs the lines before it on no path.
      if (part_)
        want = std::min<std::size_t>(want, block_ - static_cast<std::size_t>(next_ % block_));
      std::uint8_t* to = buffer.bytes.get() + size_;
      std::size_t got = 0;
      try {
        got = part_ ? part_->ReadAt(next_, to, want) : file_->Read(to, want);
      } catch (const RuntimeError& e) {
        if (size_ == carry) throw;
        failed_ = e;
        break;
      }
      if (got == 0) break;
      next_ += got;
      size_ += got;
    }
    return {buffer.bytes.get(), size_};
  }
  std::size_t Block() const override { return block_; }

 private:
  SystemFile* file_ = nullptr;
  const platform::File* part_ = nullptr;
  const std::size_t block_;
  std::uint64_t next_ = 0;
  const std::uint64_t end_;
  std::size_t size_ = 0;
  std::optional<RuntimeError> failed_;
};

class MappedSource : public BlockSource {
 public:
  // The bytes [begin, end) of the file, viewed window by window; read in blocks from where a
  // view cannot be made.
  MappedSource(std::unique_ptr<platform::MappedFile> map, const platform::File& file,
               std::uint64_t begin, std::uint64_t end, std::size_t window, std::size_t block)
      : map_(std::move(map)),
        file_(file),
        length_(end),
        window_(window),
        block_(block),
        base_(begin) {}

  Bytes Advance(std::size_t keep, std::size_t more) override {
    if (reading_) return reading_->Advance(keep, more);
    keep = std::min(keep, size_);
    const std::uint64_t from = base_ + keep;
    const std::size_t carry = size_ - keep;
    // A read error ends the file's scan, as it does when the file is read; what came before it
    // has been searched.
    if (map_->FailedAt() <= from + carry) Raise(Err::DeviceIOError);
    // A file cut short ends at the cut.
    if (from + carry >= length_ || map_->Cut()) return {data_ + keep, carry};
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(carry + more, length_ - from));
    const std::uint8_t* view = map_->View(from, size);
    if (!view) {
      // No room for a view (a small address space, say): the rest is read, the kept bytes again.
      map_.reset();
      reading_ = std::make_unique<ReadSource>(file_, from, length_, block_);
      return reading_->Advance(0, carry + std::min(more, block_));
    }
    data_ = view;
    base_ = from;
    // The bytes before the first that could not be read.
    const std::uint64_t failed = map_->FailedAt();
    if (failed <= from + carry) Raise(Err::DeviceIOError);
    size_ = static_cast<std::size_t>(std::min<std::uint64_t>(size, failed - from));
    return {data_, size_};
  }
  std::size_t Block() const override { return reading_ ? block_ : window_; }

 private:
  std::unique_ptr<platform::MappedFile> map_;
  const platform::File& file_;
  std::unique_ptr<ReadSource> reading_;
  const std::uint64_t length_;  // where the bytes end
  const std::size_t window_, block_;
  std::uint64_t base_;  // where in the file data_ begins
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

std::uint8_t* FirstBlockBuffer(std::size_t block) {
  ReadBuffer& buffer = SharedBuffer();
  // After a very long line was held whole, the memory goes back.
  if (buffer.capacity > 4 * block) {
    buffer.bytes.reset();
    buffer.capacity = 0;
  }
  buffer.Reserve(block, 0);
  return buffer.bytes.get();
}

ThreadBuffer::ThreadBuffer() : own_(std::make_unique<ReadBuffer>()), previous_(CurrentBuffer()) {
  CurrentBuffer() = own_.get();
}

ThreadBuffer::~ThreadBuffer() { CurrentBuffer() = previous_; }

ScanTuning& TheScanTuning() {
  static ScanTuning tuning;
  return tuning;
}

unsigned SearchThreads(const ScanTuning& tuning) {
  const unsigned tuned = tuning.threads;
  return tuned ? tuned : platform::UsableProcessors();
}

std::unique_ptr<BlockSource> OpenBlockSource(SystemFile& file, bool mayView,
                                             const ScanTuning& tuning) {
  const std::uint64_t length = file.Length();
  // A large file is viewed in place rather than copied: reading it would cost about as much
  // again as searching it.
  if (mayView && length >= tuning.mapFrom && tuning.mapWindow > 0) {
    if (const auto* handle = dynamic_cast<const platform::File*>(&file)) {
      auto map = std::make_unique<platform::MappedFile>();
      if (map->Open(*handle))
        return std::make_unique<MappedSource>(std::move(map), *handle, 0, length, tuning.mapWindow,
                                              std::max<std::size_t>(tuning.blockSize, 1));
    }
  }
  return std::make_unique<ReadSource>(file, std::max<std::size_t>(tuning.blockSize, 1));
}

std::unique_ptr<BlockSource> OpenPartSource(const SystemFile& file, std::uint64_t begin,
                                            std::uint64_t end, std::size_t block) {
  const auto* handle = dynamic_cast<const platform::File*>(&file);
  if (!handle) return nullptr;
  return std::make_unique<ReadSource>(*handle, begin, end, block);
}

bool CanReadParts(const SystemFile& file) {
  return dynamic_cast<const platform::File*>(&file) != nullptr;
}

TextSource::TextSource(std::unique_ptr<BlockSource> bytes) : bytes_(std::move(bytes)) {
  first_ = bytes_->Advance(0, bytes_->Block());
  // A mark is up to three bytes long; a source may hand out fewer at a time. The stretch asked
  // for last holds the earlier ones (which it may have moved).
  while (first_.size > 0 && first_.size < 3) {
    const std::size_t had = first_.size;
    first_ = bytes_->Advance(0, bytes_->Block());
    if (first_.size <= had) break;
  }
  form_ = DetectForm(std::string_view(reinterpret_cast<const char*>(first_.data), first_.size));
  if (IsUtf16(form_.form))
    convert_ = std::make_unique<Utf16ToUtf8>(form_.form == TextForm::Utf16BE);
}

TextSource::TextSource(std::unique_ptr<BlockSource> bytes, TextForm form)
    : bytes_(std::move(bytes)) {
  form_.form = form;
  first_ = bytes_->Advance(0, bytes_->Block());
  if (IsUtf16(form)) convert_ = std::make_unique<Utf16ToUtf8>(form == TextForm::Utf16BE);
}

Bytes TextSource::Advance(std::size_t keep, std::size_t more) {
  if (convert_) return AdvanceUtf16(keep, more);
  if (pending_) {
    pending_ = false;
    skip_ = form_.markLength;
    if (keep == 0 || first_.size == 0)
      return {first_.data + std::min(skip_, first_.size),
              first_.size - std::min(skip_, first_.size)};
  }
  const Bytes b = bytes_->Advance(keep + skip_, more);
  skip_ = 0;
  return b;
}

Bytes TextSource::AdvanceUtf16(std::size_t keep, std::size_t more) {
  utf8_.erase(0, std::min(keep, utf8_.size()));
  const std::size_t kept = utf8_.size();
  // ASCII takes half as many bytes in UTF-8: twice as many are read for the same stretch.
  while (utf8_.size() == kept && !finished_) {
    Bytes in;
    std::size_t from = 0;
    if (pending_) {
      pending_ = false;
      in = first_;
      from = form_.markLength;
    } else {
      in = bytes_->Advance(taken_, 2 * more);
    }
    taken_ = in.size;
    if (in.size == 0) {
      convert_->Finish(utf8_);
      finished_ = true;
      break;
    }
    convert_->Convert(in.data + from, in.size - from, utf8_);
  }
  return {reinterpret_cast<const std::uint8_t*>(utf8_.data()), utf8_.size()};
}

FormStart FormOfFile(const SystemFile& file) {
  std::uint8_t head[3] = {0, 0, 0};
  std::size_t got = 0;
  if (const auto* handle = dynamic_cast<const platform::File*>(&file))
    got = handle->ReadAt(0, head, sizeof head);
  return DetectForm(std::string_view(reinterpret_cast<const char*>(head), got));
}
