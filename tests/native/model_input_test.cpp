// ModelInput's pass against a literal double-precision rendering of what it
// writes: the upright frame, the fit, the filters' real-valued results, the
// formula's colour of their floor or ceiling, the elements and the layouts.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bad_call_runner.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni/jni_entry_points.h"
#include "model/axis_weights.h"
#include "model/tensor_fill.h"
#include "ondavel.h"
#include "test_table.h"

namespace {

using ondavel::rect;

// ---- The rendering -------------------------------------------------------

struct upright_frame {
  // The planes as stored. The members below take upright coordinates and work back to this stored
  // frame, so width() and height() swap at 90 and 270 degrees.
  ondavel::yuv_planes s;
  int rotation;
  bool mirror;
  int width() const { return rotation == 90 || rotation == 270 ? s.height : s.width; }
  int height() const { return rotation == 90 || rotation == 270 ? s.width : s.height; }
  // Y, U or V (plane 0, 1, 2) of upright pixel (r, c): convert's source pixel.
  int sample(int plane, int r, int c) const {
    // The mirror is undone first, while the column is still an upright one, so it flips left and
    // right as seen in the upright image at every rotation. Undone after the turn, it would flip
    // the other axis at 90 and 270.
    const int cc = mirror ? width() - 1 - c : c;
    int row = r, col = cc;
    // At 90 degrees a stored frame 3 wide and 5 high is 5 wide and 3 high upright, and without a
    // mirror its pixel (0, 0) comes from stored row 4, column 0: the bottom left corner moves to
    // the top left, a clockwise quarter turn. At 270, (0, 0) comes from row 0, column 2, the top
    // right corner.
    if (rotation == 90) row = s.height - 1 - cc, col = r;
    if (rotation == 180) row = s.height - 1 - r, col = s.width - 1 - cc;
    if (rotation == 270) row = cc, col = s.width - 1 - r;
    if (plane == 0) return s.y[row * s.y_row_stride + col];
    // Each 2 x 2 block of stored pixels shares one chroma sample, so the halving must follow the
    // turn back to stored coordinates. Stored pixel (4, 3) reads chroma row 2, sample 1; the pixel
    // stride steps over interleaved samples.
    const ptrdiff_t chroma = (row >> 1) * s.uv_row_stride + (col >> 1) * s.uv_pixel_stride;
    return plane == 1 ? s.u[chroma] : s.v[chroma];
  }
};

// The fit's rectangles, as their rules read: a / b rounded half up.
void literal_fit(int fit, rect crop, int64_t W, int64_t H, rect* src, rect* dst) {
  // Doubling both sides keeps the half in integers: 5 / 2 gives 12 / 4 = 3, and 7 / 3 gives 17 / 6
  // = 2. It rounds half up only for a that is not negative, which products of sizes satisfy.
  auto ratio = [](int64_t a, int64_t b) { return int((2 * a + b) / (2 * b)); };
  // A thin crop can round to nothing: 40 x 1 letterboxed to 2 wide gives a height of 44 / 80 = 0,
  // which is raised to 1 so that the rectangle is never empty.
  auto at_least_one = [](int n) { return n < 1 ? 1 : n; };
  const int64_t cw = crop.width, ch = crop.height;
  *src = crop;
  *dst = {0, 0, int(W), int(H)};
  // Cross products compare cw / ch with W / H exactly. A centre crop cuts the source, a letterbox
  // shrinks the destination; a stretch or equal proportions match no branch and keep the whole
  // crop and tensor. For a 7 x 4 crop into 3 x 9, 63 > 12, so the source width becomes 12 / 9
  // rounded, 1, at x offset (7 - 1) / 2 = 3.
  if (fit == ondavel::kCenterCrop && cw * H > ch * W) {
    src->width = at_least_one(ratio(ch * W, H));
    // An odd remainder is truncated, so the extra column is lost on the right: cutting 7 to 4
    // drops one column on the left and two on the right.
    src->x = crop.x + (crop.width - src->width) / 2;
  } else if (fit == ondavel::kCenterCrop && cw * H < ch * W) {
    src->height = at_least_one(ratio(cw * H, W));
    src->y = crop.y + (crop.height - src->height) / 2;
  } else if (fit == ondavel::kLetterbox && cw * H > ch * W) {
    // The 7 x 4 crop into 3 x 9 gets height 12 / 7 rounded, 2, and y = (9 - 2) / 2 = 3: rows 3 and
    // 4 hold the image and the other seven are pad.
    dst->height = at_least_one(ratio(ch * W, cw));
    dst->y = int(H - dst->height) / 2;
  } else if (fit == ondavel::kLetterbox && cw * H < ch * W) {
    dst->width = at_least_one(ratio(cw * H, ch));
    dst->x = int(W - dst->width) / 2;
  }
}

// One source row or column and its share of a destination pixel. The weights for one pixel along
// one axis sum to 1, up to rounding.
struct tap {
  int index;  // upright, absolute
  double weight;
};

// Destination pixel j of an axis from sw source pixels at s0 to dw.
std::vector<tap> literal_taps(int filter, int s0, int sw, int dw, int j) {
  // The floor of the pixel centre (j + 0.5) * sw / dw, in integers so that no rounding error can
  // move it. From 7 to 3 the indices are 7 / 6 = 1, 21 / 6 = 3 and 35 / 6 = 5. As 2j + 1 is below
  // 2dw, the index stays below sw.
  if (filter == ondavel::kNearest) return {{s0 + int((2 * int64_t(j) + 1) * sw / (2 * int64_t(dw))), 1.0}};
  // The choice is made per axis: an area filter averages on an axis that shrinks and falls through
  // to the linear interpolation below on one that grows, so one image can use both.
  if (filter == ondavel::kArea && sw >= dw) {
    // Pixel j covers the source span from j to j + 1 times sw / dw. From 7 to 3, pixel 1 covers
    // 2.333 to 4.667: two thirds of index 2, all of 3 and two thirds of 4. Divided by the span of
    // 2.333, the weights are about 0.286, 0.429 and 0.286.
    const double from = double(j) * sw / dw, to = double(j + 1) * sw / dw;
    std::vector<tap> out;
    for (int k = int(std::floor(from)); k < to; ++k) {
      const double overlap = std::fmin(to, k + 1.0) - std::fmax(from, double(k));
      if (overlap > 0) out.push_back({s0 + k, overlap / (to - from)});
    }
    return out;
  }
  // Pixel centres are aligned, hence the two halves. From 4 to 8, pixel 0 lies at 0.5 * 4 / 8 -
  // 0.5 = -0.25, so x0 is -1 and f is 0.75; both taps clamp to index 0 and their weights still sum
  // to 1.
  const double x = (j + 0.5) * sw / dw - 0.5;
  const double x0 = std::floor(x), f = x - x0;
  // The limits are those of the fitted source rectangle, not of the frame, so pixels just outside
  // the crop never enter the result.
  auto clamp = [&](double k) { return s0 + int(k < 0 ? 0 : k > sw - 1 ? sw - 1 : k); };
  return {{clamp(x0), 1 - f}, {clamp(x0 + 1), f}};
}

struct tensor_case {
  int width, height;
  ondavel::order_id order;
  // Filter and fit are plain ints so that the tests can count through them; shape_of casts them to
  // the native enums.
  int filter, fit, pad;
};

struct colour {
  int r, g, b;
};

// Reads pixel (i, j) of a UINT8 tensor.
colour pixel_of(const uint8_t* t, const tensor_case& c, ondavel::tensor_layout layout, int i, int j,
                int* alpha = nullptr) {
  // The offsets in a byte order serve both layouts: as the byte within a pixel for NHWC and as the
  // plane number for NCHW.
  const ondavel::byte_order& o = ondavel::order_of(c.order);
  auto at = [&](int offset) {
    // With 3 x 2 pixels of three bytes, offset 2 of pixel (1, 0) is byte (3 + 0) * 3 + 2 = 11 in
    // NHWC and (2 * 2 + 1) * 3 + 0 = 15 in NCHW.
    return layout == ondavel::kNhwc ? t[(size_t(i) * c.width + j) * o.bytes + offset]
                                    : t[(size_t(offset) * c.height + i) * c.width + j];
  };
  // An order without alpha reports 255, so the caller can check alpha without asking which order
  // it has.
  if (alpha != nullptr) *alpha = o.alpha >= 0 ? at(o.alpha) : 255;
  return {at(o.red), at(o.green), at(o.blue)};
}

// Every pixel of a UINT8 tensor against the rendering: the pad outside the
// fitted rectangle; inside, the colour of one of the floor / ceiling
// combinations of the real-valued Y, U and V.
void expect_rendering(const upright_frame& f, ondavel::matrix_id matrix, rect crop, const tensor_case& c,
                      ondavel::tensor_layout layout, const uint8_t* t) {
  rect src, dst;
  literal_fit(c.fit, crop, c.width, c.height, &src, &dst);
  const ondavel::colour_matrix& m = ondavel::matrix_of(matrix);
  // Once three failures are counted no further pixel is examined, which keeps the log short when a
  // whole tensor is wrong.
  int failures = 0;
  for (int i = 0; i < c.height && failures < 3; ++i) {
    for (int j = 0; j < c.width && failures < 3; ++j) {
      int alpha = 0;
      const colour got = pixel_of(t, c, layout, i, j, &alpha);
      if (alpha != 255) ++failures, ADD_FAILURE() << "alpha at " << i << "," << j;
      const bool inside = i >= dst.y && i < dst.y + dst.height && j >= dst.x && j < dst.x + dst.width;
      if (!inside) {
        if (got.r != c.pad || got.g != c.pad || got.b != c.pad) ++failures, ADD_FAILURE() << "pad at " << i << "," << j;
        continue;
      }
      // The destination index is made relative to the fitted rectangle, while the taps come back
      // as absolute upright positions that sample() takes directly.
      const std::vector<tap> rows = literal_taps(c.filter, src.y, src.height, dst.height, i - dst.y);
      const std::vector<tap> cols = literal_taps(c.filter, src.x, src.width, dst.width, j - dst.x);
      double real[3] = {0, 0, 0};
      // The two axes are independent, so a pixel's weight is the product of its row and column
      // weights. Filtering is done on Y, U and V; the colour formula is applied only to the
      // filtered values.
      for (const tap& r : rows)
        for (const tap& col : cols)
          for (int p = 0; p < 3; ++p) real[p] += r.weight * col.weight * f.sample(p, r.index, col.index);
      int low[3], high[3];
      // The margin absorbs rounding noise in the weighted sums. A value that should be 100 but
      // came out as 99.999999999999 has floor and ceiling both 100, so a whole number allows just
      // that one value.
      for (int p = 0; p < 3; ++p) low[p] = int(std::floor(real[p] + 1e-9)), high[p] = int(std::ceil(real[p] - 1e-9));
      bool found = false;
      // The three bits of k pick floor or ceiling for Y, U and V: k = 5 takes Y and V high and U
      // low. Red, green and blue must all match for the same k, so channels cannot each borrow a
      // different combination.
      for (int k = 0; k < 8 && !found; ++k) {
        const ondavel::rgb_triple e = ondavel::yuv_to_rgb(m, k & 1 ? high[0] : low[0], k & 2 ? high[1] : low[1],
                                                          k & 4 ? high[2] : low[2]);
        found = e.r == got.r && e.g == got.g && e.b == got.b;
      }
      if (!found) {
        ++failures;
        ADD_FAILURE() << "pixel " << i << "," << j << " is " << got.r << "," << got.g << "," << got.b << "; Y U V "
                      << real[0] << " " << real[1] << " " << real[2];
      }
    }
  }
}

// The float elements, as ModelInput computes them in Java.
std::vector<uint32_t> float_table(const float mean[3], const float std_dev[3]) {
  // One block of 256 entries per colour, red, green and blue, indexed c * 256 + v. The entries are
  // the floats' bit patterns, so the tests can compare elements exactly.
  std::vector<uint32_t> bits(ondavel::kFloatTableSize);
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      // The arithmetic is in double and rounds to float once. Single-precision steps could differ
      // in the last bit, which the bitwise comparison would report.
      const float e = float((v - double(mean[c])) / double(std_dev[c]));
      std::memcpy(&bits[c * 256 + v], &e, 4);
    }
  return bits;
}

