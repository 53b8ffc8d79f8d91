// The JPEG writer: what it writes decodes again to the same picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "moviecontrol/jpegWriter.h"

namespace {

using moviecontrol::EncodeJpeg;
using moviecontrol::TBgrxPicture;

// Decoded picture, three bytes per pixel, with rows packed and no padding between them.
struct Rgb {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // red, green, blue
};

// Decodes a JPEG held in memory with libjpeg, asking for RGB output whatever colour space it was
// stored in.
Rgb Decode(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  EXPECT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Rgb picture{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so each pass writes the next row at scanline *
    // width * 3 bytes.
    JSAMPROW row = picture.pixels.data() + static_cast<size_t>(info.output_scanline) * picture.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

TEST(JpegWriter, WritesAPictureThatDecodesToTheSameColours) {
  // Left half blue, right half orange, rows padded beyond the width.
  const int width = 37, height = 21, stride = width * 4 + 12;
  // Stride is 37 * 4 + 12 = 160. The 0xAB filler stays in each row's twelve padding bytes and in
  // each pixel's fourth byte, and the writer must skip both.
  std::vector<uint8_t> bgrx(static_cast<size_t>(stride) * height, 0xAB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgrx[static_cast<size_t>(y) * stride + x * 4];
      // width / 2 is 18, so columns 0 to 17 are blue and columns 18 to 36 are orange.
      const bool left = x < width / 2;
      p[0] = left ? 200 : 0;    // blue
      p[1] = left ? 40 : 128;   // green
      p[2] = left ? 10 : 255;   // red
    }
  const std::string bytes = EncodeJpeg({bgrx.data(), width, height, stride}, 100);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");

  const Rgb picture = Decode(bytes);
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);
  // JPEG loses detail even at quality 100, so each channel may be off by up to six.
  auto near = [](int a, int b) { return std::abs(a - b) <= 6; };
  // Pixel (3, 10) lies in the blue half and (33, 10) in the orange half. Decoded bytes run red,
  // green, blue, the reverse of the input's order.
  const unsigned char* blue = &picture.pixels[(10 * width + 3) * 3];
  EXPECT_TRUE(near(blue[0], 10) && near(blue[1], 40) && near(blue[2], 200));
  const unsigned char* orange = &picture.pixels[(10 * width + 33) * 3];
  EXPECT_TRUE(near(orange[0], 255) && near(orange[1], 128) && near(orange[2], 0));
}

TEST(JpegWriter, RefusesAnEmptyPicture) {
  uint8_t pixel[4] = {};
  // Each of these throws: null pixels, zero width, and a stride of 4 for a two-pixel row that
  // needs 8.
  EXPECT_THROW(EncodeJpeg({nullptr, 1, 1, 4}, 100), std::invalid_argument);
  EXPECT_THROW(EncodeJpeg({pixel, 0, 1, 4}, 100), std::invalid_argument);
  EXPECT_THROW(EncodeJpeg({pixel, 2, 1, 4}, 100), std::invalid_argument);  // stride shorter than a row
}

}  // namespace
