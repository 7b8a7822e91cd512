#include "engine/FolderWalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/BlockSource.h"
#include "platform/File.h"
#include "platform/FolderListing.h"
#include "platform/System.h"

namespace {

// The items the walk may be ahead of the run: enough for the workers that search ahead of the
// run to be always busy, few enough for memory to stay small.
constexpr std::size_t kItemsAhead = 16384;

bool EndsInSeparator(const Text& name) {
  return !name.empty() && (name.back() == platform::PathSeparator() || name.back() == u'/');
}

// One folder's listing, made by a helper ahead of the walk or by the walk itself.
struct Listing {
  enum class State { Asked, Making, Made };
  Text folder;
  std::vector<platform::FolderEntry> entries;
  std::optional<RuntimeError> error;
  State state = State::Asked;
};

// Helpers that list the folders the walk will enter soon, the last asked first: a folder's
// subfolders are asked for when the walk enters it, so the helpers work just ahead of the walk.
// The walk lists a folder itself when no helper has begun it, so it never waits for one that is
// busy with another.
class ListingsAhead {
 public:
  explicit ListingsAhead(unsigned helpers) {
    try {
      for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back(&ListingsAhead::Help, this);
    } catch (const std::system_error&) {
    }
  }
  ~ListingsAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    asked_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }
  ListingsAhead(const ListingsAhead&) = delete;
  ListingsAhead& operator=(const ListingsAhead&) = delete;

  // Asks for the listings of these folders, in the order they will be entered.
  void Ask(const std::vector<std::shared_ptr<Listing>>& listings) {
    if (helpers_.empty() || listings.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = listings.rbegin(); it != listings.rend(); ++it) stack_.push_back(*it);
    asked_.notify_all();
  }
  // The listing, once made.
  Listing& Get(Listing& listing) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (listing.state == Listing::State::Asked) {
      Make(listing, lock);
    } else {
      made_.wait(lock, [&] { return listing.state == Listing::State::Made; });
    }
    return listing;
  }

 private:
  void Make(Listing& listing, std::unique_lock<std::mutex>& lock) {
    listing.state = Listing::State::Making;
    lock.unlock();
    try {
      listing.entries = platform::ListFolder(listing.folder);
    } catch (const RuntimeError& e) {
      listing.error = e;
    } catch (...) {
      listing.error = RuntimeError(Err::OutOfMemory);
    }
    lock.lock();
    listing.state = Listing::State::Made;
    made_.notify_all();
  }
  void Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      asked_.wait(lock, [&] { return stop_ || !stack_.empty(); });
      if (stop_) return;
      std::shared_ptr<Listing> listing = std::move(stack_.back());
      stack_.pop_back();
      if (listing->state == Listing::State::Asked) Make(*listing, lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable asked_, made_;
  std::vector<std::shared_ptr<Listing>> stack_;
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};

// A folder the walk is in: its listing, the next of its entries, and the listings asked for its
// subfolders, in their order.
struct Frame {
  std::shared_ptr<Listing> listing;
  std::size_t next = 0;
  std::vector<std::shared_ptr<Listing>> subfolders;
  std::size_t nextSubfolder = 0;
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

bool WalkFolder(const Text& folder, const std::function<bool(FolderItem)>& found,
                unsigned helpers) {
  // Depth first, without recursion: one listing per folder on the way down.
  ListingsAhead ahead(helpers);
  std::vector<Frame> path;
  auto enter = [&](std::shared_ptr<Listing> listing) {
    Listing& made = ahead.Get(*listing);
    if (made.error) {
      FolderItem item{std::move(made.folder), std::move(made.error)};
      return found(std::move(item));
    }
    Frame frame;
    frame.listing = std::move(listing);
    for (const platform::FolderEntry& entry : made.entries)
      if (!entry.hidden && entry.kind == platform::EntryKind::Folder) {
        frame.subfolders.push_back(std::make_shared<Listing>());
        frame.subfolders.back()->folder = FolderChild(made.folder, entry.name);
      }
    ahead.Ask(frame.subfolders);
    path.push_back(std::move(frame));
    return true;
  };
  auto top = std::make_shared<Listing>();
  top->folder = folder;
  if (!enter(std::move(top))) return false;
  while (!path.empty()) {
    Frame& at = path.back();
    const Listing& listing = *at.listing;
    if (at.next == listing.entries.size()) {
      path.pop_back();
      continue;
    }
    const platform::FolderEntry& entry = listing.entries[at.next++];
    if (entry.hidden) continue;
    if (entry.kind == platform::EntryKind::File) {
      if (!found(FolderItem{FolderChild(listing.folder, entry.name), std::nullopt})) return false;
    } else if (entry.kind == platform::EntryKind::Folder) {
      // Its listing is let go once the walk has left it.
      if (!enter(std::move(at.subfolders[at.nextSubfolder++]))) return false;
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

bool IsBinaryFile(SystemFile& file) {
  auto* system = dynamic_cast<platform::File*>(&file);
  if (!system) return false;
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(TheScanTuning().blockSize, file.Length()));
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

// A file whose first bytes have been read already, in a buffer of the thread's.
class ReadFirst final : public SystemFile {
 public:
  ReadFirst(std::unique_ptr<SystemFile> file, const char* first, std::size_t size)
      : file_(std::move(file)), first_(first), size_(size) {}
  std::uint64_t Length() const override { return file_->Length(); }
  std::size_t Read(void* buffer, std::size_t size) override {
    if (at_ == size_) return file_->Read(buffer, size);
    const std::size_t n = std::min(size, size_ - at_);
    std::memcpy(buffer, first_ + at_, n);
    at_ += n;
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
};

}  // namespace

bool IsBinaryStartOf(std::unique_ptr<SystemFile>& file) {
  thread_local std::unique_ptr<char[]> buffer;
  thread_local std::size_t capacity = 0;
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(TheScanTuning().blockSize, file->Length()));
  if (size == 0) return false;
  if (capacity < size) {
    buffer = std::make_unique_for_overwrite<char[]>(size);
    capacity = size;
  }
  std::size_t got = 0;
  try {
    while (got < size) {
      const std::size_t n = file->Read(buffer.get() + got, size - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const RuntimeError&) {
    // What was read is read again; the scan then meets the failure itself.
  }
  const bool binary = IsBinaryStart(std::string_view(buffer.get(), got));
  file = std::make_unique<ReadFirst>(std::move(file), buffer.get(), got);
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
    ready_.notify_one();
    return true;
  };
  bool going = true;
  try {
    // A few helpers list folders ahead of the walk when the search has threads to spare.
    const unsigned threads = SearchThreads();
    going = WalkFolder(
        folder_,
        [&](FolderItem item) {
          batch.push_back(std::move(item));
          return batch.size() < 64 || handOver();
        },
        threads >= 4 ? 3 : 0);
  } catch (...) {
    // Memory running out: the run says so where the walk stopped, and the walk ends there.
    batch.push_back(FolderItem{folder_, RuntimeError(Err::OutOfMemory)});
  }
  if (going && !batch.empty()) handOver();
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  ready_.notify_one();
}

std::vector<FolderItem> FolderFeed::Take(std::size_t most) {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return ended_ || items_.size() >= most; });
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
