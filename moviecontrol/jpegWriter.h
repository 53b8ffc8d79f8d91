// Pictures saved as JPEG files (the preview snapshot), encoded with
// libjpeg-turbo.
#pragma once

#include <cstdint>
#include <string>

namespace moviecontrol {

// A picture of 4-byte pixels in blue, green, red, unused order (a top-down
// 32-bit Windows bitmap), `stride` bytes from one row to the next.
struct TBgrxPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The picture as JPEG file bytes at `quality` (1 to 100). Raises
// std::runtime_error with the encoder's message when it cannot encode,
// std::invalid_argument for an empty picture.
std::string EncodeJpeg(const TBgrxPicture& picture, int quality);

}  // namespace moviecontrol
