// How much of its caller's stack each call takes: every job shape of every
// entry point, through each kernel the CPU runs and through both glues, on
// a stack painted beforehand, so a call that goes too deep fails its check
// instead of the suite.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert/nv21_frame.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni/jni_entry_points.h"
#include "kernels/kernel_choice.h"
#include "model/tensor_fill.h"
#include "ondavel.h"
#include "runnable_kernels.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through __SANITIZE_ADDRESS__. The feature test sits
// inside its own #if because a preprocessor without __has_feature could not parse the call.
#define ONDAVEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ONDAVEL_TEST_ASAN 1
#endif

namespace {

#if defined(ONDAVEL_TEST_ASAN)
// It carries the same name as the measuring test below, so a sanitizer build reports a skip
// instead of losing the test.
TEST(Kernels, EveryCallWithin48KBOfStack) { GTEST_SKIP() << "AddressSanitizer's frames are larger"; }
#else

// 49,152 bytes, and a call that takes exactly that many still passes. The painted stack is more
// than five times as large, so a call over the budget can still be measured.
constexpr size_t kStackBudget = 48 * 1024;

// A stack far deeper than any call needs, painted before each job: the
// lowest byte that no longer holds the paint is as deep as the job went.
// A context of its own rather than a thread: qemu-i386 hangs starting one.
class painted_stack {
 public:
  painted_stack() {
    base_ = static_cast<uint8_t*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~painted_stack() { munmap(base_, kSize); }
  // The object owns its mapping; a copy would unmap the same pages a second time.
  painted_stack(const painted_stack&) = delete;
  painted_stack& operator=(const painted_stack&) = delete;

  // The bytes below its caller's frame that job writes.
  size_t depth_of(const std::function<void()>& job) {
    // The whole stack is painted again for each job, or the marks of an earlier, deeper job would
    // be counted as this one's.
    std::memset(base_, kPaint, kSize);
    // run takes no arguments, so the job reaches it through a static pointer. That allows one
    // measurement at a time, and job must live until swapcontext returns, which the reference
    // parameter ensures.
    job_ = &job;
    ucontext_t caller, callee;
    // makecontext needs a context that getcontext has already filled, with its stack and link set
    // before the call.
    getcontext(&callee);
    callee.uc_stack.ss_sp = base_;
    callee.uc_stack.ss_size = kSize;
    // When run returns, control goes on in caller, which makes the swapcontext below return. With
    // a null link the thread would end there instead.
    callee.uc_link = &caller;
    makecontext(&callee, &run, 0);
    swapcontext(&caller, &callee);
    // The stack grows down from base_ + kSize, so the scan starts at the low end and stops at the
    // deepest byte changed. If top_ lies 262,000 bytes above base_ and the first changed byte
    // 252,000 above it, the depth is 10,000.
    size_t untouched = 0;
    while (untouched < kSize && base_[untouched] == kPaint) ++untouched;
    return size_t(top_ - (uintptr_t(base_) + untouched));
  }

 private:
  static constexpr size_t kSize = 256 * 1024;
  static constexpr uint8_t kPaint = 0xA7;
  static void run() {
    // Depth is counted from run's own frame, which leaves out what the context's start-up put
    // above it. The std::function call and the job's lambda lie below and are counted, so a
    // reading is slightly more than the tested call alone takes.
    top_ = uintptr_t(__builtin_frame_address(0));
    (*job_)();
  }
  static inline const std::function<void()>* job_ = nullptr;
  static inline uintptr_t top_ = 0;
  uint8_t* base_;
};

// The deepest job of each kind on each path, kept for the summary.
struct depth_log {
  std::string deepest_job;
  size_t deepest = 0;
};

// One painted stack serves all the checks, and each path string keys its own log, so jobs that
// should share a summary line must pass the same string.
class depth_checks {
 public:
  void check(const std::string& path, const std::string& job, const std::function<void()>& call) {
    const size_t depth = stack_.depth_of(call);
    EXPECT_LE(depth, kStackBudget) << job << " through " << path << " takes " << depth << " bytes of stack";
    depth_log& log = logs_[path];
    // Only a strictly deeper job replaces the entry, so of two equal depths the earlier job keeps
    // its name.
    if (depth > log.deepest) log.deepest = depth, log.deepest_job = job;
  }
  void print() const {
    for (const auto& [path, log] : logs_)
      std::printf("deepest through %s: %s, %zu bytes\n", path.c_str(), log.deepest_job.c_str(), log.deepest);
  }

