#include "engine/FolderWalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "engine/BlockSource.h"
#include "platform/File.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"

namespace {

// The items the walk may be ahead of the run: enough for the workers that search ahead of the
// run to be always busy, few enough for memory to stay small.
constexpr std::size_t kItemsAhead = 16384;

bool EndsInSeparator(const Text& name) {
  return !name.empty() && (name.back() == platform::PathSeparator() || name.back() == u'/');
}

struct Pending {
  Text folder;
  std::vector<platform::FolderEntry> entries;
  std::size_t next = 0;
};

}  // namespace

Text FolderChild(const Text& folder, const Text& name) {
  Text child;
  child.reserve(folder.size() + 1 + name.size());
  child = folder;
  if (!EndsInSeparator(folder)) child += platform::PathSeparator();
  child += name;
  return child;
}

bool WalkFolder(const Text& folder, const std::function<bool(FolderItem)>& found) {
  // Depth first, without recursion: one listing per folder on the way down.
  std::vector<Pending> path;
  auto enter = [&](Text name) {
    try {
      std::vector<platform::FolderEntry> entries = platform::ListFolder(name);
      path.push_back({std::move(name), std::move(entries), 0});
      return true;
    } catch (const RuntimeError& e) {
      return found(FolderItem{std::move(name), e});
    }
  };
  if (!enter(folder)) return false;
  while (!path.empty()) {
    Pending& at = path.back();
    if (at.next == at.entries.size()) {
      path.pop_back();
      continue;
    }
    const platform::FolderEntry& entry = at.entries[at.next++];
    if (entry.hidden) continue;
    if (entry.kind == platform::EntryKind::File) {
      if (!found(FolderItem{FolderChild(at.folder, entry.name), std::nullopt})) return false;
    } else if (entry.kind == platform::EntryKind::Folder) {
      if (!enter(FolderChild(at.folder, entry.name))) return false;
    }
  }
  return true;
}

bool IsBinaryStart(std::string_view firstBlock) {
  if (firstBlock.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(firstBlock[0]);
    const auto b1 = static_cast<unsigned char>(firstBlock[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return false;
  }
  return std::memchr(firstBlock.data(), 0, firstBlock.size()) != nullptr;
}

bool IsBinaryFile(SystemFile& file, std::size_t blockSize) {
  auto* system = dynamic_cast<platform::File*>(&file);
  if (!system) return false;
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, file.Length()));
  if (size == 0) return false;
  std::string block(size, '\0');
  try {
    std::size_t got = 0;
    while (got < size) {
      const std::size_t n = system->ReadAt(got, block.data() + got, size - got);
      if (n == 0) break;
      got += n;
    }
    block.resize(got);
    system->SetPosition(0);
  } catch (const RuntimeError&) {
    return false;
  }
  return IsBinaryStart(block);
}

namespace {

// A file whose first bytes have been read already, into the buffer its reader reads its first
// block into: a first read into that very place finds them there.
class ReadFirst final : public SystemFile {
 public:
  ReadFirst(std::unique_ptr<SystemFile> file, const char* first, std::size_t size)
      : file_(std::move(file)), first_(first), size_(size) {}
  std::uint64_t Length() const override { return file_->Length(); }
  std::size_t Read(void* buffer, std::size_t size) override {
    if (at_ == size_) return file_->Read(buffer, size);
    const std::size_t n = std::min(size, size_ - at_);
    if (buffer != first_ + at_) std::memmove(buffer, first_ + at_, n);
    at_ += n;
    // What is left is kept apart: the reader's buffer may move or be written over before the
    // next read.
    if (at_ < size_ && first_ != kept_.data()) {
      kept_.assign(first_ + at_, size_ - at_);
      first_ = kept_.data();
      size_ -= at_;
      at_ = 0;
    }
    return n;
  }
  void Write(std::string_view bytes) override { file_->Write(bytes); }
  std::uint64_t Written() const override { return file_->Written(); }
  void CutBack(std::uint64_t bytes) override { file_->CutBack(bytes); }
  void Close() override { file_->Close(); }

 private:
  std::unique_ptr<SystemFile> file_;
  const char* first_;
  std::size_t size_, at_ = 0;
  std::string kept_;
};

}  // namespace

bool IsBinaryStartOf(std::unique_ptr<SystemFile>& file, std::size_t blockSize) {
  const std::size_t block = std::max<std::size_t>(blockSize, 1);
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block, file->Length()));
  if (size == 0) return false;
  char* buffer = reinterpret_cast<char*>(FirstBlockBuffer(block));
  std::size_t got = 0;
  try {
    while (got < size) {
      const std::size_t n = file->Read(buffer + got, size - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const RuntimeError&) {
    // What was read is read again; the scan then meets the failure itself.
  }
  const bool binary = IsBinaryStart(std::string_view(buffer, got));
  file = std::make_unique<ReadFirst>(std::move(file), buffer, got);
  return binary;
}

FolderFeed::FolderFeed(Text folder) : folder_(std::move(folder)) {
  try {
    walker_ = std::thread(&FolderFeed::Walk, this);
  } catch (const std::system_error&) {
    waits_ = false;  // no thread to be had: the walk is made first, whole
    Walk();
  }
}

FolderFeed::~FolderFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  if (walker_.joinable()) walker_.join();
}

void FolderFeed::Walk() {
  std::vector<FolderItem> batch;
  // Items go over in small batches: one lock for many, and the run has its first soon.
  auto handOver = [&] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (waits_) room_.wait(lock, [&] { return stop_ || items_.size() < kItemsAhead; });
    if (stop_) return false;
    for (FolderItem& item : batch) items_.push_back(std::move(item));
    batch.clear();
    if (items_.size() >= wanted_) ready_.notify_one();
    return true;
  };
  bool going = true;
  try {
    going = WalkFolder(folder_, [&](FolderItem item) {
      batch.push_back(std::move(item));
      return batch.size() < 64 || handOver();
    });
  } catch (...) {
    // Memory running out: the run says so where the walk stopped, and the walk ends there.
    batch.push_back(FolderItem{folder_, RuntimeError(Err::OutOfMemory)});
  }
  if (going && !batch.empty()) handOver();
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  ready_.notify_one();
}

bool FolderFeed::Ready(std::size_t most) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ || items_.size() >= std::min(most, kItemsAhead);
}

std::vector<FolderItem> FolderFeed::Take(std::size_t most) {
  std::unique_lock<std::mutex> lock(mutex_);
  // No more than the walk may hold ahead, which it holds before it waits for room.
  wanted_ = std::min(most, kItemsAhead);
  ready_.wait(lock, [&] { return ended_ || items_.size() >= wanted_; });
  std::vector<FolderItem> taken;
  const std::size_t n = std::min(most, items_.size());
  taken.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    taken.push_back(std::move(items_.front()));
    items_.pop_front();
  }
  room_.notify_one();
  return taken;
}
