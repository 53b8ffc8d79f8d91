// Bitmap characters into premultiplied RGBA: JPEG through libjpeg, lossless
// and alpha planes through zlib. Sizes are checked before anything is
// allocated; a damaged stream gives false, never a partial read past its end.
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "swf/renderer.h"

namespace swf {
namespace {

// Exactly `size` bytes out of a zlib stream, or false.
bool InflateExact(std::string_view in, std::vector<uint8_t>& out, size_t size) {
  // zlib never packs more than 1032 to 1: a size beyond that is a lie, refused before allocating.
  if (size / 1032 > in.size() + 64) return false;
  out.assign(size, 0);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  // avail_in is 32-bit; a longer input is offered only up to UINT32_MAX bytes.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(size);
  int result = Z_OK;
  while (stream.avail_out > 0 && result == Z_OK) result = inflate(&stream, Z_NO_FLUSH);
  const bool ok = stream.avail_out == 0;
  inflateEnd(&stream);
  return ok;
}

struct JpegError {
  // First member, so that the jpeg_error_mgr pointer libjpeg passes to error_exit can be cast back
  // to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back into DecodeJpeg.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

// Kept free of objects with destructors: the error path jumps out of it.
bool DecodeJpeg(std::string_view data, Image& out, size_t maxPixels) {
  if (data.size() < 4) return false;
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.manager.output_message = JpegNoMessage;
  // volatile so that the value assigned after malloc is still seen after the longjmp; before
  // allocation it is null, which free ignores.
  uint8_t* volatile pixels = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asks for RGB output; output_components is checked after the start in case the library cannot
  // give three channels.
  info.out_color_space = JCS_RGB;
  const size_t w = info.image_width, h = info.image_height;
  // Both sides and the area are checked before malloc, so a header claiming 16384 by 16384 is
  // refused whenever maxPixels is smaller.
  if (w == 0 || h == 0 || w > 16384 || h > 16384 || w * h > maxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  pixels = static_cast<uint8_t*>(std::malloc(w * h * 3));
  if (!pixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    // Rows are packed three bytes a pixel: row r starts at r * w * 3.
    JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * w * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.resize(w * h * 4);
  // Every pixel opaque, so the colours are already premultiplied.
  for (size_t i = 0; i < w * h; ++i) {
    out.rgba[i * 4] = pixels[i * 3];
    out.rgba[i * 4 + 1] = pixels[i * 3 + 1];
    out.rgba[i * 4 + 2] = pixels[i * 3 + 2];
    out.rgba[i * 4 + 3] = 255;
  }
  std::free(pixels);
  return true;
}

bool DecodeLossless(const BitmapData& data, Image& out, size_t maxPixels) {
  const size_t w = data.width, h = data.height;
  if (w == 0 || h == 0 || w * h > maxPixels) return false;
  std::vector<uint8_t> raw;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.assign(w * h * 4, 0);
  if (data.format == 3) {
    const size_t entry = data.withAlpha ? 4 : 3;
    // Index rows are padded to a multiple of four bytes: w = 5 gives a stride of 8.
    const size_t stride = (w + 3) & ~size_t{3};
    const size_t table = data.tableSize * entry;
    // The colour table comes first in the inflated data, then the padded index rows.
    if (!InflateExact(data.lossless, raw, table + stride * h)) return false;
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) {
        const size_t index = raw[table + y * stride + x];
        uint8_t* d = &out.rgba[(y * w + x) * 4];
        if (index >= data.tableSize) continue;  // outside the table: transparent
        const uint8_t* c = &raw[index * entry];
        const uint8_t a = data.withAlpha ? c[3] : 255;
        // Clamping each colour to its alpha keeps premultiplied colour no higher than alpha even
        // when the table holds larger values.
        d[0] = std::min(c[0], a);
        d[1] = std::min(c[1], a);
        d[2] = std::min(c[2], a);
        d[3] = a;
      }
    return true;
  }
  if (data.format == 4 && !data.withAlpha) {
    // Two bytes a pixel, rows padded to four: w = 3 gives 6 bytes, stride 8.
    const size_t stride = (w * 2 + 3) & ~size_t{3};
    if (!InflateExact(data.lossless, raw, stride * h)) return false;
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) {
        // Big-endian 15-bit pixel, five bits each of red, green and blue, stretched from 0..31 to
        // 0..255 (16 becomes 131).
        const unsigned v = raw[y * stride + x * 2] << 8 | raw[y * stride + x * 2 + 1];
        uint8_t* d = &out.rgba[(y * w + x) * 4];
        d[0] = static_cast<uint8_t>((v >> 10 & 31) * 255 / 31);
        d[1] = static_cast<uint8_t>((v >> 5 & 31) * 255 / 31);
        d[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
        d[3] = 255;
      }
    return true;
  }
  if (data.format == 5) {
    // Four bytes a pixel with no row padding, alpha first.
    if (!InflateExact(data.lossless, raw, w * h * 4)) return false;
    for (size_t i = 0; i < w * h; ++i) {
      const uint8_t a = data.withAlpha ? raw[i * 4] : 255;
      uint8_t* d = &out.rgba[i * 4];
      d[0] = std::min(raw[i * 4 + 1], a);
      d[1] = std::min(raw[i * 4 + 2], a);
      d[2] = std::min(raw[i * 4 + 3], a);
      d[3] = a;
    }
    return true;
  }
  // Any other format, including format 4 with alpha, fails.
  return false;
}

}  // namespace

bool DecodeBitmap(const BitmapData& data, Image& out, size_t maxPixels) {
  out = Image{};
  // A lossless stream wins; the JPEG and alpha fields are then not read.
  if (!data.lossless.empty()) return DecodeLossless(data, out, maxPixels);
  if (!DecodeJpeg(data.jpeg, out, maxPixels)) {
    out = Image{};
    return false;
  }
  if (!data.alpha.empty()) {
    std::vector<uint8_t> alpha;
    const size_t count = static_cast<size_t>(out.width) * out.height;
    // One alpha byte a pixel; a plane that does not inflate to exactly that count leaves the image
    // opaque and still succeeds.
    if (InflateExact(data.alpha, alpha, count)) {
      for (size_t i = 0; i < count; ++i) {
        uint8_t* d = &out.rgba[i * 4];
        const int a = alpha[i];
        // Premultiplies by the new alpha: red 200 with alpha 128 becomes 200 * 128 / 255 = 100.
        d[0] = static_cast<uint8_t>(d[0] * a / 255);
        d[1] = static_cast<uint8_t>(d[1] * a / 255);
        d[2] = static_cast<uint8_t>(d[2] * a / 255);
        d[3] = static_cast<uint8_t>(a);
      }
    }
  }
  return true;
}

}  // namespace swf
