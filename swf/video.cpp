#include "swf/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

namespace swf {
namespace {

AVCodecID CodecId(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::H263: return AV_CODEC_ID_FLV1;
    case VideoCodec::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoCodec::Vp6: return AV_CODEC_ID_VP6F;
    case VideoCodec::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::ScreenVideo2: return AV_CODEC_ID_FLASHSV2;
  }
  return AV_CODEC_ID_NONE;
}

// Bits of a frame header, most significant first.
class Bits {
 public:
  explicit Bits(std::string_view data) : data_(data) {}
  bool Read(int count, uint32_t& out) {
    out = 0;
    for (int i = 0; i < count; ++i, ++at_) {
      if (at_ / 8 >= data_.size()) return false;
      out = out << 1 | (static_cast<uint8_t>(data_[at_ / 8]) >> (7 - at_ % 8) & 1);
    }
    return true;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
};

// Sorenson H.263: start code, version, temporal reference, the picture
// size (custom sizes in 8 or 16 bits a side follow), then the picture type,
// 0 for an intra picture.
bool H263KeyFrame(std::string_view data) {
  Bits bits(data);
  uint32_t startCode, skip, size, type;
  if (!bits.Read(17, startCode) || startCode != 1 || !bits.Read(13, skip) || !bits.Read(3, size)) return false;
  if (size <= 1 && !bits.Read(size == 0 ? 16 : 32, skip)) return false;
  return bits.Read(2, type) && type == 0;
}

// Rec. 601 studio range into full-range RGB, in 16.16 fixed point.
inline void YuvToRgb(int y, int u, int v, uint8_t* out) {
  const int c = (y - 16) * 76309, d = u - 128, e = v - 128;
  auto clamp = [](int value) { return static_cast<uint8_t>(std::clamp((value + 32768) >> 16, 0, 255)); };
  out[0] = clamp(c + 104597 * e);
  out[1] = clamp(c - 25675 * d - 53279 * e);
  out[2] = clamp(c + 132201 * d);
}

// A decoded frame into a premultiplied picture; false for a layout not drawn.
bool ToImage(const AVFrame& frame, Image& out) {
  const int w = frame.width, h = frame.height;
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  const auto format = static_cast<AVPixelFormat>(frame.format);
  if (format == AV_PIX_FMT_BGR24) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* from = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
      uint8_t* to = &out.rgba[static_cast<size_t>(y) * w * 4];
      for (int x = 0; x < w; ++x) Store(to + x * 4, Pack(from[x * 3 + 2], from[x * 3 + 1], from[x * 3], 255));
    }
    return true;
  }
  if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVA420P) return false;
  const bool alpha = format == AV_PIX_FMT_YUVA420P;
  for (int y = 0; y < h; ++y) {
    const uint8_t* luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
    const uint8_t* u = frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.linesize[1];
    const uint8_t* v = frame.data[2] + static_cast<ptrdiff_t>(y / 2) * frame.linesize[2];
    const uint8_t* a = alpha ? frame.data[3] + static_cast<ptrdiff_t>(y) * frame.linesize[3] : nullptr;
    uint8_t* to = &out.rgba[static_cast<size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      uint8_t rgb[3];
      YuvToRgb(luma[x], u[x / 2], v[x / 2], rgb);
      // The colour of a stream with alpha comes premultiplied already.
      const int opacity = a ? a[x] : 255;
      Store(to + x * 4, Pack(std::min<int>(rgb[0], opacity), std::min<int>(rgb[1], opacity),
                             std::min<int>(rgb[2], opacity), opacity));
    }
  }
  return true;
}

}  // namespace

bool IsKeyFrame(VideoCodec codec, std::string_view data) {
  switch (codec) {
    case VideoCodec::H263: return H263KeyFrame(data);
    case VideoCodec::Vp6: return !data.empty() && !(data[0] & 0x80);
    case VideoCodec::Vp6Alpha: return data.size() > 3 && !(data[3] & 0x80);  // after the alpha offset
    default: return false;  // screen video frames leave out the blocks that did not change
  }
}

struct VideoDecoder::Codec {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> padded;  // libavcodec reads a little past a packet's end

  ~Codec() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
  }
};

VideoDecoder::VideoDecoder(const VideoStream& stream) : stream_(stream) {}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open() {
  if (codec_) return codec_->context != nullptr;
  codec_ = std::make_unique<Codec>();
  const AVCodec* decoder = avcodec_find_decoder(CodecId(stream_.codec));
  if (!decoder) return false;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  codec_->frame = av_frame_alloc();
  codec_->packet = av_packet_alloc();
  if (!context || !codec_->frame || !codec_->packet) {
    avcodec_free_context(&context);
    return false;
  }
  // The size comes from each frame's bitstream, checked against the bound.
  context->max_pixels = kMaxVideoPixels;
  context->thread_count = 1;
  if (avcodec_open2(context, decoder, nullptr) < 0) {
    avcodec_free_context(&context);
    return false;
  }
  codec_->context = context;
  return true;
}

bool VideoDecoder::Decode(int n) {
  const std::string_view data = stream_.frames[n];
  if (data.empty()) return false;
  Codec& c = *codec_;
  c.padded.assign(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(c.padded.data(), data.data(), data.size());
  av_packet_unref(c.packet);
  c.packet->data = c.padded.data();
  c.packet->size = static_cast<int>(data.size());
  if (avcodec_send_packet(c.context, c.packet) < 0) return false;
  return avcodec_receive_frame(c.context, c.frame) == 0;
}

const Image* VideoDecoder::Frame(int n) {
  const int count = static_cast<int>(stream_.frames.size());
  if (n < 0 || n >= count) return nullptr;
  if (n == decoded_) return shown_ ? &picture_ : nullptr;
  if (!Open()) return nullptr;
  // From the frame after the last one decoded when no key frame lies
  // between, else from the last key frame at or before n.
  int from = n;
  while (from > 0 && from != decoded_ + 1 && !IsKeyFrame(stream_.codec, stream_.frames[from])) --from;
  if (n - from >= kMaxVideoSteps) return nullptr;
  if (from != decoded_ + 1) avcodec_flush_buffers(codec_->context);
  bool got = false;
  for (int i = from; i <= n; ++i) got = Decode(i);
  decoded_ = n;
  // A frame that did not come keeps the last picture.
  if (got) shown_ = ToImage(*codec_->frame, picture_);
  return shown_ ? &picture_ : nullptr;
}

}  // namespace swf
