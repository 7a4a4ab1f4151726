// Contenders timed in one process: in each round every contender converts
// the frame for a block of at least 20 ms, in a rotating order, and each
// one's best block counts. Rates taken in separate processes one after the
// other drift on a shared machine; interleaving exposes every contender to
// the same conditions.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct contender {
  std::string name;
  std::function<void()> convert;
  double best_seconds = 1e30;  // per frame
};

inline void time_block(contender& c) {
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  int64_t frames = 0;
  std::chrono::duration<double> elapsed{};
  do {
    c.convert();
    ++frames;
    elapsed = clock::now() - start;
  } while (elapsed.count() < 0.02);
  c.best_seconds = std::min(c.best_seconds, elapsed.count() / double(frames));
}

inline void time_interleaved(std::vector<contender>& all, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < all.size(); ++i) time_block(all[(i + round) % all.size()]);
  }
}
