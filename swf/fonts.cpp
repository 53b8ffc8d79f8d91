/*
 * Supplies the glyph faces text is laid out and drawn with: an embedded font from the movie is
 * wrapped over its codes, glyph shapes, advances and kerning pairs, and a device font name is
 * mapped to one of three families and four styles of font files opened through FreeType.
 * DeviceFonts is one process-wide object that opens each of its twelve faces at most once, on
 * first request, and keeps them until exit. Device glyphs are loaded unscaled and unhinted, turned
 * into Shape edges by OutlineBuilder, and cached per face with their advance, so every metric is
 * in font units.
 */
#include "swf/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace swf {

namespace {

// A font without layout tables: the line metrics of a typical face, the
// advance from the glyph's right edge.
constexpr double kDefaultAscent = 0.9, kDefaultDescent = 0.22;

class EmbeddedFace final : public GlyphFace {
 public:
  // Only indices that have both a code and a glyph are mapped; when a code repeats, emplace keeps
  // its first index.
  explicit EmbeddedFace(const Font& font) : font_(font) {
    for (size_t i = 0; i < font.codes.size() && i < font.glyphs.size(); ++i)
      byCode_.emplace(font.codes[i], static_cast<int>(i));
  }

  // With an emScale of 1/1024, for example, this gives 1024 units, and a font without layout then
  // has an ascent of 0.9 × 1024 ≈ 921.6.
  double UnitsPerEm() const override { return 1 / font_.emScale; }
  double Ascent() const override { return font_.hasLayout ? font_.ascent : kDefaultAscent * UnitsPerEm(); }
  double Descent() const override { return font_.hasLayout ? font_.descent : kDefaultDescent * UnitsPerEm(); }
  double Leading() const override { return font_.hasLayout ? font_.leading : 0; }

  int Glyph(char32_t code) override {
    auto it = byCode_.find(code);
    return it == byCode_.end() ? -1 : it->second;
  }
  double Advance(int glyph) override {
    // An index out of range, including the -1 Glyph gives for an unmapped code, has no width.
    if (glyph < 0 || static_cast<size_t>(glyph) >= font_.glyphs.size()) return 0;
    if (font_.hasLayout && static_cast<size_t>(glyph) < font_.advances.size()) return font_.advances[glyph];
    // Without advances, the advance is the furthest x reached by any endpoint or control point,
    // starting from 0, so a glyph lying wholly left of its origin advances 0.
    int32_t right = 0;
    for (const SubPath& p : font_.glyphs[glyph].paths)
      for (const Edge& e : p.edges) right = std::max({right, e.x0, e.x1});
    return right;
  }
  double Kerning(char32_t left, char32_t right) override {
    // Kerning keys are 16-bit, so codes above 0xffff never pair; the binary search expects the
    // table sorted by left, then right, and the adjustment field of the key plays no part.
    if (left > 0xffff || right > 0xffff || font_.kerning.empty()) return 0;
    const KerningPair key{static_cast<uint16_t>(left), static_cast<uint16_t>(right), 0};
    auto it = std::lower_bound(font_.kerning.begin(), font_.kerning.end(), key,
                               [](const KerningPair& a, const KerningPair& b) {
                                 return a.left != b.left ? a.left < b.left : a.right < b.right;
                               });
    return it != font_.kerning.end() && it->left == key.left && it->right == key.right ? it->adjustment : 0;
  }
  const Shape* Outline(int glyph) override {
    return glyph >= 0 && static_cast<size_t>(glyph) < font_.glyphs.size() ? &font_.glyphs[glyph] : nullptr;
  }

 private:
  const Font& font_;
  std::unordered_map<char32_t, int> byCode_;
};

// FreeType outlines as shape edges: y turned down, cubic curves (which
// TrueType files do not have, but other faces might) split into two quadratics.
struct OutlineBuilder {
  Shape shape;
  FT_Vector at{};

