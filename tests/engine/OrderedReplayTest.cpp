// The ordered replay of what workers find ahead: the slot the run is at is not held back by the
// other slots, and is held back by what it holds itself, so that one slot handed over while the
// run takes it (a very long line in pieces) keeps memory flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/OrderedReplay.h"

namespace {

TEST(OrderedReplay, TheSlotTheRunIsAtHoldsNoMoreThanTheCap) {
  constexpr std::size_t kCap = 4;
  constexpr int kBatches = 1000;
  OrderedReplay<int> replay(2, kCap);
  std::atomic<int> handed{0};
  std::thread worker([&] {
    for (int b = 0; b < kBatches; ++b) {
      replay.Put(0, b, 1, b + 1 == kBatches);
      ++handed;
    }
  });
  // A worker that is not held back hands all of its batches over meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(handed.load(), static_cast<int>(kCap) + 1);
  int taken = 0, mostAhead = 0;
  bool inOrder = true;
  while (std::optional<int> batch = replay.Take(0)) {
    inOrder = inOrder && *batch == taken;
    ++taken;
    mostAhead = std::max(mostAhead, handed.load() - taken);
  }
  worker.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(taken, kBatches);
  EXPECT_LE(mostAhead, static_cast<int>(kCap) + 1);
}

// Workers claim indexes a few at a time and hand each over in one or more batches, or several
// complete slots at once; the run takes every batch of every slot in order, whatever order the
// workers finish in.
TEST(OrderedReplay, TheRunTakesEverySlotInOrder) {
  constexpr std::size_t kSlots = 5000;
  auto batches = [](std::size_t i) -> std::size_t { return i % 7 == 0 ? 3 : 1; };
  OrderedReplay<std::size_t> replay(kSlots, 64);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, together = w % 2 == 1] {
      std::vector<std::pair<std::size_t, std::size_t>> done;
      while (auto claimed = replay.Claim(7)) {
        std::size_t first = claimed->first;
        for (std::size_t i = claimed->first; i < claimed->first + claimed->count; ++i) {
          if (together && batches(i) == 1) {
            done.emplace_back(i * 10, 1);
            continue;
          }
          if (!replay.PutComplete(first, done)) return;
          done.clear();
          for (std::size_t b = 0; b < batches(i); ++b)
            if (!replay.Put(i, i * 10 + b, 1, b + 1 == batches(i))) return;
          first = i + 1;
        }
        if (!replay.PutComplete(first, done)) return;
        done.clear();
      }
    });
  std::vector<std::size_t> taken, expected;
  for (std::size_t i = 0; i < kSlots; ++i) {
    for (std::size_t b = 0; b < batches(i); ++b) expected.push_back(i * 10 + b);
    while (std::optional<std::size_t> batch = replay.Take(i)) taken.push_back(*batch);
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(taken, expected);
  EXPECT_FALSE(replay.Claim(1).has_value());
}

// A run that stops early leaves batches behind: the replay frees them when it goes.
TEST(OrderedReplay, BatchesNobodyTookAreFreed) {
  auto alive = std::make_shared<int>(0);
  struct Counted {
    std::shared_ptr<int> alive;
    explicit Counted(std::shared_ptr<int> a) : alive(std::move(a)) { ++*alive; }
    Counted(Counted&& o) noexcept = default;
    ~Counted() {
      if (alive) --*alive;
    }
  };
  {
    OrderedReplay<Counted> replay(3, 1 << 20);
    EXPECT_TRUE(replay.Put(0, Counted(alive), 1, false));
    EXPECT_TRUE(replay.Put(0, Counted(alive), 1, true));
    EXPECT_TRUE(replay.Put(2, Counted(alive), 1, true));
    EXPECT_EQ(*alive, 3);
    EXPECT_TRUE(replay.Take(0).has_value());
    EXPECT_EQ(*alive, 2);
    replay.Stop();
    EXPECT_FALSE(replay.Put(1, Counted(alive), 1, true));
  }
  EXPECT_EQ(*alive, 0);
}

}  // namespace
