// Drives the entry points with arbitrary sizes, strides, plane
// arrangements, matrices, layouts, rotations, crops, tensor settings,
// buffer lengths and bytes, each call through the JNI glue and again
// through the C API, which must accept and refuse alike, with the same
// message in each one's names, and write the same bytes.
// Arrays and buffers are exactly as long as the input says, on the heap, so
// the sanitizers catch a read or write even one byte outside them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "convert/nv21_frame.h"
#include "decode_call.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni/jni_entry_points.h"
#include "kernels/kernel_choice.h"
#include "kernels/scalar/scalar_passes.h"
#include "model/model_checks.h"
#include "model/model_rules.h"
#include "model/tensor_fill.h"
#include "ondavel.h"
#include "runnable_kernels.h"

namespace {

constexpr jint kUntouched = static_cast<jint>(0xA5A5A5A5);

// A length near what the frame needs (off by up to 4 either way), or any
// length up to 32767.
size_t pick_length(uint8_t mode, uint8_t low, uint64_t needed) {
  if (mode & 0x80) return size_t(mode & 0x7F) << 8 | low;
  const int64_t length = int64_t(needed) + int64_t(mode % 9) - 4;
  return length < 0 ? 0 : size_t(length);
}

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// An empty buffer, as a C caller passes it: a pointer with a size of 0 (a
// null pointer is refused, whatever its size), like Java's empty direct
// buffer.
uint8_t* or_empty(uint8_t* p) {
  static uint8_t none;
  return p != nullptr ? p : &none;
}

// Java's message as C words it: each name the glues spell apart in C's
// spelling.
std::string in_c_names(std::string message) {
  for (const ondavel::glue_name& name : ondavel::kGlueNames)
    for (size_t at = message.find(name.java); at != std::string::npos; at = message.find(name.java, at))
      message.replace(at, std::strlen(name.java), name.c);
  return message;
}

// A C call's status and message against the JNI call's outcome: both
// accepted, or both refused with the same message, in each one's names,
// and kind.
void require_same_outcome(const fake::Env& env, int status, const char* message) {
  require((status == ONDAVEL_OK) == !env.exception_pending);
  if (status == ONDAVEL_OK) return;
  require(in_c_names(env.exception_message) == message);
  require((status == ONDAVEL_ERROR_NULL) == (env.exception_class == "java/lang/NullPointerException"));
}

// The U and V buffers over the chroma planes a and b, or, with one_chroma,
// views of a one byte apart (V's first when v_first), as NV21 and NV12 give
// them.
struct chroma_buffers {
  fake::Buffer u, v;
};
chroma_buffers chroma_views(std::vector<uint8_t>& a, std::vector<uint8_t>& b, bool one_chroma, bool v_first) {
  if (!one_chroma) return {{"u", a.data(), jlong(a.size())}, {"v", b.data(), jlong(b.size())}};
  return {{"u", a.data() + v_first, jlong(a.size()) - v_first}, {"v", a.data() + !v_first, jlong(a.size()) - !v_first}};
}

void fuzz_decode(const uint8_t* data, size_t size);
void fuzz_convert(const uint8_t* data, size_t size);
void fuzz_fill(const uint8_t* data, size_t size);

}  // namespace


// The first byte picks the entry point.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: fuzz_decode(data + 1, size - 1); break;
    case 1: fuzz_convert(data + 1, size - 1); break;
    default: fuzz_fill(data + 1, size - 1); break;
  }
  return 0;
}

