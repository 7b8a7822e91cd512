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
// line, and a thread is woken only when it waits for what was just handed over.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <class Batch>
class OrderedReplay {
 public:
  // slots: the indexes 0 .. slots - 1. cap: the bytes of batches held beyond which workers wait.
  OrderedReplay(std::size_t slots, std::size_t cap) : slots_(slots), cap_(cap) {}
  OrderedReplay(const OrderedReplay&) = delete;
  OrderedReplay& operator=(const OrderedReplay&) = delete;

  std::size_t Slots() const { return slots_.size(); }

  // For a worker that takes indexes one after another: the next indexes nobody has taken (up to
  // most of them, one after another), once what is held leaves room for more (the index the run
  // is at is given at once, alone); nothing when every index is taken or the replay has stopped.
  struct Claimed {
    std::size_t first, count;
  };
  std::optional<Claimed> Claim(std::size_t most = 1) {
    std::unique_lock<std::mutex> lock = Lock();
    Wait(lock, [&] { return stop_ || next_ >= slots_.size() || held_ < cap_ || next_ == at_; });
    if (stop_ || next_ >= slots_.size()) return std::nullopt;
    const std::size_t count = held_ < cap_ ? std::min(most, slots_.size() - next_) : 1;
    const Claimed claimed{next_, std::max<std::size_t>(count, 1)};
    next_ += claimed.count;
    return claimed;
  }

  // Hands a batch of slot i to the run, bytes its size; last: the slot is complete with it. A
  // worker whose slot goes on waits here while more than the cap is held, or, when the run is at
  // its slot, while its slot holds more than the cap. False when the replay has stopped: the
  // worker ends.
  bool Put(std::size_t i, Batch batch, std::size_t bytes, bool last) {
    std::unique_lock<std::mutex> lock = Lock();
    if (stop_) return false;
    Slot& slot = slots_[i];
    slot.batches.emplace_back(std::move(batch), bytes);
    slot.complete = last;
    held_ += bytes;
    slot.held += bytes;
    if (runWaits_ && at_ == i) ready_.notify_one();
    if (!last)
      Wait(lock, [&] { return stop_ || held_ <= cap_ || (at_ == i && slot.held <= cap_); });
    return !stop_;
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
    while (slot.batches.empty() && !slot.complete) {
      runWaits_ = true;
      ready_.wait(lock);
      runWaits_ = false;
    }
    if (slot.batches.empty()) return std::nullopt;
    std::pair<Batch, std::size_t> front = std::move(slot.batches.front());
    slot.batches.pop_front();
    held_ -= front.second;
    slot.held -= front.second;
    if (workersWait_ && (held_ <= cap_ || slot.held <= cap_)) room_.notify_all();
    return std::move(front.first);
  }

  // Ends every wait of the workers: they hand nothing over any more.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    room_.notify_all();
  }

 private:
  struct Slot {
    std::deque<std::pair<Batch, std::size_t>> batches;
    std::size_t held = 0;  // bytes of its batches not yet taken
    bool complete = false;
  };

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
  std::vector<Slot> slots_;
  const std::size_t cap_;
  std::size_t held_ = 0;  // bytes of the batches handed over and not yet taken
  std::size_t next_ = 0;  // the next index Claim gives
  std::size_t at_ = 0;    // the slot the run takes from
  bool runWaits_ = false;
  unsigned workersWait_ = 0;
  bool stop_ = false;
};
