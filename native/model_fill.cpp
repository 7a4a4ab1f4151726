// ModelInput's one pass. The resize runs in the source's own orientation:
// each upright axis is one of the source's axes, maybe reversed, so a
// destination pixel's taps are runs of source rows and columns, and only the rows a destination row needs are read. Weights are
// exact integers (see resample.h), so each filtered Y, U and V is the real
// value rounded half up; no scratch image, each element written once.
#include "model_input.h"

#include <stdint.h>

namespace ondavel {
namespace {

// Upright index k along one upright axis is source index base + direction * k
// along the source axis it lies on.
struct axis_map {
  int32_t base, direction;
};

struct yuv_sums {
  uint64_t y, u, v;
};

inline uint32_t weight_of(const taps& t, int32_t k) {
  return k == 0 ? t.first_weight : k == t.count - 1 ? t.last_weight : t.middle_weight;
}

// Adds row_weight times the column taps of one source row: Y, U and V, or
// Y alone for a grey tensor (which reads no chroma).
inline void add_row(const yuv_planes& s, bool chroma_read, int32_t row, uint64_t row_weight, const taps& cols,
                    const axis_map& col_map, yuv_sums* sums) {
  const uint8_t* luma = s.y + ptrdiff_t(row) * s.y_row_stride;
  const ptrdiff_t chroma_row = ptrdiff_t(row >> 1) * s.uv_row_stride;
  uint64_t y = 0, u = 0, v = 0;
  int32_t col = col_map.base + col_map.direction * cols.first;
  for (int32_t k = 0; k < cols.count; ++k, col += col_map.direction) {
    const uint64_t w = weight_of(cols, k);
    y += w * luma[col];
    if (!chroma_read) continue;
    const ptrdiff_t chroma = chroma_row + ptrdiff_t(col >> 1) * s.uv_pixel_stride;
    u += w * s.u[chroma];
    v += w * s.v[chroma];
  }
  sums->y += row_weight * y;
  sums->u += row_weight * u;
  sums->v += row_weight * v;
}

// Stores the elements of one tensor pixel.
template <element_type Type>
struct element_writer {
  uint8_t* dst;
  int32_t width;
  ptrdiff_t pixel_bytes;       // from one pixel to the next in a tensor row
  int32_t channels;            // 3, or 1 for grey: its one element is R's
  ptrdiff_t channel_bytes[3];  // R, G, B from the pixel's first element
  ptrdiff_t alpha_bytes;       // -1: no alpha
  const uint32_t* floats;

  void put(uint8_t* p, int32_t channel, uint32_t value) const {
    if (Type == kUint8) {
      *p = uint8_t(value);
    } else if (Type == kInt8) {
      *p = uint8_t(value ^ 0x80);
    } else {
      const uint32_t bits = floats[channel * 256 + int32_t(value)];
      // Byte by byte: a sliced buffer may leave the float unaligned.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      p[0] = uint8_t(bits), p[1] = uint8_t(bits >> 8), p[2] = uint8_t(bits >> 16), p[3] = uint8_t(bits >> 24);
#else
      p[0] = uint8_t(bits >> 24), p[1] = uint8_t(bits >> 16), p[2] = uint8_t(bits >> 8), p[3] = uint8_t(bits);
#endif
    }
  }

