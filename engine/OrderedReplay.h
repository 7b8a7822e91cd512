#pragma once
// What worker threads find ahead of the run, handed to the run in order: a slot per index (a
// file of a list, a part of one file), each filled batch by batch by the one worker that has
// taken its index, and emptied by the run, one slot after the other. The batches held at once
// stay below a cap, so that memory stays flat whatever the results; the slot the run is at is
// held back only by what it holds itself, which the run is taking, so the run always moves on
// and memory stays flat also while one slot (a very long line) is handed over. A stop ends the
// workers' waiting.
//
// Workers hand over whole batches and the run takes them whole: one lock per batch, not per
// line, and a thread is woken only when it waits for what was just handed over, or, for workers
// held back by the cap, once half of it is free again.
//
// A slot is three words and a flag, all zero at first: a very long list costs one zeroed block
// at the start, not a container per index. A batch's node is made by the worker that hands it
// over, outside the lock, and used again once the run has taken its batch.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

template <class Batch>
class OrderedReplay {
 public:
  // slots: the indexes 0 .. slots - 1. cap: the bytes of batches held beyond which workers wait.
  OrderedReplay(std::size_t slots, std::size_t cap)
      : slots_(new Slot[slots]()), count_(slots), cap_(cap) {}
  // Frees the batches nobody took (a run that stopped early leaves some behind).
  ~OrderedReplay() {
    for (std::size_t i = 0; i < count_; ++i) Free(slots_[i].first);
    Free(spare_);
  }
  OrderedReplay(const OrderedReplay&) = delete;
  OrderedReplay& operator=(const OrderedReplay&) = delete;

  std::size_t Slots() const { return count_; }

  // For a worker that takes indexes one after another: the next indexes nobody has taken (up to
  // most of them, one after another), once what is held leaves room for more (the index the run
  // is at is given at once, alone); nothing when every index is taken or the replay has stopped.
  struct Claimed {
    std::size_t first, count;
  };
  std::optional<Claimed> Claim(std::size_t most = 1) {
    std::unique_lock<std::mutex> lock = Lock();
    Wait(lock, [&] { return stop_ || next_ >= count_ || held_ < cap_ || next_ == at_; });
    if (stop_ || next_ >= count_) return std::nullopt;
    const std::size_t count = held_ < cap_ ? std::min(most, count_ - next_) : 1;
    const Claimed claimed{next_, std::max<std::size_t>(count, 1)};
    next_ += claimed.count;
    return claimed;
  }

  // Hands a batch of slot i to the run, bytes its size; last: the slot is complete with it. A
  // worker whose slot goes on waits here while more than the cap is held, or, when the run is at
  // its slot, while its slot holds more than the cap, unless it does not wait (it has other
  // work, and hands over nothing more until there is room). False when the replay has stopped:
  // the worker ends.
  bool Put(std::size_t i, Batch batch, std::size_t bytes, bool last, bool wait = true) {
    std::unique_lock<std::mutex> lock = Lock();
    Node* node = spare_;
    if (node) {
      spare_ = node->next;
    } else {
      lock.unlock();
      node = new Node;
      lock.lock();
    }
    if (stop_) {
      delete node;
      return false;
    }
    Slot& slot = Link(i, node, std::move(batch), bytes, last);
    if (runWaits_ && at_ == i) ready_.notify_one();
    if (!last && wait)
      Wait(lock, [&] { return stop_ || held_ <= cap_ || (at_ == i && slot.held <= cap_); });
    return !stop_;
  }

  // Whether a batch of bytes handed over to slot i now would be taken without waiting for room:
  // a worker that has other work may do it first instead of waiting.
  bool Room(std::size_t i, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_ || held_ + bytes <= cap_ || (at_ == i && slots_[i].held + bytes <= cap_);
  }