ondavel::tensor_shape shape_of(const tensor_case& c, ondavel::element_type type, ondavel::tensor_layout layout,
                               const uint32_t* floats) {
  return {c.width, c.height, c.order, type, layout, ondavel::filter_id(c.filter), ondavel::fit_id(c.fit), c.pad,
          floats};
}

// Fills a tensor that ends flush against an unreadable page.
std::vector<uint8_t> fill(const upright_frame& f, ondavel::matrix_id matrix, rect crop,
                          const ondavel::tensor_shape& shape) {
  frames::guarded_buffer out(size_t(ondavel::tensor_bytes(shape)));
  // A known non-zero pattern goes in first, so an element the pass leaves unwritten shows up as
  // 0xA5 and not as a plausible zero.
  std::memset(out.data(), 0xA5, out.size());
  ondavel::fill_tensor(f.s, matrix, f.rotation, f.mirror, crop, shape, out.data());
  // The guarded buffer ends with this function, so the result is returned as a copy.
  return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

struct frame_case {
  int width, height;
  int y_pad, uv_pad;
  rect crop;  // in the upright frame at rotation 0; width 0: the whole frame
  int tensor_width, tensor_height;
};

// Small frames from 1 x 1, odd sizes and crops, each axis shrinking and
// growing, factors up to 20.
const frame_case kFrameCases[] = {
    {1, 1, 0, 0, {0, 0, 0, 0}, 1, 1},     {1, 1, 3, 1, {0, 0, 0, 0}, 3, 2},
    {2, 2, 0, 0, {0, 0, 0, 0}, 1, 1},     {3, 5, 1, 2, {0, 0, 0, 0}, 3, 5},
    {7, 4, 0, 0, {0, 0, 0, 0}, 3, 9},     {5, 9, 2, 0, {1, 2, 3, 5}, 4, 4},
    {16, 9, 0, 3, {0, 0, 0, 0}, 5, 3},    {13, 11, 1, 1, {3, 1, 9, 7}, 7, 13},
    {40, 3, 0, 0, {0, 0, 0, 0}, 2, 60},   {3, 40, 5, 0, {0, 0, 0, 0}, 60, 2},
    {41, 21, 0, 0, {0, 0, 0, 0}, 3, 2},   {9, 7, 0, 1, {2, 1, 5, 5}, 17, 11},
};

struct variant {
  ondavel::matrix_id matrix;
  ondavel::chroma_mode mode;
  ondavel::order_id order;
};

TEST(ModelInput, MatchesRenderingForEveryFilterFitRotationAndMirror) {
  const float mean[3] = {123.675f, 116.28f, 103.53f}, std_dev[3] = {58.395f, 57.12f, 57.375f};
  const std::vector<uint32_t> floats = float_table(mean, std_dev);
  int counter = 0;
  for (const frame_case& fc : kFrameCases) {
    for (int rotation : {0, 90, 180, 270}) {
      for (bool mirror : {false, true}) {
        const variant v = {frames::kMatrixIds[counter % ondavel::kMatrixCount], frames::kModes[counter % std::size(frames::kModes)],
                           frames::kLayouts[(counter / 3) % 4]};
        ++counter;
        frames::guarded_frame g(fc.width, fc.height, v.mode, fc.y_pad, fc.uv_pad);
        g.fill(frames::byte_source{uint32_t(counter * 7919)});
        const upright_frame f = {g.planes(), rotation, mirror};
        // The crop is given upright at 0 degrees; turned frames take it turned.
        rect crop = fc.crop.width == 0 ? rect{0, 0, f.width(), f.height()} : fc.crop;
        if (fc.crop.width != 0 && (rotation == 90 || rotation == 270))
          std::swap(crop.x, crop.y), std::swap(crop.width, crop.height);
        for (int filter = 0; filter < ondavel::kFilterCount; ++filter) {
          for (int fit = 0; fit < ondavel::kFitCount; ++fit) {
            const tensor_case c = {fc.tensor_width, fc.tensor_height, v.order, filter, fit, 37 + fit};
            SCOPED_TRACE(testing::Message() << fc.width << "x" << fc.height << " crop " << crop.x << "," << crop.y
                                            << " " << crop.width << "x" << crop.height << " to " << c.width << "x"
                                            << c.height << " rotation " << rotation << " mirror " << mirror
                                            << " filter " << filter << " fit " << fit << " " << ondavel::matrix_of(v.matrix).name
                                            << " order " << v.order << " mode " << v.mode);
            const std::vector<uint8_t> bytes =
                fill(f, v.matrix, crop, shape_of(c, ondavel::kUint8, ondavel::kNhwc, nullptr));
            expect_rendering(f, v.matrix, crop, c, ondavel::kNhwc, bytes.data());
            if (ondavel::order_of(c.order).alpha >= 0) continue;
            // The other types and the planes: the same values through their
            // definitions.
            const std::vector<uint8_t> planes =
                fill(f, v.matrix, crop, shape_of(c, ondavel::kUint8, ondavel::kNchw, nullptr));
            const std::vector<uint8_t> signed_bytes =
                fill(f, v.matrix, crop, shape_of(c, ondavel::kInt8, ondavel::kNchw, nullptr));
            const std::vector<uint8_t> float_bytes =
                fill(f, v.matrix, crop, shape_of(c, ondavel::kFloat32, ondavel::kNhwc, floats.data()));
            const ondavel::byte_order& o = ondavel::order_of(c.order);
            const int channel_of[3] = {o.red == 0 ? 0 : o.green == 0 ? 1 : 2, 1, o.red == 2 ? 0 : 2};
            bool same = true;
            for (int i = 0; i < c.height; ++i) {
              for (int j = 0; j < c.width; ++j) {
                for (int k = 0; k < 3; ++k) {
                  const size_t nhwc = (size_t(i) * c.width + j) * 3 + k, nchw = (size_t(k) * c.height + i) * c.width + j;
                  const uint8_t value = bytes[nhwc];
                  uint32_t element;
                  std::memcpy(&element, &float_bytes[nhwc * 4], 4);
                  same = same && planes[nchw] == value && signed_bytes[nchw] == uint8_t(value - 128) &&
                         element == floats[channel_of[k] * 256 + value];
                }
              }
            }
            EXPECT_TRUE(same) << "NCHW, INT8 or FLOAT32 differ from the UINT8 NHWC tensor";
          }
        }
      }
    }
  }
}

// A STRETCH of the whole frame to its own upright size is convert's output
// byte for byte, whatever the filter; NEAREST of any size is convert's
// pixel at its literal row and column.
TEST(ModelInput, EqualSizesAndNearestAreConvertsPixels) {
  struct size {
    int width, height, tensor_width, tensor_height;
  };
  const size sizes[] = {{1, 1, 1, 1}, {5, 3, 5, 3}, {17, 10, 17, 10}, {17, 10, 4, 23}, {9, 14, 27, 3}};
  int counter = 0;
  for (const size& z : sizes) {
    for (ondavel::chroma_mode mode : frames::kModes) {
      frames::guarded_frame g(z.width, z.height, mode, counter % 3, counter % 2);
      g.fill(frames::byte_source{uint32_t(1000 + counter)});
      for (int rotation : {0, 90, 180, 270}) {
        for (bool mirror : {false, true}) {
          const ondavel::matrix_id matrix = frames::kMatrixIds[counter % ondavel::kMatrixCount];
          // GRAY, from chroma it must not read.
          const ondavel::yuv_planes s = ondavel::reads_chroma(ondavel::order_of(frames::kLayouts[counter % ondavel::kOrderCount]))
                                            ? g.planes()
                                            : g.planes_with_unreadable_chroma();
          const ondavel::order_id order = frames::kLayouts[counter % ondavel::kOrderCount];
          ++counter;
          const ondavel::byte_order& o = ondavel::order_of(order);
          const int uw = frames::output_width(s, rotation), uh = frames::output_height(s, rotation);
          std::vector<uint8_t> converted(size_t(uw) * uh * o.bytes);
          ondavel::convert(s, {matrix, order}, {converted.data(), ptrdiff_t(uw) * o.bytes, rotation, mirror});
          const bool same_size = z.tensor_width == uw && z.tensor_height == uh;
          const bool turned = rotation == 90 || rotation == 270;
          if (!same_size && turned) continue;  // the sizes are for upright frames
          for (int filter = 0; filter < ondavel::kFilterCount; ++filter) {
            if (!same_size && filter != ondavel::kNearest) continue;
            const tensor_case c = {z.tensor_width, z.tensor_height, order, filter, ondavel::kStretch, 0};
            const std::vector<uint8_t> t = fill({s, rotation, mirror}, matrix, {0, 0, uw, uh},
                                                shape_of(c, ondavel::kUint8, ondavel::kNhwc, nullptr));
            SCOPED_TRACE(testing::Message() << z.width << "x" << z.height << " to " << c.width << "x" << c.height
                                            << " rotation " << rotation << " mirror " << mirror << " filter "
                                            << filter << " mode " << mode);
            if (same_size) {
              EXPECT_EQ(t, converted);
              continue;
            }
            bool same = true;
            for (int i = 0; i < c.height; ++i)
              for (int j = 0; j < c.width; ++j) {
                const int row = int((2 * i + 1) * int64_t(uh) / (2 * c.height));
                const int col = int((2 * j + 1) * int64_t(uw) / (2 * c.width));
                same = same && std::memcmp(&t[(size_t(i) * c.width + j) * o.bytes],
                                           &converted[(size_t(row) * uw + col) * o.bytes], size_t(o.bytes)) == 0;
              }
            EXPECT_TRUE(same);
          }
        }
      }
    }
  }
}

// GRAY is the filtered Y alone, read from no chroma plane: on frames of
// neutral chroma it is the RGB tensor's channel in BT601_FULL (whose colour
// of (Y, 128, 128) is Y), the video matrices' grey of that Y, and the pad
// outside the placement; NCHW is NHWC, INT8 and FLOAT32 its elements.
TEST(ModelInput, GrayIsTheFilteredLumaAloneInEveryType) {
  const float mean = 127.5f, std_dev = 58.0f;
  std::vector<uint32_t> floats(256);
  for (int v = 0; v < 256; ++v) {
    const float e = float((v - double(mean)) / double(std_dev));
    std::memcpy(&floats[v], &e, 4);
  }
  int counter = 0;
  for (const frame_case& fc : kFrameCases) {
    for (int rotation : {0, 90, 270}) {
      const bool mirror = counter % 2 == 1;
      frames::guarded_frame g(fc.width, fc.height, frames::kModes[counter % std::size(frames::kModes)], fc.y_pad, fc.uv_pad);
      g.fill(frames::byte_source{uint32_t(counter * 104729 + 1)});
      std::memset(g.first.data(), 128, g.first.size());
      std::memset(g.second.data(), 128, g.second.size());
      const upright_frame neutral = {g.planes(), rotation, mirror};
      const upright_frame luma_only = {g.planes_with_unreadable_chroma(), rotation, mirror};
      const ondavel::matrix_id video = counter % 2 ? ondavel::kBt709Video : ondavel::kBt601Video;
      ++counter;
      const rect crop = {0, 0, neutral.width(), neutral.height()};
      for (int filter = 0; filter < ondavel::kFilterCount; ++filter) {
        for (int fit = 0; fit < ondavel::kFitCount; ++fit) {
          const tensor_case rgb = {fc.tensor_width, fc.tensor_height, ondavel::kRgb, filter, fit, 37 + fit};
          tensor_case gray = rgb;
          gray.order = ondavel::kGray;
          SCOPED_TRACE(testing::Message() << fc.width << "x" << fc.height << " to " << rgb.width << "x" << rgb.height
                                          << " rotation " << rotation << " mirror " << mirror << " filter " << filter
                                          << " fit " << fit);
          const std::vector<uint8_t> colour =
              fill(neutral, ondavel::kBt601Full, crop, shape_of(rgb, ondavel::kUint8, ondavel::kNhwc, nullptr));
          const auto gray_fill = [&](ondavel::matrix_id m, ondavel::element_type type, ondavel::tensor_layout layout) {
            return fill(luma_only, m, crop, shape_of(gray, type, layout, type == ondavel::kFloat32 ? floats.data() : nullptr));
          };
          const std::vector<uint8_t> bytes = gray_fill(ondavel::kBt601Full, ondavel::kUint8, ondavel::kNhwc);
          const std::vector<uint8_t> planes = gray_fill(ondavel::kBt601Full, ondavel::kUint8, ondavel::kNchw);
          const std::vector<uint8_t> signed_bytes = gray_fill(ondavel::kBt601Full, ondavel::kInt8, ondavel::kNchw);
          const std::vector<uint8_t> float_bytes = gray_fill(ondavel::kBt601Full, ondavel::kFloat32, ondavel::kNhwc);
          const std::vector<uint8_t> expanded = gray_fill(video, ondavel::kUint8, ondavel::kNhwc);
          ASSERT_EQ(bytes.size(), size_t(rgb.width) * rgb.height);
          rect src, to;
          literal_fit(fit, crop, rgb.width, rgb.height, &src, &to);
          int failures = 0;
          for (int i = 0; i < rgb.height; ++i) {
            for (int j = 0; j < rgb.width && failures < 3; ++j) {
              const size_t at = size_t(i) * rgb.width + j;
              const int y = colour[3 * at];
              const bool inside = i >= to.y && i < to.y + to.height && j >= to.x && j < to.x + to.width;
              const int video_gray = inside ? ondavel::gray_of(ondavel::matrix_of(video), y) : y;
              uint32_t element;
              std::memcpy(&element, &float_bytes[4 * at], 4);
              if (bytes[at] != y || colour[3 * at + 1] != y || colour[3 * at + 2] != y || planes[at] != y ||
                  signed_bytes[at] != uint8_t(y - 128) || element != floats[y] || expanded[at] != video_gray)
                ++failures, ADD_FAILURE() << "pixel " << i << "," << j << ": RGB's Y " << y << ", GRAY " << int(bytes[at])
                                          << ", in " << ondavel::matrix_of(video).name << " " << int(expanded[at]);
            }
          }
        }
      }
    }
  }
}

// The native rules are the rules as written, over sizes where rounding and
// the minimum of one pixel matter.
TEST(ModelInput, FitRulesAsWritten) {
  frames::byte_source next{99};
  for (int n = 0; n < 3000; ++n) {
    const int W = 1 + next() % 40, H = 1 + next() % 40;
    const int uw = 1 + next() % 200, uh = 1 + next() % 200;
    // The crop's size is drawn within the frame's, so the moduli for its position below are at
    // least 1 and the crop cannot leave the frame. A crop as wide as the frame gets modulus 1 and
    // x = 0.
    const int cw = 1 + next() % uw, ch = 1 + next() % uh;
    const rect crop = {int(next()) % (uw - cw + 1), int(next()) % (uh - ch + 1), cw, ch};
    for (int fit = 0; fit < ondavel::kFitCount; ++fit) {
      rect src, dst;
      literal_fit(fit, crop, W, H, &src, &dst);
      const ondavel::fitted f = ondavel::fit_crop(ondavel::fit_id(fit), crop, W, H);
      // Compares the four fields of each rectangle at once, which relies on rect having no padding
      // bytes.
      ASSERT_TRUE(std::memcmp(&f.source, &src, sizeof src) == 0 && std::memcmp(&f.destination, &dst, sizeof dst) == 0)
          << "fit " << fit << " crop " << cw << "x" << ch << " into " << W << "x" << H;
      // Limits that hold whatever the rounding: the source stays in the crop, the destination in
      // the tensor, and neither is empty. They are tested on the literal rectangles, which the
      // previous assertion has just shown equal to the native ones.
      ASSERT_TRUE(src.x >= crop.x && src.y >= crop.y && src.x + src.width <= crop.x + crop.width &&
                  src.y + src.height <= crop.y + crop.height && dst.x >= 0 && dst.y >= 0 &&
                  dst.x + dst.width <= W && dst.y + dst.height <= H && src.width >= 1 && src.height >= 1 &&
                  dst.width >= 1 && dst.height >= 1);
    }
  }
}

// ---- The arithmetic -------------------------------------------------------

// The positive part of fixed minus real weights, summed over a pixel's
// taps (or over the chroma samples they fall on when first is at an odd
// source index), times 255, in units of one sample: the most the weights
// can move a filtered value.
double weight_error(const ondavel::fixed_taps& f, const ondavel::taps& t, uint32_t denominator, int parity) {
  int64_t excess[ondavel::kMaxTaps + 1] = {};  // each below 2^45
  for (int k = 0; k < t.count; ++k) {
    const uint64_t real = k == 0 ? t.first_weight : k == t.count - 1 ? t.last_weight : t.middle_weight;
    excess[parity < 0 ? k : (parity + k) >> 1] +=
        int64_t(f.weights[k]) * denominator - int64_t(real) * ondavel::kWeightOne;
  }
  int64_t positive = 0;
  for (const int64_t e : excess) positive += e > 0 ? e : 0;
  return 255.0 * double(positive) / (double(denominator) * ondavel::kWeightOne);
}

// Every axis of every (m, n) up to 200 and random large ones: no pixel
// takes more source pixels than most_taps says; where the fixed weights
// serve (at most kMaxTaps taps), they sum to 2^14, none is negative, and
// the most error they can make on luma and on chroma at either parity
// (255 times the positive part) is below 255 * 15 / 2^15, so two axes and the rounding between them (1/256) stay
// below 1/2 and every filtered value is the floor or the ceiling of the
// real one.
TEST(ModelInput, FixedWeightsStayWithinTheirBound) {
  constexpr double kAxisBound = 255.0 * (ondavel::kMaxTaps - 1) / (2 * ondavel::kWeightOne);
  static_assert(2 * kAxisBound + 1.0 / 256 < 0.5, "two axes and one rounding");
  struct axis {
    int64_t m;
    int32_t n;
  };
  std::vector<axis> axes;
  for (int m = 1; m <= 200; ++m)
    for (int n = 1; n <= 200; ++n) axes.push_back({m, n});
  frames::byte_source next{4242};
  for (int i = 0; i < 200; ++i) {
    const uint32_t r = uint32_t(next()) << 24 | uint32_t(next()) << 16 | uint32_t(next()) << 8 | next();
    const int32_t n = 1 + int32_t((uint32_t(next()) << 8 | next()) % ondavel::kTensorSideMax);
    const int64_t m = i % 2 ? int64_t(r % 0x7FFFFFFFu) + 1 : n * 15 / 16 + int64_t(r % (16 * uint32_t(n)));
    axes.push_back({m, n});
  }
  double worst = 0;
  for (const axis& a : axes) {
    for (int filter : {ondavel::kBilinear, ondavel::kArea}) {
      const int32_t most = ondavel::most_taps(ondavel::filter_id(filter), int32_t(a.m), a.n);
      ondavel::axis_resize axis(ondavel::filter_id(filter), int32_t(a.m), a.n);
      for (int32_t j = 0; j < a.n; ++j, axis.advance()) {
        const ondavel::taps t = axis.current();
        ASSERT_LE(t.count, most) << a.m << " to " << a.n << " filter " << filter << " pixel " << j;
        if (most > ondavel::kMaxTaps) continue;
        const ondavel::fixed_taps f = ondavel::fixed_weights(t, axis.denominator());
        int32_t sum = 0;
        for (int k = 0; k < t.count; ++k) {
          ASSERT_GE(f.weights[k], 0);
          sum += f.weights[k];
        }
        ASSERT_EQ(sum, ondavel::kWeightOne);
        for (int parity : {-1, 0, 1}) {  // -1: luma
          const double e = weight_error(f, t, axis.denominator(), parity);
          worst = e > worst ? e : worst;
          ASSERT_LT(e, kAxisBound) << a.m << " to " << a.n << " filter " << filter << " pixel " << j;
        }
      }
    }
  }
  RecordProperty("worst_axis_error", std::to_string(worst));
}

// The colour step as the identity: a tensor's R, G and B are then the
// filtered Y, U and V themselves.
void samples_as_colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t, uint8_t* r,
                       uint8_t* g, uint8_t* b) {
  for (int32_t i = 0; i < count; ++i) r[i] = y[i], g[i] = u[i], b[i] = v[i];
}