  // FreeType's y runs up and a shape's runs down, so every y is negated.
  static Edge MakeEdge(FT_Vector a, FT_Vector c, FT_Vector b, bool curve) {
    return Edge{static_cast<int32_t>(a.x), static_cast<int32_t>(-a.y), static_cast<int32_t>(c.x),
                static_cast<int32_t>(-c.y), static_cast<int32_t>(b.x), static_cast<int32_t>(-b.y), curve};
  }
  void Add(FT_Vector c, FT_Vector to, bool curve) {
    shape.paths.back().edges.push_back(MakeEdge(at, c, to, curve));
    ++shape.edgeCount;
    at = to;
  }
  static int MoveTo(const FT_Vector* to, void* self) {
    auto& b = *static_cast<OutlineBuilder*>(self);
    SubPath p;
    p.fill1 = 1;
    b.shape.paths.push_back(std::move(p));
    b.at = *to;
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* self) {
    auto& b = *static_cast<OutlineBuilder*>(self);
    // A straight segment takes its midpoint as control point, so every edge carries three points:
    // from (0,0) to (10,4) the control is (5,2).
    b.Add(FT_Vector{(b.at.x + to->x) / 2, (b.at.y + to->y) / 2}, *to, false);
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* self) {
    static_cast<OutlineBuilder*>(self)->Add(*control, *to, true);
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
    auto& b = *static_cast<OutlineBuilder*>(self);
    const FT_Vector from = b.at;
    // The cubic is cut at its point for t = 0.5: from (0,0) with controls (0,8) and (8,8) to
    // (8,0), mid is (4,6) and the two controls are (0,6) and (6,6); integer division truncates.
    const FT_Vector mid{(from.x + 3 * c1->x + 3 * c2->x + to->x) / 8, (from.y + 3 * c1->y + 3 * c2->y + to->y) / 8};
    b.Add(FT_Vector{(from.x + 3 * c1->x) / 4, (from.y + 3 * c1->y) / 4}, mid, true);
    b.Add(FT_Vector{(3 * c2->x + to->x) / 4, (3 * c2->y + to->y) / 4}, *to, true);
    return 0;
  }
};

class DeviceFontFace final : public GlyphFace {
 public:
  DeviceFontFace(FT_Face face, std::mutex& lock) : face_(face), lock_(lock) {}

  // FreeType's descender is negative, hence the negation below.
  double UnitsPerEm() const override { return face_->units_per_EM; }
  double Ascent() const override { return face_->ascender; }
  double Descent() const override { return -face_->descender; }
  // The gap left in the line height past ascent and descent, never negative: a height of 2384 with
  // ascender 1901 and descender -483 leaves 0.
  double Leading() const override { return std::max(0, face_->height - face_->ascender + face_->descender); }

  int Glyph(char32_t code) override {
    std::lock_guard<std::mutex> hold(lock_);
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is FreeType's missing glyph, reported as -1 like an unmapped embedded code.
    return index == 0 ? -1 : static_cast<int>(index);
  }
  double Advance(int glyph) override {
    const Loaded* g = Load(glyph);
    return g ? g->advance : 0;
  }
  double Kerning(char32_t left, char32_t right) override {
    if (!FT_HAS_KERNING(face_)) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    FT_Vector k{};
    // Unscaled kerning is in font units like the other metrics; any FreeType error counts as no
    // kerning.
    if (FT_Get_Kerning(face_, FT_Get_Char_Index(face_, left), FT_Get_Char_Index(face_, right),
                       FT_KERNING_UNSCALED, &k) != 0)
      return 0;
    return static_cast<double>(k.x);
  }
  const Shape* Outline(int glyph) override {
    const Loaded* g = Load(glyph);
    return g ? &g->shape : nullptr;
  }
  // The cache belongs to the face, which DeviceFonts keeps until exit, so the coverage is kept as
  // long.
  GlyphCache* LastingCache() override { return &coverage_; }

 private:
  struct Loaded {
    Shape shape;
    double advance = 0;
  };

