/*
 * Converts between in-memory RGBA pictures and PNG files through libpng's simplified png_image
 * API. Writing copies the picture, turns premultiplied colour into straight alpha and then writes
 * it. Reading fills the picture with straight-alpha RGBA. Both return an empty string on success,
 * or a reason that carries libpng's message.
 */
#include "swf/png.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace swf {

void Unpremultiply(Image& picture) {
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const int a = picture.rgba[i + 3];
    // Fully clear and fully opaque pixels are the same in both forms, and skipping alpha 0 also
    // avoids dividing by zero.
    if (a == 0 || a == 255) continue;
    // Rounds to the nearest value and clamps to 255: channel 64 at alpha 128 gives (16320 + 64) /
    // 128 = 128.
    for (int c = 0; c < 3; ++c)
      picture.rgba[i + c] = static_cast<uint8_t>(std::min(255, (picture.rgba[i + c] * 255 + a / 2) / a));
  }
}

std::string WritePng(const std::string& path, const Image& picture) {
  // Works on a copy, so the caller's picture stays premultiplied.
  Image straight = picture;
  Unpremultiply(straight);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, straight.rgba.data(), 0, nullptr))
    return std::string("cannot write ") + path + ": " + image.message;
  return {};
}

std::string ReadPng(const std::string& path, Image& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return std::string("cannot read ") + path + ": " + image.message;
  // Set after the header is read, so that finish_read converts any stored format to RGBA and
  // PNG_IMAGE_SIZE sizes the buffer for it.
  image.format = PNG_FORMAT_RGBA;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::string("cannot read ") + path + ": " + image.message;
  }
  return {};
}

}  // namespace swf