struct sample_stats {
  int64_t samples = 0, outside = 0, nearest = 0;
  double error = 0;  // sum of got - real
};

// Each filtered Y, U and V of the tensor against its real value.
void add_samples(const upright_frame& f, rect crop, const tensor_case& c, sample_stats* stats) {
  const ondavel::line_passes steps = {nullptr, nullptr, nullptr, samples_as_colour, nullptr};
  const ondavel::tensor_shape shape = shape_of(c, ondavel::kUint8, ondavel::kNhwc, nullptr);
  std::vector<uint8_t> t(size_t(ondavel::tensor_bytes(shape)));
  ondavel::fill_tensor_with(steps, f.s, ondavel::kBt601Full, f.rotation, f.mirror, crop, shape, t.data());
  rect src, dst;
  literal_fit(c.fit, crop, c.width, c.height, &src, &dst);
  for (int i = 0; i < dst.height; ++i) {
    const std::vector<tap> rows = literal_taps(c.filter, src.y, src.height, dst.height, i);
    for (int j = 0; j < dst.width; ++j) {
      const std::vector<tap> cols = literal_taps(c.filter, src.x, src.width, dst.width, j);
      double real[3] = {0, 0, 0};
      for (const tap& r : rows)
        for (const tap& col : cols)
          for (int p = 0; p < 3; ++p) real[p] += r.weight * col.weight * f.sample(p, r.index, col.index);
      const uint8_t* got = &t[(size_t(dst.y + i) * c.width + dst.x + j) * 3];
      for (int p = 0; p < 3; ++p) {
        ++stats->samples;
        stats->outside += got[p] < std::floor(real[p] + 1e-9) || got[p] > std::ceil(real[p] - 1e-9);
        stats->nearest += got[p] == int(std::floor(real[p] + 0.5 + 1e-9));
        stats->error += got[p] - real[p];
      }
    }
  }
}

