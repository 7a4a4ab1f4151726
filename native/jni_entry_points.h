// Every JNI entry point the library exports. The files that define them
// include this header, so the compiler checks each definition against its
// prototype; tests, the fuzzer and the benchmarks call them through it.
#pragma once

#include <jni.h>

extern "C" {

// LumivexDrawer.decodeYUV420SP(int[] rgb, byte[] yuv420sp, int width, int height, int type)
void Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP(JNIEnv* env, jclass cls, jintArray rgb,
                                                           jbyteArray yuv420sp, jint width, jint height, jint type);

// YuvConverter.convert(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride,
//     int uvPixelStride, int width, int height, int matrix, ByteBuffer dst, int dstRowStride, int layout,
//     int rotation, boolean mirror)
void Java_qx_vorlane_tessamir_YuvConverter_convert(JNIEnv* env, jclass cls, jobject y, jint y_row_stride, jobject u,
                                                   jobject v, jint uv_row_stride, jint uv_pixel_stride, jint width,
                                                   jint height, jint matrix, jobject dst, jint dst_row_stride,
                                                   jint layout, jint rotation, jboolean mirror);

}  // extern "C"
