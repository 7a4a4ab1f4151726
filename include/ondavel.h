/*
 * ondavel's C API: the same checks and the same passes as the Java classes
 * LumivexDrawer, YuvConverter and ModelInput, for callers in C or C++.
 *
 * Every function returns ONDAVEL_OK (0) or one of the ONDAVEL_ERROR_ codes.
 * When message is not NULL and message_size is not 0, a refused call writes
 * into it, NUL-terminated and cut to fit, the message the Java API puts in
 * its exception, naming this header's parameters ("dst_row_stride is 19; it
 * must be at least 20", "crop 0,0 1100x1080 is not inside the 1080x1920
 * upright frame"); ONDAVEL_MESSAGE_SIZE bytes hold any of them. Every argument is
 * checked before any byte is written, and a refused call writes nothing but
 * the message. A NULL buffer or record is refused whatever its size; only
 * message and a crop may be NULL. No call keeps state for the next (the one
 * thing kept is the vector kernel chosen for the CPU, once per process) or
 * allocates: any number of threads may call at once, as long as no two
 * concurrent calls share a destination.
 *
 * Plain C99 and C++; includes only <stddef.h>, <stdint.h> and <stdbool.h>.
 */
#ifndef ONDAVEL_H
#define ONDAVEL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define ONDAVEL_VERSION_MAJOR 1
#define ONDAVEL_VERSION_MINOR 0
#define ONDAVEL_VERSION_PATCH 0
#define ONDAVEL_VERSION_STRING "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/* What a call returns: 0, or why it was refused. */
enum ondavel_status {
  ONDAVEL_OK = 0,
  ONDAVEL_ERROR_NULL = 1,    /* a pointer is NULL: Java's NullPointerException */
  ONDAVEL_ERROR_VALUE = 2,   /* a number or setting is out of range, or a crop outside the frame */
  ONDAVEL_ERROR_SIZE = 3,    /* a buffer holds fewer bytes than the call reads or writes */
  ONDAVEL_ERROR_OVERLAP = 4  /* the destination shares a byte the call needs with a source */
};
/* The last three are Java's IllegalArgumentException. */

/* Bytes that hold any message with its NUL. */
#define ONDAVEL_MESSAGE_SIZE 192

/* LumivexDrawer's output types: ARGB ints, or any other value for packed B, G, R bytes. */
enum ondavel_drawer_type { ONDAVEL_TYPE_RGB24 = 1, ONDAVEL_TYPE_ARGB = 2 };

/* YuvConverter's colour matrices. */
enum ondavel_matrix {
  ONDAVEL_BT601_VIDEO = 0,
  ONDAVEL_BT601_FULL = 1,
  ONDAVEL_BT709_VIDEO = 2,
  ONDAVEL_BT709_FULL = 3,
  ONDAVEL_BT2020_VIDEO = 4,
  ONDAVEL_BT2020_FULL = 5
};

/* YuvConverter's layouts, by their byte order in memory; also ModelInput's channel orders. */
enum ondavel_layout { ONDAVEL_BGRA = 0, ONDAVEL_RGBA = 1, ONDAVEL_RGB = 2, ONDAVEL_BGR = 3, ONDAVEL_GRAY = 4 };

/* ModelInput's element types, tensor layouts, filters and fits. */
enum ondavel_element_type { ONDAVEL_UINT8 = 0, ONDAVEL_INT8 = 1, ONDAVEL_FLOAT32 = 2 };
enum ondavel_tensor_layout { ONDAVEL_NHWC = 0, ONDAVEL_NCHW = 1 };
enum ondavel_filter { ONDAVEL_NEAREST = 0, ONDAVEL_BILINEAR = 1, ONDAVEL_AREA = 2 };
enum ondavel_fit { ONDAVEL_STRETCH = 0, ONDAVEL_CENTER_CROP = 1, ONDAVEL_LETTERBOX = 2 };

/* "1.0.0": the library's version, which ONDAVEL_VERSION_STRING names at build time. */
const char* ondavel_version(void);

/*
 * LumivexDrawer.decodeYUV420SP: a width x height NV21 frame (yuv420sp_size
 * bytes) into rgb (rgb_length ints), BT.601 video range. Non-positive sizes
 * convert nothing. rgb may share no byte it is written with the frame's.
 */
int ondavel_decode_yuv420sp(int32_t* rgb, size_t rgb_length, const uint8_t* yuv420sp, size_t yuv420sp_size,
                            int32_t width, int32_t height, int32_t type, char* message, size_t message_size);

/*
 * A YUV 4:2:0 frame in three planes, as YuvConverter.convert takes it: Y of
 * (row, col) at y[row * y_row_stride + col], its U and V at index
 * (row / 2) * uv_row_stride + (col / 2) * uv_pixel_stride of u and v. Each
 * plane's size is how many bytes from its pointer may be read; u and v may
 * share bytes (u == v + 1 is NV21, v == u + 1 NV12).
 */