// Every filtered sample is the floor or the ceiling of its real value, at
// least 99 % of them are the nearest, and they lean neither way (a mean
// error within 0.05): on random frames, the hardest case, and on a real
// photograph (ONDAVEL_PHOTO, a 1920x1080 NV21 frame), in the bench's jobs.
TEST(ModelInput, FilteredSamplesAreFloorOrCeilAndNearlyAlwaysNearest) {
  struct job {
    int width, height, rotation;
    bool mirror;
    tensor_case tensor;
  };
  const job jobs[] = {
      {1920, 1080, 90, false, {224, 224, ondavel::kRgb, ondavel::kBilinear, ondavel::kCenterCrop, 0}},
      {1920, 1080, 90, false, {224, 224, ondavel::kRgb, ondavel::kArea, ondavel::kCenterCrop, 0}},
      {1920, 1080, 90, false, {640, 640, ondavel::kRgb, ondavel::kBilinear, ondavel::kLetterbox, 114}},
      {640, 480, 0, true, {300, 300, ondavel::kRgb, ondavel::kArea, ondavel::kStretch, 0}},
      {333, 251, 270, false, {97, 413, ondavel::kRgb, ondavel::kBilinear, ondavel::kStretch, 0}},
      {333, 251, 180, true, {29, 31, ondavel::kRgb, ondavel::kArea, ondavel::kLetterbox, 0}},
  };
  std::vector<uint8_t> photo;
  if (const char* path = std::getenv("ONDAVEL_PHOTO")) {
    FILE* in = std::fopen(path, "rb");
    photo.resize(size_t(1920) * 1080 * 3 / 2);
    const size_t got = in ? std::fread(photo.data(), 1, photo.size(), in) : 0;
    if (in) std::fclose(in);
    ASSERT_EQ(got, photo.size()) << "ONDAVEL_PHOTO=" << path << " is not a 1920x1080 NV21 frame";
  }
  for (bool real_photo : {false, true}) {
    if (real_photo && photo.empty()) continue;
    sample_stats all;
    for (const job& jb : jobs) {
      if (real_photo && jb.width != 1920) continue;
      frames::guarded_frame g(jb.width, jb.height, ondavel::kChromaVu, 0, 0);
      if (real_photo) {
        std::memcpy(g.y.data(), photo.data(), g.y.size());
        std::memcpy(g.first.data(), photo.data() + g.y.size(), g.first.size() - 1);
      } else {
        g.fill(frames::byte_source{uint32_t(jb.width * 7 + jb.rotation)});
      }
      const upright_frame f = {g.planes(), jb.rotation, jb.mirror};
      const rect crop = {0, 0, f.width(), f.height()};
      sample_stats one;
      add_samples(f, crop, jb.tensor, &one);
      SCOPED_TRACE(testing::Message() << (real_photo ? "photo " : "random ") << jb.width << "x" << jb.height
                                      << " to " << jb.tensor.width << "x" << jb.tensor.height << " filter "
                                      << jb.tensor.filter);
      EXPECT_EQ(one.outside, 0);
      EXPECT_GE(one.nearest, one.samples * 99 / 100) << one.nearest << " of " << one.samples;
      EXPECT_LE(std::fabs(one.error / double(one.samples)), 0.05);
      all.samples += one.samples, all.nearest += one.nearest;
    }
    RecordProperty(real_photo ? "photo_nearest" : "random_nearest", std::to_string(double(all.nearest) / all.samples));
  }
  if (photo.empty()) GTEST_SKIP() << "ONDAVEL_PHOTO is not set: the photo's half of the test did not run";
}

