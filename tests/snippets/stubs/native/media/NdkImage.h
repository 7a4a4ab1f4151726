/* The NDK's AImage calls the docs' snippets make, as <media/NdkImage.h>
   declares them (API 24): enough to compile the snippets, not to run them. */
#pragma once
#include <stdint.h>

typedef enum { AMEDIA_OK = 0 } media_status_t;
typedef struct AImage AImage;

media_status_t AImage_getWidth(const AImage* image, int32_t* width);
media_status_t AImage_getHeight(const AImage* image, int32_t* height);
media_status_t AImage_getPlaneData(const AImage* image, int planeIdx, uint8_t** data, int* dataLength);
media_status_t AImage_getPlaneRowStride(const AImage* image, int planeIdx, int32_t* rowStride);
media_status_t AImage_getPlanePixelStride(const AImage* image, int planeIdx, int32_t* pixelStride);
void AImage_delete(AImage* image);
