/*
 * Two pixel writers with one signature, so either fits an rgb_cb.
 */
#pragma once

#include "rgb_writers.h"

void yardstick_rgb24_cb(int r, int g, int b, const rgb_cb_ctx* ctx);
void yardstick_argb_cb(int r, int g, int b, const rgb_cb_ctx* ctx);
