// The ordered replay of what workers find ahead: the slot the run is at is not held back by the
// other slots, and is held back by what it holds itself, so that one slot handed over while the
// run takes it (a very long line in pieces) keeps memory flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

}  // namespace
