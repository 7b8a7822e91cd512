#include "BlockSource.h"

#include <algorithm>
#include <cstring>

#include "File.h"
#include "RuntimeError.h"

namespace {

// One buffer serves every file of every run on a thread, so that a list of many small files
// costs no allocation per file.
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
};

Buffer& SharedBuffer() {
  thread_local Buffer buffer;
  return buffer;
}

class ReadSource : public BlockSource {
 public:
  ReadSource(SystemFile& file, std::size_t block)
      : file_(file), block_(block), remaining_(file.Length() ? file.Length() : UINT64_MAX) {
    Buffer& buffer = SharedBuffer();
    // After a very long line was held whole, the memory goes back.
    if (buffer.capacity > 4 * block_) {
      buffer.bytes.reset();
      buffer.capacity = 0;
    }
    buffer.Reserve(block_, 0);
  }

  Bytes Advance(std::size_t keep, std::size_t more) override {
    Buffer& buffer = SharedBuffer();
    const std::size_t carry = size_ - std::min(keep, size_);
    if (carry) std::memmove(buffer.bytes.get(), buffer.bytes.get() + keep, carry);
    buffer.Reserve(carry + more, carry);
    size_ = carry;
    // A file that grows while it is read (the results file among the searched files) still
    // comes to an end.
    while (size_ < carry + more && remaining_ > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, carry + more - size_));
      const std::size_t got = file_.Read(buffer.bytes.get() + size_, want);
      if (got == 0) break;
      remaining_ -= got;
      size_ += got;
    }
    return {buffer.bytes.get(), size_};
  }
  std::size_t Block() const override { return block_; }

 private:
  SystemFile& file_;
  const std::size_t block_;
  std::uint64_t remaining_;
  std::size_t size_ = 0;
};

class MappedSource : public BlockSource {
 public:
  MappedSource(std::unique_ptr<platform::MappedFile> map, std::uint64_t length, std::size_t window)
      : map_(std::move(map)), length_(length), window_(window) {}

  Bytes Advance(std::size_t keep, std::size_t more) override {
    keep = std::min(keep, size_);
    const std::uint64_t from = base_ + keep;
    const std::size_t carry = size_ - keep;
    // A file cut short ends at the cut.
    if (from + carry >= length_ || map_->Cut()) return {data_ + keep, carry};
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(carry + more, length_ - from));
    const std::uint8_t* view = map_->View(from, size);
    if (!view) Raise(Err::DeviceIOError);
    data_ = view;
    base_ = from;
    size_ = size;
    return {data_, size_};
  }
  std::size_t Block() const override { return window_; }

 private:
  std::unique_ptr<platform::MappedFile> map_;
  const std::uint64_t length_;
  const std::size_t window_;
  std::uint64_t base_ = 0;  // where in the file data_ begins
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

ScanTuning& TheScanTuning() {
  static ScanTuning tuning;
  return tuning;
}

std::unique_ptr<BlockSource> OpenBlockSource(SystemFile& file, bool mayView) {
  const ScanTuning& tuning = TheScanTuning();
  const std::uint64_t length = file.Length();
  // A large file is viewed in place rather than copied: reading it would cost about as much
  // again as searching it.
  if (mayView && length >= tuning.mapFrom && tuning.mapWindow > 0) {
    if (const auto* handle = dynamic_cast<const platform::File*>(&file)) {
      auto map = std::make_unique<platform::MappedFile>();
      if (map->Open(*handle))
        return std::make_unique<MappedSource>(std::move(map), length, tuning.mapWindow);
    }
  }
  return std::make_unique<ReadSource>(file, std::max<std::size_t>(tuning.blockSize, 1));
}