 private:
  painted_stack stack_;
  std::map<std::string, depth_log> logs_;
};

// ModelInput's job shapes: the bench's three and GRAY, a turned RGBA and a
// planar grey float, upright and mirrored, and a shrink past the separable
// steps' taps (the exact sums).
struct fill_job {
  const char* name;
  int width, height;
  ondavel::order_id order;
  ondavel::element_type type;
  ondavel::tensor_layout layout;
  ondavel::filter_id filter;
  ondavel::fit_id fit;
  int rotation;
  bool mirror = false;
};
// The last row shrinks the 1920 x 1080 frame to 7 x 3, about 274 source columns and 360 source
// rows for each output pixel. Rows that leave out the final value are not mirrored.
constexpr fill_job kFillJobs[] = {
    {"cls", 224, 224, ondavel::kRgb, ondavel::kFloat32, ondavel::kNchw, ondavel::kBilinear, ondavel::kCenterCrop, 90},
    {"cls-area", 224, 224, ondavel::kRgb, ondavel::kFloat32, ondavel::kNchw, ondavel::kArea, ondavel::kCenterCrop, 90},
    {"det", 640, 640, ondavel::kRgb, ondavel::kUint8, ondavel::kNhwc, ondavel::kBilinear, ondavel::kLetterbox, 90},
    {"det-gray", 640, 640, ondavel::kGray, ondavel::kUint8, ondavel::kNhwc, ondavel::kBilinear, ondavel::kLetterbox,
     90},
    {"rgba-270", 640, 640, ondavel::kRgba, ondavel::kUint8, ondavel::kNhwc, ondavel::kBilinear, ondavel::kLetterbox,
     270},
    {"gray-float", 320, 320, ondavel::kGray, ondavel::kFloat32, ondavel::kNchw, ondavel::kArea, ondavel::kLetterbox,
     90},
    {"bgr-mirrored", 300, 200, ondavel::kBgr, ondavel::kInt8, ondavel::kNhwc, ondavel::kNearest, ondavel::kStretch, 0,
     true},
    {"exact-sums", 7, 3, ondavel::kRgb, ondavel::kInt8, ondavel::kNchw, ondavel::kArea, ondavel::kStretch, 180},
};

struct model_frame {
  static constexpr int kWidth = 1920, kHeight = 1080;
  // 2,073,600 luma bytes and 1,036,800 chroma bytes, 3,110,400 in all.
  std::vector<uint8_t> nv21 = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3 / 2);
  std::vector<uint32_t> floats = std::vector<uint32_t>(size_t(ondavel::kFloatTableSize), 0x3F000000u);
  // Room for four channels of four bytes at 640 x 640, 6,553,600 bytes. The largest job in the
  // table, rgba-270, needs 1,638,400. fill_tensor_with is given no size, so a larger job needs a
  // larger buffer here.
  std::vector<uint8_t> tensor = std::vector<uint8_t>(size_t(640) * 640 * 4 * 4);
  model_frame() {
    frames::byte_source next{5};
    for (uint8_t& b : nv21) b = next();
  }
  // The chroma pairs hold V first, so U starts one byte later and both step by 2. A chroma row is
  // 960 pairs, which is why its stride equals the luma stride of 1920.
  ondavel::yuv_planes planes() const {
    const uint8_t* vu = nv21.data() + kWidth * kHeight;
    return {nv21.data(), vu + 1, vu, kWidth, kWidth, 2, kWidth, kHeight};
  }
};

ondavel::tensor_shape shape_of(const fill_job& j, const uint32_t* floats) {
  return {j.width, j.height, j.order, j.type, j.layout, j.filter, j.fit, 114,
          j.type == ondavel::kFloat32 ? floats : nullptr};
}

// Each job goes through every kernel directly, then through the C API, then through JNI. All of
// them write into the same tensor, whose contents are not compared here.
void check_fills(depth_checks& checks, const std::vector<const ondavel::kernel*>& kernels) {
  static model_frame m;
  const ondavel::yuv_planes s = m.planes();
  for (const fill_job& j : kFillJobs) {
    const bool turned = j.rotation % 180 != 0;
    // The crop covers the whole frame as it stands after rotation: 1080 x 1920 at 90 or 270
    // degrees, 1920 x 1080 at 0 or 180.
    const ondavel::rect crop = {0, 0, turned ? s.height : s.width, turned ? s.width : s.height};
    const ondavel::tensor_shape shape = shape_of(j, m.floats.data());
    for (const ondavel::kernel* k : kernels) {
      // The passes are chosen outside the lambda, so the stack this takes is not charged to the
      // fill.
      const ondavel::line_passes steps = ondavel::passes_from(*k);
      checks.check(std::string("fill, ") + k->name, j.name, [&] {
        ondavel::fill_tensor_with(steps, s, ondavel::kBt601Full, j.rotation, j.mirror, crop, shape, m.tensor.data());
      });
    }
    ondavel_model_input_settings settings = ondavel_model_input_defaults(j.width, j.height);
    settings.order = j.order, settings.type = j.type, settings.layout = j.layout, settings.filter = j.filter;
    settings.fit = j.fit, settings.pad = j.fit == ondavel::kLetterbox ? 114 : 0;
    static ondavel_model_input input;
    // Setup also runs outside the measured call. A failed assertion leaves check_fills only; the
    // test still goes on to print its summary.
    ASSERT_EQ(ondavel_model_input_setup(&input, &settings, nullptr, 0), ONDAVEL_OK) << j.name;
    const size_t frame_bytes = m.nv21.size(), luma = size_t(s.width) * s.height;
    // Each size counts from its own pointer to the end of the frame, so U, starting one byte after
    // V, has 1,036,799 bytes where V has 1,036,800.
    const ondavel_frame frame = {s.y, luma, s.u, frame_bytes - luma - 1, s.v, frame_bytes - luma,
                                 s.width, s.width, 2, s.width, s.height};
    checks.check("ondavel_model_input_fill", j.name, [&] {
      // The status is checked because a call that returned early with an error would use little
      // stack and pass the budget without doing the work.
      EXPECT_EQ(ondavel_model_input_fill(&input, &frame, ONDAVEL_BT601_FULL, j.rotation, j.mirror, nullptr,
                                         m.tensor.data(), m.tensor.size(), nullptr, 0),
                ONDAVEL_OK);
    });
    fake::Env env;
    fake::Buffer y{"y", m.nv21.data(), jlong(luma)}, v{"v", m.nv21.data() + luma, jlong(frame_bytes - luma)},
        u{"u", m.nv21.data() + luma + 1, jlong(frame_bytes - luma - 1)},
        dst{"dst", m.tensor.data(), jlong(m.tensor.size())};
    fake::Array elements =
        fake::float_array("elements", std::vector<jfloat>(size_t(ondavel::float_table_size(j.order)), 0.5f));
    checks.check("ModelInput.fillTensor", j.name, [&] {
      Java_qx_vorlane_tessamir_ModelInput_fillTensor(
          env.jni(), nullptr, fake::as_buffer(&y), s.width, fake::as_buffer(&u), fake::as_buffer(&v), s.width, 2,
          s.width, s.height, ondavel::kBt601Full, j.rotation, j.mirror, 0, 0, crop.width, crop.height,
          fake::as_buffer(&dst), j.width, j.height, j.order, j.type, j.layout, j.filter, j.fit, 114,
          j.type == ondavel::kFloat32 ? fake::as_float_array(&elements) : nullptr);
    });
    // The JNI call returns no status here, so a pending exception is the sign of failure. The
    // environment is new for each job, which keeps one job's exception from failing the next.
    EXPECT_FALSE(env.exception_pending) << j.name;
  }
}

// How many bytes of the frame's buffers lie from p on.
size_t reach(frames::guarded_frame& g, const uint8_t* p) {
  // The chroma pointers may lie in either chroma buffer and need not be at its start, so the
  // buffer holding p is searched for. In a buffer of 100 bytes, a p one byte in gives 99.
  for (frames::guarded_buffer* b : {&g.y, &g.first, &g.second})
    if (p >= b->data() && p < b->data() + b->size()) return size_t(b->data() + b->size() - p);
  return 0;
}

// convert in every layout, rotation and mirror, each chroma arrangement; a
// frame wider than a tile.
void check_converts(depth_checks& checks, const std::vector<const ondavel::kernel*>& kernels) {
  for (const ondavel::chroma_mode mode : frames::kModes) {
    frames::guarded_frame g(300, 34, mode, 0, 0);
    g.fill(frames::byte_source{uint32_t(mode) + 1});
    const ondavel::yuv_planes s = g.planes();
    const ondavel_frame frame = {s.y, g.y.size(), s.u, reach(g, s.u), s.v, reach(g, s.v), int32_t(s.y_row_stride),
                                 int32_t(s.uv_row_stride), s.uv_pixel_stride, s.width, s.height};
    fake::Env env;
    fake::Buffer y{"y", const_cast<uint8_t*>(s.y), jlong(g.y.size())},
        u{"u", const_cast<uint8_t*>(s.u), jlong(reach(g, s.u))}, v{"v", const_cast<uint8_t*>(s.v), jlong(reach(g, s.v))};
    // A 300-pixel square at four bytes a pixel holds the 300 x 34 frame both upright and turned.
    std::vector<uint8_t> dst(size_t(300) * 300 * 4);
    fake::Buffer out{"dst", dst.data(), jlong(dst.size())};
    for (const ondavel::order_id layout : frames::kLayouts) {
      const int32_t bytes = ondavel::order_of(layout).bytes;
      for (int rotation = 0; rotation < 360; rotation += 90) {
        for (const bool mirror : {false, true}) {
          // Rows are packed without padding: at four bytes a pixel the stride is 1,200 bytes
          // upright and 136 after a quarter turn.
          const int32_t stride = frames::output_width(s, rotation) * bytes;
          const std::string job = "convert " + std::string(ondavel::order_of(layout).name) + " at " +
                                  std::to_string(rotation) + (mirror ? " mirrored" : "") + ", chroma mode " +
                                  std::to_string(int(mode));
          for (const ondavel::kernel* k : kernels)
            checks.check(std::string("convert, ") + k->name, job, [&] {
              ondavel::convert_with(*k, s, {ondavel::kBt601Full, layout}, {dst.data(), stride, rotation, mirror});
            });
          checks.check("ondavel_convert", job, [&] {
            EXPECT_EQ(ondavel_convert(&frame, ONDAVEL_BT601_FULL, dst.data(), dst.size(), stride, layout, rotation,
                                      mirror, nullptr, 0),
                      ONDAVEL_OK);
          });
          checks.check("YuvConverter.convert", job, [&] {
            Java_qx_vorlane_tessamir_YuvConverter_convert(
                env.jni(), nullptr, fake::as_buffer(&y), jint(s.y_row_stride), fake::as_buffer(&u),
                fake::as_buffer(&v), jint(s.uv_row_stride), s.uv_pixel_stride, s.width, s.height,
                ondavel::kBt601Full, fake::as_buffer(&out), stride, layout, rotation, mirror);
          });
          EXPECT_FALSE(env.exception_pending) << job;
        }
      }
    }
  }
}

void check_decodes(depth_checks& checks, const std::vector<const ondavel::kernel*>& kernels) {
  constexpr int kWidth = 300, kHeight = 34;
  // A constant frame is enough, since only depth and status are checked.
  std::vector<uint8_t> nv21(size_t(kWidth) * kHeight * 3 / 2, 90);
  std::vector<int32_t> rgb(size_t(kWidth) * kHeight);
  for (const int type : {2, 1}) {
    const std::string job = "decodeYUV420SP type " + std::to_string(type);
    for (const ondavel::kernel* k : kernels)
      checks.check(std::string("decode, ") + k->name, job, [&] {
        ondavel::convert_frame_with(*k, nv21.data(), reinterpret_cast<uint8_t*>(rgb.data()), kWidth, kHeight, type);
      });
    checks.check("ondavel_decode_yuv420sp", job, [&] {
      EXPECT_EQ(ondavel_decode_yuv420sp(rgb.data(), rgb.size(), nv21.data(), nv21.size(), kWidth, kHeight, type,
                                        nullptr, 0),
                ONDAVEL_OK);
    });
  }
}

// One depth_checks passes through all three groups, so the summary covers them together. Exceeding
// the budget is a non-fatal failure, so later jobs are still measured and the summary still
// printed.
TEST(Kernels, EveryCallWithin48KBOfStack) {
  depth_checks checks;
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  check_decodes(checks, kernels);
  check_converts(checks, kernels);
  check_fills(checks, kernels);
  checks.print();
}
#endif

}  // namespace
