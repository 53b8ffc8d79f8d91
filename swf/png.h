// PNG files for the native tools and tests (libpng).
#pragma once

#include <string>

#include "swf/pixel.h"

namespace swf {

// Writes a premultiplied picture as a straight-alpha RGBA PNG. Empty on
// success, else a one-line reason.
std::string WritePng(const std::string& path, const Image& picture);

// Reads any PNG as straight-alpha RGBA (not premultiplied). Empty on
// success, else a one-line reason.
std::string ReadPng(const std::string& path, Image& picture);

// Premultiplied into straight alpha, in place.
void Unpremultiply(Image& picture);

}  // namespace swf
