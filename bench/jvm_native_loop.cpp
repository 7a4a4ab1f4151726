// JvmBench's yardstick: YuvConverter's entry point in libondavel.so called
// from C++ in a loop, with the JVM's own JNIEnv and the very buffers the Java
// calls use. What the Java call adds on top is the Java-to-native transition.
#include <jni.h>
#include <time.h>

#include "jni_entry_points.h"


namespace {
double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}
}  // namespace

// Nanoseconds for `calls` conversions of the NV21 frame in y/u/v into dst,
// BT601_VIDEO to BGRA.
extern "C" JNIEXPORT jdouble JNICALL Java_qx_vorlane_tessamir_bench_JvmBench_nativeLoop(
    JNIEnv* env, jclass cls, jobject y, jobject u, jobject v, jint width, jint height, jobject dst, jint calls) {
  const double start = now_ns();
  for (jint i = 0; i < calls; ++i) {
    Java_qx_vorlane_tessamir_YuvConverter_convert(env, cls, y, width, u, v, width, 2, width, height, 0, dst,
                                                  4 * width, 0, 0, JNI_FALSE);
    if (env->ExceptionCheck()) break;
  }
  return now_ns() - start;
}