// The bench's yardstick, the exact sum forced whatever the taps: each
// filtered Y, U and V is its real value rounded half up, so every pixel is
// one colour, on small frames shrinking and growing, turned and mirrored.
TEST(ModelInput, ExactSumIsTheRealValueRoundedHalfUp) {
  const ondavel::colour_matrix& m = ondavel::matrix_of(ondavel::kBt601Full);
  int counter = 0, failures = 0;
  for (const frame_case& fc : kFrameCases) {
    for (int rotation : {0, 90, 180, 270}) {
      const bool mirror = ++counter % 2 == 0;
      frames::guarded_frame g(fc.width, fc.height, frames::kModes[counter % std::size(frames::kModes)], fc.y_pad, fc.uv_pad);
      g.fill(frames::byte_source{uint32_t(counter * 104729)});
      const upright_frame f = {g.planes(), rotation, mirror};
      const rect crop = {0, 0, f.width(), f.height()};
      for (int filter : {ondavel::kBilinear, ondavel::kArea}) {
        const tensor_case c = {fc.tensor_width, fc.tensor_height, ondavel::kRgb, filter, ondavel::kLetterbox, 9};
        const ondavel::tensor_shape shape = shape_of(c, ondavel::kUint8, ondavel::kNhwc, nullptr);
        std::vector<uint8_t> t(size_t(ondavel::tensor_bytes(shape)));
        ondavel::fill_tensor_exact(f.s, ondavel::kBt601Full, rotation, mirror, crop, shape, t.data());
        rect src, dst;
        literal_fit(c.fit, crop, c.width, c.height, &src, &dst);
        for (int i = 0; i < dst.height && failures < 3; ++i) {
          const std::vector<tap> rows = literal_taps(filter, src.y, src.height, dst.height, i);
          for (int j = 0; j < dst.width && failures < 3; ++j) {
            const std::vector<tap> cols = literal_taps(filter, src.x, src.width, dst.width, j);
            double real[3] = {0, 0, 0};
            for (const tap& r : rows)
              for (const tap& col : cols)
                for (int p = 0; p < 3; ++p) real[p] += r.weight * col.weight * f.sample(p, r.index, col.index);
            int nearest[3];
            for (int p = 0; p < 3; ++p) nearest[p] = int(std::floor(real[p] + 0.5 + 1e-9));
            const ondavel::rgb_triple e = ondavel::yuv_to_rgb(m, nearest[0], nearest[1], nearest[2]);
            const colour got = pixel_of(t.data(), c, ondavel::kNhwc, dst.y + i, dst.x + j);
            if (got.r != e.r || got.g != e.g || got.b != e.b)
              ++failures, ADD_FAILURE() << fc.width << "x" << fc.height << " to " << c.width << "x" << c.height
                                        << " rotation " << rotation << " filter " << filter << ": pixel " << i
                                        << "," << j << " is " << got.r << "," << got.g << "," << got.b
                                        << "; Y U V " << real[0] << " " << real[1] << " " << real[2];
          }
        }
      }
    }
  }
}

