// Links the installed library and calls each of its C functions once: a
// mid-grey frame gives mid-grey RGB and tensor elements, a bad call its
// status and message.
#include <ondavel.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main() {
  if (std::strcmp(ondavel_version(), ONDAVEL_VERSION_STRING) != 0) {
    std::fprintf(stderr, "library %s, header %s\n", ondavel_version(), ONDAVEL_VERSION_STRING);
    return 1;
  }
  // A 6x4 I420 frame of Y = U = V = 128: grey 128 in full-range BT.601,
  // turned a quarter into 6 rows of 4 RGBA pixels.
  std::vector<uint8_t> y(24, 128), u(6, 128), v(6, 128), rgba(6 * 4 * 4, 0);
  const ondavel_frame frame = {y.data(), y.size(), u.data(), u.size(), v.data(), v.size(), 6, 3, 1, 6, 4};
  char message[ONDAVEL_MESSAGE_SIZE];
  if (ondavel_convert(&frame, ONDAVEL_BT601_FULL, rgba.data(), rgba.size(), 16, ONDAVEL_RGBA, 90, false, message,
                      sizeof message) != ONDAVEL_OK) {
    std::fprintf(stderr, "convert: %s\n", message);
    return 1;
  }
  for (size_t i = 0; i < rgba.size(); ++i)
    if (rgba[i] != (i % 4 == 3 ? 255 : 128)) return std::fprintf(stderr, "pixel byte %zu is %d\n", i, rgba[i]), 1;

  ondavel_model_input_settings settings = ondavel_model_input_defaults(3, 2);
  settings.type = ONDAVEL_FLOAT32;
  settings.normalize = true;
  for (int c = 0; c < 3; ++c) settings.mean[c] = 128, settings.std[c] = 2;
  ondavel_model_input input;
  std::vector<float> tensor(3 * 2 * 3, -1);
  if (ondavel_model_input_setup(&input, &settings, message, sizeof message) != ONDAVEL_OK ||
      ondavel_model_input_fill(&input, &frame, ONDAVEL_BT601_FULL, 0, false, nullptr, tensor.data(),
                               tensor.size() * sizeof(float), message, sizeof message) != ONDAVEL_OK) {
    std::fprintf(stderr, "ModelInput: %s\n", message);
    return 1;
  }
  for (float e : tensor)
    if (e != 0) return std::fprintf(stderr, "element %g, not 0\n", e), 1;

  const int status = ondavel_convert(&frame, 7, rgba.data(), rgba.size(), 24, ONDAVEL_RGBA, 0, false, message,
                                     sizeof message);
  if (status != ONDAVEL_ERROR_VALUE ||
      std::strcmp(message, "matrix is 7; it must be BT601_VIDEO (0), BT601_FULL (1), BT709_VIDEO (2), BT709_FULL (3), "
                           "BT2020_VIDEO (4) or BT2020_FULL (5)") != 0) {
    std::fprintf(stderr, "bad matrix: status %d, %s\n", status, message);
    return 1;
  }
  std::printf("ondavel %s installed: converted, filled and refused as it should\n", ondavel_version());
  return 0;
}
