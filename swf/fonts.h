// Where edit text takes its glyphs from: a movie's embedded fonts
// (DefineFont2/3) and the device fonts the program ships beside itself
// (DejaVu, read through FreeType).
//
// A face hands out glyph outlines as shapes in its own units (y down, as
// SWF shapes are), with advances, kerning and line metrics in the same units;
// UnitsPerEm() turns them into ems.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "swf/glyphCache.h"
#include "swf/swfDocument.h"

namespace swf {

class GlyphFace {
 public:
  virtual ~GlyphFace() = default;

  virtual double UnitsPerEm() const = 0;
  virtual double Ascent() const = 0;
  virtual double Descent() const = 0;
  virtual double Leading() const = 0;
  // The glyph drawing `code`, or -1 when the face has none.
  virtual int Glyph(char32_t code) = 0;
  virtual double Advance(int glyph) = 0;
  virtual double Kerning(char32_t left, char32_t right) = 0;
  // Null for a glyph the face cannot give; valid while the face lives.
  virtual const Shape* Outline(int glyph) = 0;
  // The coverage cache of a face that outlives every movie; null for a
  // movie's own font, whose glyphs the movie's renderer keeps.
  virtual GlyphCache* LastingCache() { return nullptr; }
};

// An embedded font of a movie; it must outlive the face.
std::unique_ptr<GlyphFace> MakeEmbeddedFace(const Font& font);

// The device fonts: `_sans`, `_serif`, `_typewriter`, and any other name
// mapped to the nearest of the three. Null when the font files are missing.
// Faces live as long as the program and may be used from any thread.
GlyphFace* DeviceFace(std::string_view name, bool bold, bool italic);
// The file a device font is drawn from.
std::string DeviceFontFile(std::string_view name, bool bold, bool italic);

// The folder the device font files are read from: the environment variable
// REELKEEP_FONTS when set, else the nearest `fonts` folder at or above the
// program's own folder (beside the installed programs; the build tree's top
// in a build).
std::string FontDirectory();

// The program's own file, from the platform.
std::string ProgramPath();

}  // namespace swf