  // Hands over one batch for each of the slots first, first + 1, ..., each complete with it:
  // what a worker has searched of the indexes it claimed, at one lock for them all. False when
  // the replay has stopped.
  bool PutComplete(std::size_t first, std::vector<std::pair<Batch, std::size_t>>& batches) {
    const std::size_t n = batches.size();
    if (n == 0) return true;
    std::unique_lock<std::mutex> lock = Lock();
    // Their nodes: the spare ones, and the rest made outside the lock.
    Node* nodes = nullptr;
    std::size_t have = 0;
    for (; have < n && spare_; ++have) {
      Node* node = spare_;
      spare_ = node->next;
      node->next = nodes;
      nodes = node;
    }
    if (have < n) {
      lock.unlock();
      try {
        for (; have < n; ++have) nodes = new Node{std::nullopt, 0, nodes};
      } catch (...) {
        Free(nodes);
        throw;
      }
      lock.lock();
    }
    if (stop_) {
      Free(nodes);
      return false;
    }
    bool runWaitsHere = false;
    for (std::size_t k = 0; k < n; ++k) {
      Node* node = std::exchange(nodes, nodes->next);
      Link(first + k, node, std::move(batches[k].first), batches[k].second, true);
      runWaitsHere = runWaitsHere || at_ == first + k;
    }
    if (runWaits_ && runWaitsHere) ready_.notify_one();
    return true;
  }

  // For the run: the next batch of slot i, waiting for it; nothing once the slot is complete and
  // every batch of it taken. The run is at slot i from then on.
  std::optional<Batch> Take(std::size_t i) {
    std::unique_lock<std::mutex> lock = Lock();
    if (at_ != i) {
      at_ = i;
      if (workersWait_) room_.notify_all();
    }
    Slot& slot = slots_[i];
    while (!slot.first && !slot.complete) {
      runWaits_ = true;
      ready_.wait(lock);
      runWaits_ = false;
    }
    Node* node = slot.first;
    if (!node) return std::nullopt;
    slot.first = node->next;
    held_ -= node->bytes;
    slot.held -= node->bytes;
    std::optional<Batch> batch = std::move(node->batch);
    node->batch.reset();
    // The node serves the next batch a worker hands over: nodes are made by the workers and
    // never freed by the run, whose frees of another thread's memory would meet their
    // allocations at the allocator's lock.
    node->next = spare_;
    spare_ = node;
    // Workers held back are woken once half the cap is free, not at every batch taken, and
    // the worker of this slot at once when the run has taken all it had.
    if (workersWait_ && (held_ <= cap_ / 2 || !slot.first)) room_.notify_all();
    return batch;
  }

  // Ends every wait of the workers: they hand nothing over any more.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    room_.notify_all();
  }

 private:
  struct Node {
    std::optional<Batch> batch;
    std::size_t bytes = 0;
    Node* next = nullptr;
  };
  // Zero bytes are an empty slot. They are written when the replay is made, which costs a
  // moment for the longest list; a page met for the first time under the lock would hold up
  // every thread.
  struct Slot {
    Node* first;       // the batches not yet taken, in order
    Node* last;        // the last of them, while there is one
    std::size_t held;  // bytes of its batches not yet taken
    bool complete;
  };
  static_assert(std::is_trivial_v<Slot>);
  // Puts a batch at the end of slot i, under the lock.
  Slot& Link(std::size_t i, Node* node, Batch&& batch, std::size_t bytes, bool last) {
    Slot& slot = slots_[i];
    node->batch.emplace(std::move(batch));
    node->bytes = bytes;
    node->next = nullptr;
    (slot.first ? slot.last->next : slot.first) = node;
    slot.last = node;
    slot.complete = last;
    held_ += bytes;
    slot.held += bytes;
    return slot;
  }
  static void Free(Node* node) {
    while (node) delete std::exchange(node, node->next);
  }

  // The lock is held only for a few moves: a thread that finds it taken tries again for a
  // moment before it sleeps, which spares the sleep and the wake-up in the system.
  std::unique_lock<std::mutex> Lock() {
    for (int tries = 0; tries < 100; ++tries)
      if (mutex_.try_lock()) return std::unique_lock<std::mutex>(mutex_, std::adopt_lock);
    return std::unique_lock<std::mutex>(mutex_);
  }

  template <class Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!ready()) {
      ++workersWait_;
      room_.wait(lock);
      --workersWait_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;  // the run waits for a batch
  std::condition_variable room_;   // workers wait for room, or for the run to reach them
  const std::unique_ptr<Slot[]> slots_;
  const std::size_t count_;
  const std::size_t cap_;
  Node* spare_ = nullptr;  // nodes whose batches the run has taken
  std::size_t held_ = 0;   // bytes of the batches handed over and not yet taken
  std::size_t next_ = 0;   // the next index Claim gives
  std::size_t at_ = 0;     // the slot the run takes from
  bool runWaits_ = false;
  unsigned workersWait_ = 0;
  bool stop_ = false;
};
