// Embedded video: a stream's frames (DefineVideoStream, VideoFrame) decoded
// through libavcodec into premultiplied pictures. A placed stream shows the
// frame its ratio names; inter frames are decoded from the key frame before
// them on.
//
// Bounds: a decoded frame holds at most kMaxVideoPixels pixels (the size is
// the bitstream's, whatever the tag says), and one call decodes at most
// kMaxVideoSteps frames; a frame beyond either is not drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "swf/pixel.h"
#include "swf/swfDocument.h"

namespace swf {

inline constexpr size_t kMaxVideoPixels = 4u << 20;
inline constexpr int kMaxVideoSteps = 256;

// Whether the frame starts a run others build on: frames before it are not needed.
bool IsKeyFrame(VideoCodec codec, std::string_view data);

class VideoDecoder {
 public:
  explicit VideoDecoder(const VideoStream& stream);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // The picture of frame `n`, or null when there is none to show.
  const Image* Frame(int n);

 private:
  struct Codec;
  bool Open();
  bool Decode(int n);  // the next frame in order, n
  const VideoStream& stream_;
  std::unique_ptr<Codec> codec_;
  int decoded_ = -1;  // the frame `picture_` holds
  bool shown_ = false;
  Image picture_;
};

}  // namespace swf