// ---- The entry point ------------------------------------------------------

// A call of testing/bad_calls/model_input.tsv, with its array of float
// elements (the number of floats, each 0.5, or null).
class TableCall : public test_table::table_call {
 public:
  TableCall(size_t shared_bytes, const std::map<std::string, std::string>& args, frames::byte_source& next)
      : table_call(shared_bytes, args, next) {
    // The word null passes a null array; other text must be a number, as it is parsed for the
    // array's length.
    const std::string elements = text("elements");
    has_elements_ = elements != "null";
    if (has_elements_) elements_ = fake::float_array("elements", std::vector<jfloat>(size_t(std::stoll(elements)), 0.5f));
  }

  // Buffers 0 to 2 are the Y, U and V planes and buffer 3 is the tensor. The values go through as
  // the table gives them, so bad ones reach the entry point's own checks.
  void run(fake::Env& env) {
    Java_qx_vorlane_tessamir_ModelInput_fillTensor(
        env.jni(), nullptr, arg(0), number("yRowStride"), arg(1), arg(2), number("uvRowStride"),
        number("uvPixelStride"), number("width"), number("height"), number("matrix"), number("rotation"),
        number("mirror") != 0, number("cropX"), number("cropY"), number("cropWidth"), number("cropHeight"), arg(3),
        number("tensorWidth"), number("tensorHeight"), number("order"), number("type"), number("layout"),
        number("filter"), number("fit"), number("pad"), has_elements_ ? fake::as_float_array(&elements_) : nullptr);
  }