  // Each glyph is loaded once under the lock; a failed load is cached too, as an empty shape with
  // advance 0, so it is not retried. The returned pointer stays valid because each Loaded is held
  // by its own unique_ptr, even when the map rehashes.
  const Loaded* Load(int glyph) {
    if (glyph < 0 || glyph >= face_->num_glyphs) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    auto found = glyphs_.find(glyph);
    if (found != glyphs_.end()) return found->second.get();
    auto loaded = std::make_unique<Loaded>();
    if (FT_Load_Glyph(face_, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      loaded->advance = static_cast<double>(face_->glyph->advance.x);
      OutlineBuilder builder;
      // Every subpath fills with style 1, the single style pushed next, and overlapping contours
      // are filled by the non-zero rule.
      builder.shape.nonZero = true;
      builder.shape.fills.push_back(FillStyle{});  // the text colour
      const FT_Outline_Funcs funcs{&OutlineBuilder::MoveTo, &OutlineBuilder::LineTo, &OutlineBuilder::ConicTo,
                                   &OutlineBuilder::CubicTo, 0, 0};
      // Glyphs in any format other than an outline keep their advance but get an empty shape.
      if (face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &builder);
      loaded->shape = std::move(builder.shape);
    }
    return (glyphs_[glyph] = std::move(loaded)).get();
  }

  FT_Face face_;
  std::mutex& lock_;
  std::unordered_map<int, std::unique_ptr<Loaded>> glyphs_;
  GlyphCache coverage_;
};

enum class Family { Sans, Serif, Mono };

// Device font names to the family drawn in their place.
Family FamilyOf(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
  // Order matters: monospace names are caught before "sans", and "sans" before "serif", so
  // "sans-serif" is Sans; a name matching nothing is Sans too.
  if (has("_typewriter") || has("mono") || has("courier") || has("console") || has("typewriter")) return Family::Mono;
  if (has("sans")) return Family::Sans;
  if (has("_serif") || has("serif") || has("times") || has("georgia") || has("garamond") || has("roman"))
    return Family::Serif;
  return Family::Sans;
}

// A style's place among a family's four files: regular, bold, italic, bold italic.
size_t StyleIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

// The files, by family and style.
const char* FontFile(Family family, bool bold, bool italic) {
  static const char* const kFiles[3][4] = {
      {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
      {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
      {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"},
  };
  return kFiles[static_cast<int>(family)][StyleIndex(bold, italic)];
}

std::string FontPath(Family family, bool bold, bool italic) {
  // The directory is resolved once per process; later changes to the environment are not seen.
  static const std::string directory = FontDirectory();
  return (std::filesystem::path(directory) / FontFile(family, bold, italic)).string();
}

// The loaded device faces; FreeType calls on them are serialised by one lock.
class DeviceFonts {
 public:
  static DeviceFonts& Get() {
    static DeviceFonts fonts;
    return fonts;
  }

  // Opened on first use; null when its file cannot be read.
  GlyphFace* Face(Family family, bool bold, bool italic) {
    // Families run in rows of four styles: Serif bold italic is 1 × 4 + 3 = 7.
    const size_t index = static_cast<size_t>(family) * 4 + StyleIndex(bold, italic);
    std::lock_guard<std::mutex> hold(lock_);
    // tried_ keeps a file that fails to open from being tried again; its face stays null.
    if (!tried_[index]) {
      tried_[index] = true;
      FT_Face ft = nullptr;
      // Every face shares glyphLock_, apart from lock_, which guards only opening faces.
      if (library_ && FT_New_Face(library_, FontPath(family, bold, italic).c_str(), 0, &ft) == 0)
        faces_[index] = std::make_unique<DeviceFontFace>(ft, glyphLock_);
    }
    return faces_[index].get();
  }

 private:
  static constexpr size_t kFaces = 3 * 4;  // families by styles

  DeviceFonts() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~DeviceFonts() {
    // Faces go before the library, so none outlives it; the library's teardown also frees the
    // FreeType faces they held.
    for (auto& face : faces_) face.reset();
    if (library_) FT_Done_FreeType(library_);  // with every face it opened
  }

  FT_Library library_ = nullptr;
  std::mutex lock_, glyphLock_;
  std::array<std::unique_ptr<DeviceFontFace>, kFaces> faces_;
  std::array<bool, kFaces> tried_{};
};

}  // namespace

std::unique_ptr<GlyphFace> MakeEmbeddedFace(const Font& font) { return std::make_unique<EmbeddedFace>(font); }

GlyphFace* DeviceFace(std::string_view name, bool bold, bool italic) {
  return DeviceFonts::Get().Face(FamilyOf(name), bold, italic);
}

std::string DeviceFontFile(std::string_view name, bool bold, bool italic) {
  return FontPath(FamilyOf(name), bold, italic);
}

std::string FontDirectory() {
  // A non-empty environment setting wins; otherwise a "fonts" directory is looked for beside the
  // program and up to three parents above, stopping at the root, and the last resort is "fonts",
  // relative to the working directory.
  if (const char* set = std::getenv("REELKEEP_FONTS"); set && *set) return set;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path dir = fs::path(ProgramPath()).parent_path();
  for (int up = 0; up < 4 && !dir.empty(); ++up) {
    if (fs::is_directory(dir / "fonts", error)) return (dir / "fonts").string();
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return "fonts";
}

}  // namespace swf
