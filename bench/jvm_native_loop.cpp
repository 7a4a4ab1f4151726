// JvmBench's yardstick: an entry point in libondavel.so called from C++ in a
// loop, with the JVM's own JNIEnv and the very buffers the Java calls use.
// What the Java call adds on top is the Java-to-native transition (and the
// Java method around it). It also hands JvmBench ModelInput's bench jobs
// from model_chains.h, so the JVM times the jobs the native tables time.
#include <jni.h>
#include <time.h>

#include <iterator>

#include "jni/jni_entry_points.h"
#include "model_chains.h"


namespace {
double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Nanoseconds for `calls` calls of `call`; stops early if one throws.
template <class Call>
double time_calls(JNIEnv* env, jint calls, Call call) {
  const double start = now_ns();
  for (jint i = 0; i < calls; ++i) {
    call();
    if (env->ExceptionCheck()) break;
  }
  return now_ns() - start;
}

constexpr jint kModelJobCount = jint(std::size(bench::kModelJobs));
}  // namespace

// The NV21 frame in y/u/v into dst, BT601_VIDEO to BGRA.
extern "C" JNIEXPORT jdouble JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_convertLoop(
    JNIEnv* env, jclass cls, jobject y, jobject u, jobject v, jint width, jint height, jobject dst, jint calls) {
  return time_calls(env, calls, [&] {
    Java_qx_vorlane_tessamir_YuvConverter_convert(env, cls, y, width, u, v, width, 2, width, height, 0, dst,
                                                  4 * width, 0, 0, JNI_FALSE);
  });
}

// ModelInput job `job` of the NV21 frame in y/u/v, the whole upright frame,
// into dst: the arguments ModelInput.fill hands the entry point.
extern "C" JNIEXPORT jdouble JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_fillLoop(
    JNIEnv* env, jclass cls, jint job, jobject y, jobject u, jobject v, jint width, jint height, jobject dst,
    jfloatArray elements, jint calls) {
  const bench::model_job& j = bench::kModelJobs[job];
  return time_calls(env, calls, [&] {
    Java_qx_vorlane_tessamir_ModelInput_fillTensor(
        env, cls, y, width, u, v, width, 2, width, height, ondavel::kBt601Full, bench::kModelRotation, JNI_FALSE, 0,
        0, height, width, dst, j.width, j.height, j.order, j.type, j.layout, j.filter, j.fit, j.pad,
        j.type == ondavel::kFloat32 ? elements : nullptr);
  });
}

// Job `job` in ModelInput's numbers, {width, height, order, type, layout,
// filter, fit, pad, matrix, rotation}, or null past the last.
extern "C" JNIEXPORT jintArray JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_modelJob(JNIEnv* env, jclass,
                                                                                       jint job) {
  if (job < 0 || job >= kModelJobCount) return nullptr;
  const bench::model_job& j = bench::kModelJobs[job];
  const jint values[] = {j.width, j.height, j.order, j.type, j.layout, j.filter, j.fit, j.pad, ondavel::kBt601Full,
                         bench::kModelRotation};
  jintArray out = env->NewIntArray(jsize(std::size(values)));
  if (out != nullptr) env->SetIntArrayRegion(out, 0, jsize(std::size(values)), values);
  return out;
}

extern "C" JNIEXPORT jstring JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_modelJobKey(JNIEnv* env, jclass,
                                                                                        jint job) {
  return env->NewStringUTF(bench::kModelJobs[job].key);
}

// The FLOAT32 jobs' mean and std, R, G, B each: {mean..., std...}.
extern "C" JNIEXPORT jfloatArray JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_modelMeanStd(JNIEnv* env, jclass) {
  jfloatArray out = env->NewFloatArray(6);
  if (out != nullptr) {
    env->SetFloatArrayRegion(out, 0, 3, bench::kMean);
    env->SetFloatArrayRegion(out, 3, 3, bench::kStd);
  }
  return out;
}