  // The settings as a record set up elsewhere and changed since: the fill
  // checks them as the JNI glue checks its ints.
  int run_c(char* message, size_t message_size) {
    ondavel_model_input input = {number("tensorWidth"), number("tensorHeight"), number("order"), number("type"),
                                 number("layout"),      number("filter"),       number("fit"),   number("pad"),
                                 0,                     {}};
    const float half = 0.5f;
    for (uint32_t& e : input.elements) std::memcpy(&e, &half, 4);
    const ondavel_frame frame = {c_bytes(0),           c_size(0),           c_bytes(1),
                                 c_size(1),            c_bytes(2),          c_size(2),
                                 number("yRowStride"), number("uvRowStride"), number("uvPixelStride"),
                                 number("width"),      number("height")};
    const ondavel_rect crop = {number("cropX"), number("cropY"), number("cropWidth"), number("cropHeight")};
    return ondavel_model_input_fill(&input, &frame, number("matrix"), number("rotation"), number("mirror") != 0,
                                    &crop, c_bytes(3), c_size(3), message, message_size);
  }

 private:
  // A member and not a local of run(), because the call is given a pointer to it.
  fake::Array elements_ = fake::float_array("elements", {});
  bool has_elements_ = false;
};

// Each bad call throws its exception with its message, writes no byte of
// any buffer and calls nothing JNI forbids with an exception pending; each
// base call it changes passes.
TEST(ModelInput, BadCallsThrowAndWriteNothing) {
  test_table::expect_bad_calls_throw_and_write_nothing<TableCall>(test_table_model_input, "model_input.tsv", 11);
}

