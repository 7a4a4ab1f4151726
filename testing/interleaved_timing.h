// The one timing harness of the benchmarks: contenders timed in one process,
// in rounds; in each round every contender converts its frame for a block of
// at least a given time, in a rotating order. A table reports each one's best
// block or the median of its blocks. Rates taken in separate processes one
// after the other drift on a shared machine; interleaving exposes every
// contender to the same conditions.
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
  double best_seconds = 1e30;         // per frame
  std::vector<double> block_seconds;  // per frame, one per timed round

  double median_seconds() const {
    std::vector<double> sorted = block_seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 1e30 : sorted[sorted.size() / 2];
  }
};

struct timing {
  int rounds = 11;
  double block_seconds = 0.02;  // each block at least this long
  int warm_up_rounds = 0;       // rounds timed but not counted
};

inline double time_block(contender& c, double block_seconds) {
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  int64_t frames = 0;
  std::chrono::duration<double> elapsed{};
  do {
    c.convert();
    ++frames;
    elapsed = clock::now() - start;
  } while (elapsed.count() < block_seconds);
  return elapsed.count() / double(frames);
}

inline void time_interleaved(std::vector<contender>& all, const timing& how = {}) {
  for (int round = -how.warm_up_rounds; round < how.rounds; ++round) {
    const size_t first = size_t(round + how.warm_up_rounds);
    for (size_t i = 0; i < all.size(); ++i) {
      contender& c = all[(i + first) % all.size()];
      const double seconds = time_block(c, how.block_seconds);
      if (round < 0) continue;
      c.block_seconds.push_back(seconds);
      c.best_seconds = std::min(c.best_seconds, seconds);
    }
  }
}

inline double mpx_per_s(double pixels, double seconds_per_frame) { return pixels / seconds_per_frame / 1e6; }
