// Glyph coverage drawn once and painted many times. Text repeats its glyphs
// at one size, so the spans the rasteriser made for a glyph are kept and
// handed to the next sink wherever the glyph lands on whole pixels. The
// position's fraction of a pixel is rounded to 1/kPhases, well below what a
// reader sees and what the corpus tolerates.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "swf/raster.h"
#include "swf/swfDocument.h"

namespace swf {

// A fill's spans as the rasteriser handed them over, to hand over again
// moved by whole pixels and clipped to a picture. Spans may come back with
// pixels of coverage 0 between the ones handed over.
class SpanRecord final : public SpanSink {
 public:
  void Span(int y, int x0, int x1, const uint8_t* coverage) override;
  void Run(int y, int x0, int x1, uint8_t coverage) override;
  void Replay(SpanSink& sink, int dx, int dy, int width, int height) const;
  size_t Bytes() const { return pieces_.size() * sizeof(Piece) + coverage_.size(); }

 private:
  static constexpr int kMaxGap = 32;
  bool Extend(int y, int x0);

  struct Piece {
    int32_t y, x0, x1;
    uint32_t at;    // into coverage_, for a span
    uint8_t run;    // the one coverage of a run; 0 for a span
  };
  std::vector<Piece> pieces_;
  std::vector<uint8_t> coverage_;
};

// Where a glyph lands: its outline's shape, the matrix's size and slant,
// and the fraction of a pixel its origin falls on.
struct GlyphKey {
  const Shape* shape = nullptr;
  double a = 1, b = 0, c = 0, d = 1;
  uint8_t phaseX = 0, phaseY = 0;
  bool antialias = true;

  bool operator==(const GlyphKey&) const = default;
};

// The glyph's spans, made with its origin at (phaseX, phaseY) / kPhases and
// the picture's origin at `origin` whole pixels from the glyph's.
struct GlyphCoverage {
  SpanRecord spans;
  int originX = 0, originY = 0;
};

class GlyphCache {
 public:
  static constexpr int kPhases = 16;
  // Glyphs larger than this on the picture are drawn each time.
  static constexpr int kMaxSide = 256;

  // Splits a glyph's matrix into the key and the whole pixels it is moved
  // by; none for a glyph far off the picture or at no number, which has no
  // whole pixels to count.
  static std::optional<GlyphKey> KeyFor(const Shape& shape, const Matrix& m, bool antialias, int& wholeX,
                                        int& wholeY);
  // The matrix a key's coverage is made through.
  static Matrix LocalMatrix(const GlyphKey& key);

  std::shared_ptr<const GlyphCoverage> Find(const GlyphKey& key);
  void Store(const GlyphKey& key, std::shared_ptr<const GlyphCoverage> coverage);

 private:
  struct Hash {
    size_t operator()(const GlyphKey& key) const;
  };
  static constexpr size_t kMaxBytes = 8u << 20;  // then it starts again
  static constexpr double kFarOff = 1 << 24;      // device pixels

  std::mutex lock_;  // a device font's cache serves every thread
  std::unordered_map<GlyphKey, std::shared_ptr<const GlyphCoverage>, Hash> glyphs_;
  size_t bytes_ = 0;
};

}  // namespace swf