  void pixel(int32_t i, int32_t j, uint32_t r, uint32_t g, uint32_t b) const {
    uint8_t* p = dst + (ptrdiff_t(i) * width + j) * pixel_bytes;
    put(p + channel_bytes[0], 0, r);
    if (channels == 1) return;
    put(p + channel_bytes[1], 1, g);
    put(p + channel_bytes[2], 2, b);
    if (Type == kUint8 && alpha_bytes >= 0) p[alpha_bytes] = 0xFF;
  }
};

template <element_type Type>
void fill_typed(const yuv_planes& s, const colour_matrix& m, int32_t rotation, bool mirror, rect crop,
                const tensor_shape& t, uint8_t* dst) {
  const byte_order& order = order_of(t.order);
  const ptrdiff_t element = element_bytes(Type);
  // Steps from element_index: one column, and each channel from a pixel's first element.
  const auto index = [&](int32_t j, int32_t c) {
    return ptrdiff_t(element_index(0, j, c, t.width, t.height, order.bytes, t.layout)) * element;
  };
  const bool chroma_read = reads_chroma(order);
  element_writer<Type> out = {dst, t.width, index(1, 0), colour_channels(t.order), {}, -1, t.floats};
  const int32_t offsets[3] = {order.red, order.green, order.blue};
  for (int c = 0; c < 3; ++c) out.channel_bytes[c] = index(0, offsets[c]);
  if (order.alpha >= 0) out.alpha_bytes = order.alpha;

  const fitted f = fit_crop(t.fit, crop, t.width, t.height);
  const rect& src = f.source;
  const rect& to = f.destination;

  // Every tensor pixel outside the fitted rectangle is the pad.
  const uint32_t pad = uint32_t(t.pad);
  for (int32_t i = 0; i < t.height; ++i) {
    const bool band = i >= to.y && i < to.y + to.height;
    for (int32_t j = 0; j < t.width; ++j) {
      if (band && j == to.x) j += to.width;
      if (j < t.width) out.pixel(i, j, pad, pad, pad);
    }
  }

  // Upright (r, c) is source (r, c) at 0 degrees, (h - 1 - c, r) at 90,
  // (h - 1 - r, w - 1 - c) at 180 and (c, w - 1 - r) at 270, where a mirror
  // first makes c into W' - 1 - c.
  const bool across = rotation == 90 || rotation == 270;
  const bool x_reversed = (rotation == 90 || rotation == 180) != mirror;
  const bool y_reversed = rotation == 180 || rotation == 270;
  const int32_t x_extent = across ? s.height : s.width;
  const int32_t y_extent = across ? s.width : s.height;
  const axis_map x_map = x_reversed ? axis_map{x_extent - 1 - src.x, -1} : axis_map{src.x, 1};
  const axis_map y_map = y_reversed ? axis_map{y_extent - 1 - src.y, -1} : axis_map{src.y, 1};
  const axis_resize x_resize(t.filter, src.width, to.width), y_resize(t.filter, src.height, to.height);

  // The outer walk goes along the upright axis that lies on the source's rows.
  const axis_map& row_map = across ? x_map : y_map;
  const axis_map& col_map = across ? y_map : x_map;
  axis_resize rows = across ? x_resize : y_resize;
  const axis_resize& cols_start = across ? y_resize : x_resize;
  const int32_t outer = across ? to.width : to.height, inner = across ? to.height : to.width;
  const uint64_t denominator = uint64_t(rows.denominator()) * cols_start.denominator();

  for (int32_t a = 0; a < outer; ++a, rows.advance()) {
    const taps row_taps = rows.current();
    axis_resize cols = cols_start;
    for (int32_t b = 0; b < inner; ++b, cols.advance()) {
      const taps col_taps = cols.current();
      yuv_sums sums = {0, 0, 0};
      int32_t row = row_map.base + row_map.direction * row_taps.first;
      for (int32_t k = 0; k < row_taps.count; ++k, row += row_map.direction)
        add_row(s, chroma_read, row, weight_of(row_taps, k), col_taps, col_map, &sums);
      uint32_t y = uint32_t(sums.y), u = 128, v = 128;  // grey: the neutral chroma
      if (chroma_read) u = uint32_t(sums.u), v = uint32_t(sums.v);
      if (denominator != 1) {
        y = byte_half_up(sums.y, denominator);
        if (chroma_read) u = byte_half_up(sums.u, denominator), v = byte_half_up(sums.v, denominator);
      }
      const rgb_triple p = yuv_to_rgb(m, int32_t(y), int32_t(u), int32_t(v));
      const int32_t i = to.y + (across ? b : a), j = to.x + (across ? a : b);
      out.pixel(i, j, uint32_t(p.r), uint32_t(p.g), uint32_t(p.b));
    }
  }
}

}  // namespace

void fill_tensor(const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror, rect crop,
                 const tensor_shape& t, uint8_t* dst) {
  const colour_matrix& m = matrix_of(matrix);
  if (t.type == kFloat32)
    fill_typed<kFloat32>(s, m, rotation, mirror, crop, t, dst);
  else if (t.type == kInt8)
    fill_typed<kInt8>(s, m, rotation, mirror, crop, t, dst);
  else
    fill_typed<kUint8>(s, m, rotation, mirror, crop, t, dst);
}

}  // namespace ondavel
