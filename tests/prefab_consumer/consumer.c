/*
 * A native caller in plain C, built against the archive's Prefab header and
 * .so: the calls JniReference.java makes through JNI, made through the C
 * API, each compared byte for byte with what the JNI path wrote.
 * Usage: consumer DIR (holding scene.nv21, decode.bin, convert.bin, tensor.bin)
 */
#include <ondavel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* These must match the frame in scene.nv21. Both are odd, so the last column and the last row
   share their chroma sample with no neighbour. */
enum { WIDTH = 321, HEIGHT = 241 };

/* The caller frees the result. It is never null, because a file that cannot be opened or read ends
   the program. */
static unsigned char* read_file(const char* dir, const char* name, size_t* size) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE* f = fopen(path, "rb");
  if (f == NULL) {
    fprintf(stderr, "consumer: cannot open %s\n", path);
    exit(1);
  }
  fseek(f, 0, SEEK_END);
  *size = (size_t)ftell(f);
  fseek(f, 0, SEEK_SET);
  /* The extra byte keeps an empty file from asking for malloc(0), which may return NULL and would
     then be reported as a read failure. */
  unsigned char* data = malloc(*size + 1);
  if (data == NULL || fread(data, 1, *size, f) != *size) {
    fprintf(stderr, "consumer: cannot read %s\n", path);
    exit(1);
  }
  fclose(f);
  return data;
}

/* The C result against the JNI path's file; 0 when every byte agrees. */
static int compare(const char* dir, const char* name, const void* got, size_t size) {
  size_t expected_size;
  unsigned char* expected = read_file(dir, name, &expected_size);
  int failed = expected_size != size;
  if (failed) fprintf(stderr, "consumer: %s holds %zu bytes, the C call gave %zu\n", name, expected_size, size);
  /* A size mismatch skips the loop, which would otherwise run past the end of a shorter file. The
     first differing byte ends it, so one difference gives one line. */
  for (size_t i = 0; !failed && i < size; ++i) {
    if (expected[i] != ((const unsigned char*)got)[i]) {
      fprintf(stderr, "consumer: %s differs first at byte %zu\n", name, i);
      failed = 1;
    }
  }
  free(expected);
  return failed;
}

/* Callers pass the API call itself as status and its message buffer as message. The buffer goes by
   pointer and is read only in here, after the call has filled it, whatever order the arguments are
   evaluated in. */
static void check(int status, const char* call, const char* message) {
  if (status != ONDAVEL_OK) {
    fprintf(stderr, "consumer: %s returned %d: %s\n", call, status, message);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: consumer DIR\n");
    return 2;
  }
  const char* dir = argv[1];
  char message[ONDAVEL_MESSAGE_SIZE] = "";
  size_t frame_size;
  unsigned char* nv21 = read_file(dir, "scene.nv21", &frame_size);
  int failures = 0;

  /* The decode call takes its capacity in ints, 77,361, while compare takes bytes, 309,444. */
  int32_t* argb = malloc(sizeof(int32_t) * WIDTH * HEIGHT);
  check(ondavel_decode_yuv420sp(argb, WIDTH * HEIGHT, nv21, frame_size, WIDTH, HEIGHT, ONDAVEL_TYPE_ARGB, message,
                                sizeof message),
        "ondavel_decode_yuv420sp", message);
  failures += compare(dir, "decode.bin", argb, sizeof(int32_t) * WIDTH * HEIGHT);

  /* NV21 as planes: V, U pairs after the luma, U one byte after V. */
  const size_t luma = (size_t)WIDTH * HEIGHT;
  ondavel_frame frame = {nv21, luma, nv21 + luma + 1, frame_size - luma - 1, nv21 + luma, frame_size - luma,
                         WIDTH, WIDTH, 2, WIDTH, HEIGHT};
  /* After a quarter turn a row is HEIGHT pixels, 964 bytes, and there are WIDTH rows. */
  const size_t rgba_size = (size_t)HEIGHT * 4 * WIDTH;
  uint8_t* rgba = malloc(rgba_size);
  check(ondavel_convert(&frame, ONDAVEL_BT601_FULL, rgba, rgba_size, HEIGHT * 4, ONDAVEL_RGBA, 90, true, message,
                        sizeof message),
        "ondavel_convert", message);
  failures += compare(dir, "convert.bin", rgba, rgba_size);

  ondavel_model_input_settings settings = ondavel_model_input_defaults(96, 64);
  const float mean[3] = {123.675f, 116.28f, 103.53f}, std[3] = {58.395f, 57.12f, 57.375f};
  settings.type = ONDAVEL_FLOAT32;
  settings.layout = ONDAVEL_NCHW;
  settings.filter = ONDAVEL_AREA;
  settings.fit = ONDAVEL_LETTERBOX;
  settings.pad = 114;
  settings.normalize = true;
  memcpy(settings.mean, mean, sizeof mean);
  memcpy(settings.std, std, sizeof std);
  ondavel_model_input input;
  /* Setup must come before the allocation, because it supplies byte_count. */
  check(ondavel_model_input_setup(&input, &settings, message, sizeof message), "ondavel_model_input_setup", message);
  float* tensor = malloc(input.byte_count);
  /* The crop is in the turned frame's coordinates. At 270 degrees that frame is 241 x 321, and the
     crop ends at column 207 and row 301; upright, with 241 rows, it would not fit. */
  const ondavel_rect crop = {7, 11, 200, 290};
  check(ondavel_model_input_fill(&input, &frame, ONDAVEL_BT709_VIDEO, 270, false, &crop, tensor, input.byte_count,
                                 message, sizeof message),
        "ondavel_model_input_fill", message);
  failures += compare(dir, "tensor.bin", tensor, input.byte_count);

  free(tensor);
  free(rgba);
  free(argb);
  free(nv21);
  if (failures == 0) printf("consumer: ondavel %s gives the JNI path's bytes\n", ondavel_version());
  /* A differing file does not stop the run, so all three comparisons report before the exit status
     is 1. Wrong usage gives 2. */
  return failures == 0 ? 0 : 1;
}
