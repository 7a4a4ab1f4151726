// Test frames: planes in any arrangement, buffers flush against an unreadable
// page, and a rendering that applies the conversion's definitions literally.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "convert/frame_walk.h"
#include "rgb_writers.h"
#include "turns.h"
#include "colour/yuv_to_rgb.h"

namespace frames {

// size bytes whose last one is followed by a page that faults when touched.
class guarded_buffer {
 public:
  explicit guarded_buffer(size_t size) : size_(size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    data_ = base_ + mapped_ - page - size;
  }
  ~guarded_buffer() { munmap(base_, mapped_); }
  guarded_buffer(const guarded_buffer&) = delete;
  guarded_buffer& operator=(const guarded_buffer&) = delete;
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_, mapped_;
  uint8_t* base_;
  uint8_t* data_;
};

inline int64_t half_up(int64_t n) { return (n + 1) / 2; }

// Bytes each plane needs: its last row is not padded.
inline size_t luma_bytes(int w, int h, ptrdiff_t stride) { return size_t((h - 1) * stride + w); }
inline size_t chroma_bytes(int w, int h, ptrdiff_t stride, int pixel_stride) {
  return size_t((half_up(h) - 1) * stride + (half_up(w) - 1) * pixel_stride + 1);
}

// A frame's planes at exactly their minimum sizes, each flush against an
// unreadable page; mode picks planar, V before U, U before V, or U and V apart
// at pixel stride 2.
struct guarded_frame {
  guarded_frame(int w, int h, ondavel::chroma_mode mode, ptrdiff_t y_pad, ptrdiff_t uv_pad)
      : width(w), height(h), mode(mode),
        y_stride(w + y_pad),
        pixel_stride(mode == ondavel::kChromaPlanar ? 1 : 2),
        uv_stride((half_up(w) - 1) * pixel_stride + 1 + uv_pad),
        y(luma_bytes(w, h, y_stride)),
        first(chroma_bytes(w, h, uv_stride, pixel_stride) + (mode == ondavel::kChromaVu || mode == ondavel::kChromaUv)),
        second(mode == ondavel::kChromaPlanar || mode == ondavel::kChromaSpread ? chroma_bytes(w, h, uv_stride, pixel_stride)
                                                                                  : 1) {}

  // Fills every byte of the planes from next().
  template <typename Next>
  void fill(Next next) {
    for (size_t i = 0; i < y.size(); ++i) y.data()[i] = next();
    for (size_t i = 0; i < first.size(); ++i) first.data()[i] = next();
    for (size_t i = 0; i < second.size(); ++i) second.data()[i] = next();
  }

  ondavel::yuv_planes planes() { return with_chroma_at(first.data(), second.data()); }
  // The same planes with U and V (in the same arrangement) on an unreadable
  // page: a conversion that reads any chroma faults.
  ondavel::yuv_planes planes_with_unreadable_chroma() {
    return with_chroma_at(unreadable.data(), unreadable.data() + 64);
  }

  int width, height;
  ondavel::chroma_mode mode;
  ptrdiff_t y_stride;
  int pixel_stride;
  ptrdiff_t uv_stride;
  guarded_buffer y, first, second;
  guarded_buffer unreadable{0};  // data() is the first byte of the guard page

 private:
  // first: U's plane, or the interleaved row; second: V's plane.
  ondavel::yuv_planes with_chroma_at(const uint8_t* first_plane, const uint8_t* second_plane) {
    const uint8_t* u = first_plane;
    const uint8_t* v = second_plane;
    if (mode == ondavel::kChromaVu) v = first_plane, u = first_plane + 1;
    if (mode == ondavel::kChromaUv) u = first_plane, v = first_plane + 1;
    return {y.data(), u, v, y_stride, uv_stride, pixel_stride, width, height};
  }
};

inline int output_width(const ondavel::yuv_planes& s, int rotation) { return turned_width(rotation, s.width, s.height); }
inline int output_height(const ondavel::yuv_planes& s, int rotation) { return turned_height(rotation, s.width, s.height); }
inline size_t output_bytes(const ondavel::yuv_planes& s, ondavel::order_id layout, int rotation, ptrdiff_t row_stride) {
  return size_t((output_height(s, rotation) - 1) * row_stride +
                output_width(s, rotation) * ondavel::order_of(layout).bytes);
}

// One pixel's bytes in the layout's order.
inline void put_pixel(const ondavel::byte_order& order, const ondavel::rgb_triple& p, uint8_t* px) {
  px[order.red] = uint8_t(p.r);
  px[order.green] = uint8_t(p.g);
  px[order.blue] = uint8_t(p.b);
  if (order.alpha >= 0) px[order.alpha] = 0xFF;
}

// The colour of a pixel: the plain formula, for a grey layout of (Y, 128,
// 128) without a look at the chroma.
inline ondavel::rgb_triple colour_of(const ondavel::yuv_planes& s, ondavel::matrix_id matrix, ondavel::order_id layout,
                                     int row, int col) {
  const uint8_t y = s.y[row * s.y_row_stride + col];
  if (!ondavel::reads_chroma(ondavel::order_of(layout))) return ondavel::yuv_to_rgb(ondavel::matrix_of(matrix), y, 128, 128);
  const ptrdiff_t chroma = (row >> 1) * s.uv_row_stride + (col >> 1) * s.uv_pixel_stride;
  return ondavel::yuv_to_rgb(ondavel::matrix_of(matrix), y, s.u[chroma], s.v[chroma]);
}

// The conversion straight from the definitions: every source pixel through
// the plain formula, its bytes in the layout's order, at the place the turn
// map gives it. Other bytes of dst are left alone.
inline void render(const ondavel::yuv_planes& s, ondavel::matrix_id matrix, ondavel::order_id layout, int rotation,
                   bool mirror, uint8_t* dst, ptrdiff_t row_stride) {
  const ondavel::byte_order& order = ondavel::order_of(layout);
  for (int row = 0; row < s.height; ++row) {
    for (int col = 0; col < s.width; ++col) {
      const position at = placed_at(rotation, mirror, s.width, s.height, row, col);
      put_pixel(order, colour_of(s, matrix, layout, row, col), dst + at.row * row_stride + at.col * order.bytes);
    }
  }
}

// A small deterministic byte source.
struct byte_source {
  uint32_t seed;
  uint8_t operator()() {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  }
};

// Every matrix and layout the library has, from its own counts.
template <typename Id, size_t... I>
constexpr std::array<Id, sizeof...(I)> every_id(std::index_sequence<I...>) {
  return {Id(I)...};
}
constexpr auto kMatrixIds = every_id<ondavel::matrix_id>(std::make_index_sequence<ondavel::kMatrixCount>());
constexpr auto kLayouts = every_id<ondavel::order_id>(std::make_index_sequence<ondavel::kOrderCount>());
constexpr ondavel::chroma_mode kModes[] = {ondavel::kChromaPlanar, ondavel::kChromaVu, ondavel::kChromaUv,
                                           ondavel::kChromaSpread};

}  // namespace frames
