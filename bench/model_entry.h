// ModelInput's JNI entry point on a bench job (model_chains.h), called as
// the Java class calls it: model_rates and c_api_rates time it.
#pragma once

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_jni.h"
#include "jni/jni_entry_points.h"
#include "model_chains.h"

namespace bench {

// ModelInput.fillTensor's entry point through the tests' fake JNIEnv, on
// direct buffers over the frame as Android's Image hands NV21 over.
class model_entry_call {
 public:
  model_entry_call(const model_job& j, const uint8_t* nv21, int32_t w, int32_t h, const std::vector<uint32_t>& bits,
                   uint8_t* dst)
      : job_(j), w_(w), h_(h) {
    uint8_t* frame = const_cast<uint8_t*>(nv21);
    const jlong chroma = jlong(w) * h / 2 - 1;
    y_ = {"y", frame, jlong(w) * h};
    v_ = {"v", frame + ptrdiff_t(w) * h, chroma};
    u_ = {"u", frame + ptrdiff_t(w) * h + 1, chroma};
    dst_ = {"dst", dst, jlong(model_tensor_bytes(j))};
    std::vector<jfloat> values(bits.size());
    std::memcpy(values.data(), bits.data(), bits.size() * 4);
    elements_ = fake::float_array("elements", values);
  }

  void run() {
    env_.log.clear();
    Java_qx_vorlane_tessamir_ModelInput_fillTensor(
        env_.jni(), nullptr, fake::as_buffer(&y_), w_, fake::as_buffer(&u_), fake::as_buffer(&v_), w_, 2, w_, h_,
        ondavel::kBt601Full, kModelRotation, JNI_FALSE, 0, 0, h_, w_, fake::as_buffer(&dst_), job_.width,
        job_.height, ondavel::kRgb, job_.type, job_.layout, job_.filter, job_.fit, job_.pad,
        job_.type == ondavel::kFloat32 ? fake::as_float_array(&elements_) : nullptr);
    if (env_.exception_pending) {
      std::fprintf(stderr, "%s: the entry point threw %s\n", job_.key, env_.exception_message.c_str());
      std::exit(1);
    }
  }

 private:
  model_job job_;
  int32_t w_, h_;
  fake::Env env_;
  fake::Buffer y_, u_, v_, dst_;
  fake::Array elements_;
};

}  // namespace bench
