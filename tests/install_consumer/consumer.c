/* A C program built against the installed library by pkg-config alone, as
 * cc consumer.c $(pkg-config --cflags --libs ondavel): an NV21 frame of
 * mid-grey through ondavel_decode_yuv420sp, and a refused call's message in
 * the C names. */
#include <ondavel.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  /* A 2x2 NV21 frame: Y 126 in video range is grey 128 (1192 * 110 >> 10). */
  const uint8_t nv21[6] = {126, 126, 126, 126, 128, 128};
  int32_t argb[4] = {0, 0, 0, 0};
  char message[ONDAVEL_MESSAGE_SIZE];
  if (ondavel_decode_yuv420sp(argb, 4, nv21, sizeof nv21, 2, 2, ONDAVEL_TYPE_ARGB, message, sizeof message) !=
      ONDAVEL_OK) {
    fprintf(stderr, "decode: %s\n", message);
    return 1;
  }
  for (int i = 0; i < 4; ++i)
    if ((uint32_t)argb[i] != 0xFF808080u) return fprintf(stderr, "pixel %d is %08x\n", i, (unsigned)argb[i]), 1;

  uint8_t rgba[16];
  const ondavel_frame frame = {nv21, 4, nv21 + 5, 1, nv21 + 4, 1, 2, 2, 2, 2, 2};
  const int status = ondavel_convert(&frame, ONDAVEL_BT601_VIDEO, rgba, sizeof rgba, 7, ONDAVEL_RGBA, 0, false,
                                     message, sizeof message);
  if (status != ONDAVEL_ERROR_VALUE || strcmp(message, "dst_row_stride is 7; it must be at least 8") != 0) {
    fprintf(stderr, "short rows: status %d, %s\n", status, message);
    return 1;
  }
  printf("ondavel %s through pkg-config: decoded, and refused in C's names\n", ondavel_version());
  return 0;
}
