// The benchmark frames: an NV21 file of a known size, or "random" for
// reproducible random bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checks/nv21_rules.h"

// Fills a buffer of frame_bytes_needed bytes from a fixed-seed generator or from the start of the
// file, and exits with status 2 rather than return a partial frame.
inline std::vector<uint8_t> read_frame_or_exit(const std::string& path, int32_t width, int32_t height) {
  std::vector<uint8_t> frame(ondavel::frame_bytes_needed(width, height));
  if (path == "random") {
    uint32_t state = 12345;
    for (uint8_t& byte : frame) {
      state = state * 1664525u + 1013904223u;
      // Takes the top byte because the low bits of this generator have short periods: the lowest
      // one just alternates.
      byte = static_cast<uint8_t>(state >> 24);
    }
    return frame;
  }
  FILE* in = std::fopen(path.c_str(), "rb");
  // A failed open counts as 0 bytes, so the size check below covers it too; bytes beyond one frame
  // are ignored.
  const size_t got = in ? std::fread(frame.data(), 1, frame.size(), in) : 0;
  if (in) std::fclose(in);
  if (got != frame.size()) {
    std::fprintf(stderr, "cannot read a %dx%d NV21 frame from %s\n", width, height, path.c_str());
    std::exit(2);
  }
  return frame;
}