// Exact sizes pass, as a ByteBuffer or a FloatBuffer (the table's bases), and
// every element of the tensor is written: here each is the table's 0.5 or
// the pad's.
TEST(ModelInput, ExactSizesPassAndFillEveryElement) {
  frames::byte_source next{13};
  size_t shared = 0;
  int bases = 0;
  for (const test_table::row& r : test_table::rows_of(test_table_model_input)) {
    // The shared size applies to the base rows after it, so its row must come before them in the
    // table.
    if (r.fields[0] == "shared") shared = size_t(std::stoll(r.fields.at(1)));
    if (r.fields[0] != "base") continue;
    SCOPED_TRACE("model_input.tsv line " + std::to_string(r.line));
    ++bases;
    TableCall call(shared, test_table::settings_of(r.fields.at(1)), next);
    fake::Env env;
    call.run(env);
    EXPECT_FALSE(env.exception_pending) << env.exception_message;
    const float half = 0.5f;
    // Checks twelve floats, 48 bytes, from the start of the tensor, by their bits and without
    // assuming the address is aligned for float.
    for (size_t e = 0; e < 12; ++e) EXPECT_EQ(std::memcmp(call.buffer(3).address + e * 4, &half, 4), 0) << e;
  }
  // Without this, a table with no base rows would pass with nothing tested.
  EXPECT_GE(bases, 2);
}

// A failing isReadOnly leaves its own exception pending; nothing follows it.
TEST(ModelInput, FailedReadOnlyQueryStopsTheCall) {
  frames::byte_source next{17};
  const std::vector<test_table::row> rows = test_table::rows_of(test_table_model_input);
  ASSERT_EQ(rows.at(0).fields.at(0), "shared");
  ASSERT_EQ(rows.at(1).fields.at(0), "base");
  TableCall call(size_t(std::stoll(rows[0].fields.at(1))), test_table::settings_of(rows[1].fields.at(1)), next);
  test_table::expect_failed_read_only_query_stops(call);
}

}  // namespace