typedef struct ondavel_frame {
  const uint8_t* y;
  size_t y_size;
  const uint8_t* u;
  size_t u_size;
  const uint8_t* v;
  size_t v_size;
  int32_t y_row_stride;
  int32_t uv_row_stride;
  int32_t uv_pixel_stride; /* 1 or 2 */
  int32_t width;
  int32_t height;
} ondavel_frame;

/*
 * YuvConverter.convert: the frame in a matrix into dst (dst_size bytes, rows
 * dst_row_stride bytes apart) in a layout, turned clockwise by rotation (0,
 * 90, 180 or 270), then mirrored left to right.
 */
int ondavel_convert(const ondavel_frame* frame, int32_t matrix, uint8_t* dst, size_t dst_size,
                    int32_t dst_row_stride, int32_t layout, int32_t rotation, bool mirror, char* message,
                    size_t message_size);

/*
 * YuvConverter.matrixOf(dataSpace): into *matrix, the matrix of a frame in an
 * Android data space (Image.getDataSpace(), ADataSpace): its standard (bits
 * 16 to 21: 1 BT.709; 2, 3, 4 and 5 BT.601; 6 BT.2020) and range (bits 27
 * to 29: 1 full, 2 limited). Another or an unspecified (0) standard or range
 * is refused.
 */
int ondavel_matrix_of_data_space(int32_t data_space, int32_t* matrix, char* message, size_t message_size);

/*
 * YuvConverter.matrixOf(colorStandard, colorRange): into *matrix, the matrix
 * of a decoder's frames by MediaFormat's KEY_COLOR_STANDARD (1 BT.709, 2
 * and 4 BT.601, 6 BT.2020) and KEY_COLOR_RANGE (1 full, 2 limited). Another
 * or an unspecified (0) value is refused.
 */
int ondavel_matrix_of_color(int32_t color_standard, int32_t color_range, int32_t* matrix, char* message,
                            size_t message_size);

/* A rectangle of the upright frame or of the tensor, in pixels. */
typedef struct ondavel_rect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} ondavel_rect;

/* ModelInput.Builder's settings; ondavel_model_input_defaults gives its defaults. */
typedef struct ondavel_model_input_settings {
  int32_t width;  /* 1 to 16384 */
  int32_t height; /* 1 to 16384 */
  int32_t order;  /* ONDAVEL_RGB, ONDAVEL_BGR, ONDAVEL_RGBA, ONDAVEL_BGRA or ONDAVEL_GRAY */
  int32_t type;
  int32_t layout;
  int32_t filter;
  int32_t fit;
  int32_t pad;    /* LETTERBOX's R, G and B around the fitted crop, 0 to 255; the other fits fill no pad */
  bool normalize; /* FLOAT32 only: (v - mean[c]) / std[c] for c = R, G, B (GRAY: c = 0 alone); else 0 and 1 */
  float mean[3];
  float std[3];
} ondavel_model_input_settings;

/*
 * A model's input as ondavel_model_input_setup checks it, once, like
 * ModelInput.Builder.build. The caller owns it; there is nothing to free.
 */
typedef struct ondavel_model_input {
  int32_t width;
  int32_t height;
  int32_t order;
  int32_t type;
  int32_t layout;
  int32_t filter;
  int32_t fit;
  int32_t pad;
  size_t byte_count; /* the bytes of one tensor: width x height x channels x bytes per element */
  uint32_t elements[3 * 256]; /* FLOAT32 only: the bits of each element, R for v = 0..255, then G, B (GRAY: its one) */
} ondavel_model_input;

/* The builder's defaults for a width x height tensor: RGB, UINT8, NHWC, BILINEAR, STRETCH, pad 0. */
ondavel_model_input_settings ondavel_model_input_defaults(int32_t width, int32_t height);

/* ModelInput.Builder: checks the settings and sets up input; on an error input is left as it was. */
int ondavel_model_input_setup(ondavel_model_input* input, const ondavel_model_input_settings* settings,
                              char* message, size_t message_size);

/*
 * ModelInput.placement: the rectangles the fill of crop in an upright frame
 * of upright_width x upright_height uses, the source in upright-frame pixels
 * and the destination in tensor pixels.
 */
int ondavel_model_input_placement(const ondavel_model_input* input, int32_t upright_width, int32_t upright_height,
                                  const ondavel_rect* crop, ondavel_rect* source, ondavel_rect* destination,
                                  char* message, size_t message_size);

/*
 * ModelInput.fill: the crop of the frame turned by rotation, then mirrored,
 * into every element of the tensor at dst (dst_size bytes, at least
 * byte_count; FLOAT32 in the CPU's byte order). A NULL crop is the whole
 * upright frame.
 */
int ondavel_model_input_fill(const ondavel_model_input* input, const ondavel_frame* frame, int32_t matrix,
                             int32_t rotation, bool mirror, const ondavel_rect* crop, void* dst, size_t dst_size,
                             char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif /* ONDAVEL_H */