namespace {

void fuzz_decode(const uint8_t* data, size_t size) {
  if (size < 8) return;
  const jint width = static_cast<int8_t>(data[0]);
  const jint height = static_cast<int8_t>(data[1]);
  const jint type = (data[2] & 1) ? 2 : static_cast<int8_t>(data[2]);
  const size_t frame_length = pick_length(data[3], data[4], ondavel::frame_bytes_needed(width, height));
  const size_t rgb_length = pick_length(data[5], data[6], ondavel::output_ints_needed(width, height, type));
  const uint8_t flags = data[7];
  data += 8;
  size -= 8;

  std::vector<jbyte> frame(frame_length);
  for (size_t i = 0; i < frame_length; ++i) frame[i] = size ? static_cast<jbyte>(data[i % size]) : 0;

  fake::Env env;
  env.copy_on_pin = flags & 1;
  env.fail_byte_pin = (flags & 6) == 2;
  env.fail_int_pin = (flags & 6) == 4;
  fake::Array yuv = fake::byte_array("yuv420sp", frame);
  fake::Array rgb = fake::int_array("rgb", std::vector<jint>(rgb_length, kUntouched));
  decode(env, (flags & 0x18) == 0x08 ? nullptr : &rgb, (flags & 0x18) == 0x10 ? nullptr : &yuv, width, height,
         type);

  require(env.open_pins() == 0 && env.mismatched_releases == 0);
  require(env.calls_while_pending.empty());
  require(yuv.bytes == frame);
  const uint64_t written = env.exception_pending ? 0 : ondavel::output_bytes(width, height, type);
  const uint8_t* out = reinterpret_cast<const uint8_t*>(rgb.ints.data());
  for (size_t i = written; i < rgb_length * 4; ++i) require(out[i] == 0xA5);

  // The same call in C, unless the VM failed to pin (a fault only JNI has).
  if ((flags & 6) == 0) {
    std::vector<int32_t> ints(rgb_length, kUntouched);
    char message[ONDAVEL_MESSAGE_SIZE];
    std::vector<uint8_t> source(frame.begin(), frame.end());
    int32_t no_ints;
    int32_t* c_rgb = ints.empty() ? &no_ints : ints.data();
    const uint8_t* c_frame = (flags & 0x18) == 0x10 ? nullptr : or_empty(source.data());
    const int status = ondavel_decode_yuv420sp((flags & 0x18) == 0x08 ? nullptr : c_rgb, ints.size(), c_frame,
                                               source.size(), width, height, type, message, sizeof message);
    require_same_outcome(env, status, message);
    require(rgb_length == 0 || std::memcmp(ints.data(), rgb.ints.data(), rgb_length * 4) == 0);
  }

  // Every other kernel this CPU runs, on exactly sized copies, must agree
  // byte for byte with what the call wrote through the chosen one.
  if (written == 0) return;
  static const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  for (const ondavel::kernel* k : kernels) {
    std::vector<uint8_t> source(frame.begin(), frame.begin() + ondavel::frame_bytes_needed(width, height));
    std::vector<uint8_t> pixels(written);
    ondavel::convert_frame_with(*k, source.data(), pixels.data(), width, height, type);
    for (size_t i = 0; i < written; ++i) require(pixels[i] == out[i]);
  }
  return;
}

// A length near what a buffer needs (off by up to 2 either way), mostly
// exact.
size_t near(uint8_t mode, uint64_t needed) {
  const int64_t length = int64_t(needed) + ((mode & 7) == 0 ? int64_t(mode >> 3 & 3) - 2 : 0);
  return length < 0 ? 0 : size_t(length);
}

void fuzz_convert(const uint8_t* data, size_t size) {
  if (size < 16) return;
  const jint width = jint(data[0] % 80) - (data[0] >= 250 ? 100 : 0);
  const jint height = jint(data[1] % 40) - (data[1] >= 250 ? 100 : 0);
  const jint y_pad = data[2] % 8, uv_pad = data[3] % 8, dst_pad = data[4] % 8;
  const jint pixel_stride = data[5] % 8 == 0 ? 3 : 1 + (data[5] & 1);
  const int arrangement = data[6] % 4;  // apart, V before U, U before V, dst inside y
  const jint matrix = data[7] % 16 == 15 ? 7 : data[7] % ondavel::kMatrixCount;
  const jint layout = data[8] % 16 == 15 ? -2 : data[8] % ondavel::kOrderCount;
  const jint rotation = data[9] % 16 == 15 ? 45 : 90 * (data[9] % 4);
  const bool mirror = data[10] & 1;
  const uint8_t* bytes = data + 16;
  const size_t byte_count = size - 16;

  const jint cw = (width + 1) / 2, ch = (height + 1) / 2;
  const jint y_row_stride = width + y_pad - (data[11] % 16 == 15 ? 9 : 0);
  const jint uv_row_stride = (cw - 1) * (pixel_stride == 3 ? 2 : pixel_stride) + 1 + uv_pad;
  const jint bpp = layout >= 0 && layout < ondavel::kOrderCount ? ondavel::order_of(ondavel::order_id(layout)).bytes : 4;
  const bool across = rotation == 90 || rotation == 270;
  const jint out_w = across ? height : width, out_h = across ? width : height;
  const jint dst_row_stride = out_w * bpp + dst_pad - (data[12] % 16 == 15 ? 1 : 0);
  const bool positive = width > 0 && height > 0 && y_row_stride > 0 && dst_row_stride > 0;
  const uint64_t y_need = positive ? uint64_t(height - 1) * y_row_stride + width : 0;
  const uint64_t uv_need = positive ? uint64_t(ch - 1) * uv_row_stride + uint64_t(cw - 1) * pixel_stride + 1 : 0;
  const uint64_t dst_need = positive ? uint64_t(out_h - 1) * dst_row_stride + uint64_t(out_w) * bpp : 0;

  // Chroma in one buffer when V and U are views one byte apart.
  std::vector<uint8_t> y(near(data[13], y_need) + (arrangement == 3 ? dst_need : 0));
  const bool one_chroma = arrangement == 1 || arrangement == 2;
  std::vector<uint8_t> chroma_a(near(data[14], uv_need) + one_chroma), chroma_b(one_chroma ? 0 : near(data[15], uv_need));
  size_t at = 0;
  for (std::vector<uint8_t>* plane : {&y, &chroma_a, &chroma_b})
    for (uint8_t& b : *plane) b = byte_count ? bytes[at++ % byte_count] : 0;
  std::vector<uint8_t> dst_bytes(near(data[12], dst_need), 0xA5);

  fake::Buffer yb{"y", y.data(), jlong(y.size())};
  auto [ub, vb] = chroma_views(chroma_a, chroma_b, one_chroma, arrangement == 1);
  fake::Buffer db{"dst", dst_bytes.data(), jlong(dst_bytes.size())};
  if (arrangement == 3 && y_need > 0) {  // dst from y's last byte on: must be refused
    const size_t from = size_t(y_need - 1) < y.size() ? size_t(y_need - 1) : y.size();
    db = {"dst", y.data() + from, jlong(std::min<size_t>(dst_need, y.size() - from))};
  }
  const std::vector<uint8_t> y_before = y, a_before = chroma_a, b_before = chroma_b;

  fake::Env env;
  Java_qx_vorlane_tessamir_YuvConverter_convert(env.jni(), nullptr, fake::as_buffer(&yb), y_row_stride,
                                                fake::as_buffer(&ub), fake::as_buffer(&vb), uv_row_stride,
                                                pixel_stride, width, height, matrix, fake::as_buffer(&db),
                                                dst_row_stride, layout, rotation, mirror);
  require(env.calls_while_pending.empty());
  require(chroma_a == a_before && chroma_b == b_before);

  // The same call in C: into a fresh destination, or (dst inside y) the
  // same one.
  std::vector<uint8_t> c_dst(dst_bytes.size(), 0xA5);
  const bool dst_in_y = arrangement == 3 && y_need > 0;
  const ondavel_frame c_frame = {or_empty(yb.address), size_t(yb.capacity), or_empty(ub.address),
                                 size_t(ub.capacity),  or_empty(vb.address), size_t(vb.capacity),
                                 y_row_stride,         uv_row_stride,        pixel_stride,
                                 width,                height};
  char message[ONDAVEL_MESSAGE_SIZE];
  const int status = ondavel_convert(&c_frame, matrix, or_empty(dst_in_y ? db.address : c_dst.data()),
                                     dst_in_y ? size_t(db.capacity) : c_dst.size(), dst_row_stride, layout, rotation,
                                     mirror, message, sizeof message);
  require_same_outcome(env, status, message);
  require(c_dst == dst_bytes || dst_in_y);
  if (env.exception_pending) {
    // Nothing written: not dst, not the sources it may lie in.
    require(y == y_before);
    for (uint8_t b : dst_bytes) require(b == 0xA5);
    return;
  }
  require(y == y_before && arrangement != 3);
  // What the definitions give, and the same from every kernel this CPU runs.
  const ondavel::yuv_planes planes = {yb.address, ub.address, vb.address, y_row_stride, uv_row_stride, pixel_stride,
                                      width, height};
  std::vector<uint8_t> want(dst_bytes.size(), 0xA5);
  frames::render(planes, ondavel::matrix_id(matrix), ondavel::order_id(layout), rotation, mirror, want.data(),
                 dst_row_stride);
  require(dst_bytes == want);
  static const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  for (const ondavel::kernel* k : kernels) {
    std::vector<uint8_t> again(dst_bytes.size(), 0xA5);
    ondavel::convert_with(*k, planes, {ondavel::matrix_id(matrix), ondavel::order_id(layout)},
                          {again.data(), dst_row_stride, rotation, mirror});
    require(again == want);
  }
}

// The C setup with the fill's settings (normalize now and then, its means
// and deviations now and then NaN, infinite or 0): refused, it leaves the
// record as it was; accepted, the record holds the settings and its byte
// count, and every fill takes its settings. Then placement of the fill's
// crop: accepted exactly when the crop lies inside the upright frame, its
// rectangles inside the crop and the tensor.
void fuzz_setup_and_placement(const uint8_t* data, int32_t tensor_w, int32_t tensor_h, int32_t order, int32_t type,
                              int32_t layout, int32_t filter, int32_t fit, int32_t pad, int32_t upright_w,
                              int32_t upright_h, ondavel_rect crop) {
  ondavel_model_input_settings s = ondavel_model_input_defaults(tensor_w, tensor_h);
  s.order = order, s.type = type, s.layout = layout, s.filter = filter, s.fit = fit, s.pad = pad;
  s.normalize = (data[20] & 8) != 0;
  const float odd[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f};
  for (int c = 0; c < 3; ++c) {
    s.mean[c] = data[21 + c] % 16 == 15 ? odd[data[21 + c] / 16 % 5] : float(data[21 + c]) - 100.5f;
    const uint8_t d = uint8_t(data[21 + c] * 37 + 11);
    s.std[c] = d % 16 == 14 ? odd[d / 16 % 5] : float(d % 64 + 1) / 8;
  }
  ondavel_model_input record;
  std::memset(&record, 0x5A, sizeof record);
  ondavel_model_input before;
  std::memcpy(&before, &record, sizeof record);
  char message[ONDAVEL_MESSAGE_SIZE];
  if (ondavel_model_input_setup(&record, &s, message, sizeof message) != ONDAVEL_OK) {
    require(std::memcmp(&record, &before, sizeof record) == 0);
    return;
  }
  require(record.width == tensor_w && record.height == tensor_h && record.order == order && record.type == type &&
          record.layout == layout && record.filter == filter && record.fit == fit && record.pad == pad);
  require(record.byte_count == ondavel::tensor_bytes(tensor_w, tensor_h, order, type));
  ondavel::fault f;
  require(ondavel::shape_fits(&f, tensor_w, tensor_h, order, type, layout, filter, fit, pad));

  ondavel_rect source, destination;
  const int status = ondavel_model_input_placement(&record, upright_w, upright_h, &crop, &source, &destination,
                                                   message, sizeof message);
  const bool inside = upright_w >= 1 && upright_h >= 1 && crop.width >= 1 && crop.height >= 1 &&
                      ondavel::crop_inside(crop.x, crop.y, crop.width, crop.height, upright_w, upright_h);
  require((status == ONDAVEL_OK) == inside);
  if (!inside) return;
  require(source.x >= crop.x && source.y >= crop.y && source.width >= 1 && source.height >= 1 &&
          int64_t(source.x) + source.width <= int64_t(crop.x) + crop.width &&
          int64_t(source.y) + source.height <= int64_t(crop.y) + crop.height);
  require(destination.x >= 0 && destination.y >= 0 && destination.width >= 1 && destination.height >= 1 &&
          destination.x + destination.width <= tensor_w && destination.y + destination.height <= tensor_h);
}

// ModelInput's fill: a small frame, mostly valid crops and tensor settings
// (now and then one out of range), dst a ByteBuffer or a FloatBuffer of
// about the tensor's size, sometimes in the other order. A refused call
// writes nothing; an accepted one writes every tensor byte and none past.
void fuzz_fill(const uint8_t* input, size_t size) {
  // The settings' bytes, zero where a short input ends, so short inputs
  // reach the pass too.
  uint8_t data[24] = {};
  std::memcpy(data, input, std::min<size_t>(size, sizeof data));
  size = size < sizeof data ? sizeof data : size;
  const jint width = jint(data[0] % 41) - (data[0] >= 250 ? 50 : 0);
  const jint height = jint(data[1] % 41);
  const jint y_pad = data[2] % 4, uv_pad = data[3] % 4;
  const jint pixel_stride = data[4] % 16 == 15 ? 3 : 1 + (data[4] & 1);
  const int arrangement = data[5] % 3;  // apart, V before U, U before V
  const jint matrix = data[6] % 16 == 15 ? ondavel::kMatrixCount : data[6] % ondavel::kMatrixCount;
  const jint rotation = data[7] % 16 == 15 ? 45 : 90 * (data[7] % 4);
  const bool mirror = data[7] & 0x80;
  const bool across = rotation == 90 || rotation == 270;
  const jint upright_w = across ? height : width, upright_h = across ? width : height;
  // Mostly inside the upright frame; a high bit moves it one pixel out.
  const jint crop_w = upright_w < 1 ? 1 : 1 + data[8] % upright_w, crop_h = upright_h < 1 ? 1 : 1 + data[9] % upright_h;
  const jint crop_x = (upright_w > crop_w ? data[10] % (upright_w - crop_w + 1) : 0) + (data[8] >= 250);
  const jint crop_y = (upright_h > crop_h ? data[11] % (upright_h - crop_h + 1) : 0) - (data[9] >= 250);
  const jint tensor_w = data[12] == 255 ? 16385 : 1 + data[12] % 48, tensor_h = data[13] == 255 ? 0 : 1 + data[13] % 48;
  const jint order = data[14] % 16 == 15 ? ondavel::kOrderCount : data[14] % ondavel::kOrderCount;
  const jint type = data[15] % 16 == 15 ? 3 : data[15] % 3;
  const jint layout = data[16] % 16 == 15 ? 2 : data[16] % 2;
  const jint filter = data[17] % 16 == 15 ? 7 : data[17] % 3;
  const jint fit = data[18] % 16 == 15 ? -1 : data[18] % 3;
  const jint pad = data[19] == 255 ? 256 : data[19];
  const bool floats = type == ondavel::kFloat32 && (data[20] & 1);
  const bool other_order = (data[20] & 6) == 6;
  const uint8_t* bytes = input + sizeof data;
  const size_t byte_count = size - sizeof data;

  fuzz_setup_and_placement(data, tensor_w, tensor_h, order, type, layout, filter, fit, pad, upright_w, upright_h,
                           {crop_x, crop_y, crop_w, crop_h});

  const jint cw = (width + 1) / 2, ch = (height + 1) / 2;
  const jint y_row_stride = width + y_pad;
  const jint uv_row_stride = (cw - 1) * (pixel_stride == 3 ? 2 : pixel_stride) + 1 + uv_pad;
  const bool positive = width > 0 && height > 0;
  const uint64_t y_need = positive ? uint64_t(height - 1) * y_row_stride + width : 0;
  const uint64_t uv_need = positive ? uint64_t(ch - 1) * uv_row_stride + uint64_t(cw - 1) * pixel_stride + 1 : 0;
  const bool valid_shape = ondavel::is_tensor_side(tensor_w) && ondavel::is_tensor_side(tensor_h) &&
                           ondavel::is_order(order) && ondavel::is_element_type(type);
  const uint64_t tensor_need = valid_shape ? ondavel::tensor_bytes(tensor_w, tensor_h, order, type) : 16;

  std::vector<uint8_t> y(near(uint8_t(data[21] + 1), y_need));
  const bool one_chroma = arrangement != 0;
  std::vector<uint8_t> chroma_a(near(uint8_t(data[22] + 1), uv_need) + one_chroma), chroma_b(one_chroma ? 0 : near(uint8_t((data[22] >> 1) + 1), uv_need));
  size_t at = 0;
  for (std::vector<uint8_t>* plane : {&y, &chroma_a, &chroma_b})
    for (uint8_t& b : *plane) b = byte_count ? bytes[at++ % byte_count] : 0;
  // Zero bytes give exact lengths. A FloatBuffer's capacity counts whole floats.
  const size_t dst_length = floats ? (near(uint8_t(data[23] + 1), tensor_need) + 3) / 4 * 4 : near(uint8_t(data[23] + 1), tensor_need);
  // GRAY's table has one channel.
  std::vector<float> table(ondavel::is_order(order) ? ondavel::float_table_size(order) : ondavel::kFloatTableSize);
  for (size_t i = 0; i < table.size(); ++i) table[i] = float(int(i % 256) - (byte_count && bytes[i % byte_count] % 2 ? 128 : 0)) / 64;

  fake::Buffer yb{"y", y.data(), jlong(y.size())};
  auto [ub, vb] = chroma_views(chroma_a, chroma_b, one_chroma, arrangement == 1);
  const std::vector<uint8_t> y_before = y, a_before = chroma_a, b_before = chroma_b;

  // Twice, into dst bytes of 0xA5 then of 0x5A: an accepted call leaves the
  // same tensor in both, so it wrote every byte of it.
  std::vector<uint8_t> first;
  for (uint8_t untouched : {uint8_t{0xA5}, uint8_t{0x5A}}) {
    std::vector<uint8_t> dst_bytes(dst_length, untouched);
    fake::Buffer db{"dst", dst_bytes.data(), jlong(floats ? dst_length / 4 : dst_length)};
    if (floats) db.kind = "java/nio/FloatBuffer";
    db.big_endian = other_order;
    fake::Array elements = fake::float_array("elements", table);
    fake::Env env;
    Java_qx_vorlane_tessamir_ModelInput_fillTensor(
        env.jni(), nullptr, fake::as_buffer(&yb), y_row_stride, fake::as_buffer(&ub), fake::as_buffer(&vb),
        uv_row_stride, pixel_stride, width, height, matrix, rotation, mirror, crop_x, crop_y, crop_w, crop_h,
        fake::as_buffer(&db), tensor_w, tensor_h, order, type, layout, filter, fit, pad,
        fake::as_float_array(&elements));
    require(env.calls_while_pending.empty());
    require(y == y_before && chroma_a == a_before && chroma_b == b_before);

    // The same call in C, the settings as a record, the table as its
    // elements, dst as bytes; a FloatBuffer (its message counts floats) and
    // a byte order are Java's alone.
    if (!floats && !(other_order && type == ondavel::kFloat32)) {
      ondavel_model_input record = {tensor_w, tensor_h, order, type, layout, filter, fit, pad, 0, {}};
      std::memcpy(record.elements, table.data(), std::min(sizeof record.elements, table.size() * sizeof(float)));
      const ondavel_frame c_frame = {or_empty(yb.address), size_t(yb.capacity), or_empty(ub.address),
                                     size_t(ub.capacity),  or_empty(vb.address), size_t(vb.capacity),
                                     y_row_stride,         uv_row_stride,        pixel_stride,
                                     width,                height};
      const ondavel_rect crop = {crop_x, crop_y, crop_w, crop_h};
      std::vector<uint8_t> c_dst(dst_length, untouched);
      char message[ONDAVEL_MESSAGE_SIZE];
      const int status = ondavel_model_input_fill(&record, &c_frame, matrix, rotation, mirror, &crop,
                                                  or_empty(c_dst.data()), c_dst.size(), message, sizeof message);
      require_same_outcome(env, status, message);
      require(c_dst == dst_bytes);
    }
    if (env.exception_pending) {
      for (uint8_t b : dst_bytes) require(b == untouched);
      return;
    }
    require(tensor_need <= dst_length);
    for (size_t i = size_t(tensor_need); i < dst_length; ++i) require(dst_bytes[i] == untouched);
    dst_bytes.resize(size_t(tensor_need));
    if (untouched == 0xA5) first = dst_bytes;
    else require(dst_bytes == first);
  }
  // The CPU's steps gave the scalar steps' bytes.
  const ondavel::yuv_planes planes = {y.data(), ub.address, vb.address, y_row_stride, uv_row_stride, pixel_stride,
                                      width, height};
  std::vector<uint32_t> bits(table.size());
  std::memcpy(bits.data(), table.data(), bits.size() * 4);
  const ondavel::tensor_shape shape = {tensor_w, tensor_h, ondavel::order_id(order), ondavel::element_type(type),
                                       ondavel::tensor_layout(layout), ondavel::filter_id(filter),
                                       ondavel::fit_id(fit), pad, bits.data()};
  std::vector<uint8_t> scalar(static_cast<size_t>(tensor_need));
  ondavel::fill_tensor_with(ondavel::kScalarPasses, planes, ondavel::matrix_id(matrix), rotation, mirror,
                            {crop_x, crop_y, crop_w, crop_h}, shape, scalar.data());
  require(scalar == first);
}

}  // namespace
