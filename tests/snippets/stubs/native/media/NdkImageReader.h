/* The NDK's AImageReader calls the docs' snippets make, as
   <media/NdkImageReader.h> declares them (API 24). */
#pragma once
#include <media/NdkImage.h>

typedef struct AImageReader AImageReader;
typedef void (*AImageReader_ImageCallback)(void* context, AImageReader* reader);
typedef struct AImageReader_ImageListener {
  void* context;
  AImageReader_ImageCallback onImageAvailable;
} AImageReader_ImageListener;

media_status_t AImageReader_acquireLatestImage(AImageReader* reader, AImage** image);
media_status_t AImageReader_setImageListener(AImageReader* reader, AImageReader_ImageListener* listener);
