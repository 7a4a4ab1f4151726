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

// ModelInput.fillTensor(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride,
//     int uvPixelStride, int width, int height, int matrix, int rotation, boolean mirror, int cropX, int cropY,
//     int cropWidth, int cropHeight, Buffer dst, int tensorWidth, int tensorHeight, int order, int type,
//     int layout, int filter, int fit, int pad, float[] elements): the builder's values as ints, and for
//     FLOAT32 the 3 x 256 elements of R, G and B (null otherwise).
void Java_qx_vorlane_tessamir_ModelInput_fillTensor(JNIEnv* env, jclass cls, jobject y, jint y_row_stride, jobject u,
                                                    jobject v, jint uv_row_stride, jint uv_pixel_stride, jint width,
                                                    jint height, jint matrix, jint rotation, jboolean mirror,
                                                    jint crop_x, jint crop_y, jint crop_width, jint crop_height,
                                                    jobject dst, jint tensor_width, jint tensor_height, jint order,
                                                    jint type, jint layout, jint filter, jint fit, jint pad,
                                                    jfloatArray elements);

}  // extern "C"
