// A SWF movie decoded for drawing: the dictionary of characters (shapes,
// morph shapes, bitmaps, fonts, static texts, sprites, buttons) and the
// timelines of display-list operations, frame by frame.
//
// Coordinates stay in twips (20 to the pixel) as stored; matrices keep the
// stored fixed-point values as doubles. Scripts are kept as views of their
// action bytes, where they run: frames, placed clips' events, buttons.
// Tags this reader does not use (sounds) are passed over; a damaged tag
// is dropped and the tags after it are still read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "swf/geometry.h"
#include "swf/swfParser.h"

namespace swf {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// c' = c * mult / 256 + add, per channel, alpha included.
struct ColorTransform {
  double mult[4] = {256, 256, 256, 256};
  double add[4] = {0, 0, 0, 0};

  ColorTransform Then(const ColorTransform& outer) const;
  Rgba Apply(Rgba c) const;
  bool IsIdentity() const;
};

struct GradientStop {
  uint8_t ratio = 0;
  Rgba colour;
};

struct Gradient {
  uint8_t spread = 0;         // 0 pad, 1 reflect, 2 repeat
  uint8_t interpolation = 0;  // 0 sRGB, 1 linear RGB
  double focal = 0;           // -1..1, focal radial gradients only
  std::vector<GradientStop> stops;
};

enum class FillKind : uint8_t { Solid, Linear, Radial, Focal, Bitmap };

struct FillStyle {
  FillKind kind = FillKind::Solid;
  Rgba colour;
  Matrix matrix;  // gradient square or bitmap pixels into shape twips
  Gradient gradient;
  uint16_t bitmapId = 0;
  bool repeat = true;
  bool smooth = true;
};

struct LineStyle {
  uint16_t width = 20;  // twips
  Cap startCap = Cap::Round, endCap = Cap::Round;
  Join join = Join::Round;
  double miterLimit = 3;
  bool noHScale = false, noVScale = false;
  bool hasFill = false;
  FillStyle fill;  // the colour as a solid fill when !hasFill
};

struct Edge {
  int32_t x0, y0, cx, cy, x1, y1;
  bool curve;
};

// A run of edges drawn with the same styles; indices are 1-based into the
// shape's style lists, 0 for none.
struct SubPath {
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  uint32_t layer = 0;  // new style arrays start a new layer above the last
  std::vector<Edge> edges;
};

struct Shape {
  SwfRect bounds;
  bool nonZero = false;  // fill winding rule: non-zero instead of even-odd
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::vector<SubPath> paths;
  size_t edgeCount = 0;
};

struct MorphShape {
  Shape start, end;  // the same edges at ratio 0 and 65535
};

struct BitmapData {
  std::string_view jpeg;     // JPEG stream (tables joined in), or empty
  std::string_view alpha;    // zlib alpha plane for JPEG 3/4
  std::string_view lossless; // zlib data for lossless bitmaps
  uint8_t format = 0;        // lossless: 3 colour-mapped, 4 15-bit, 5 24/32-bit
  uint16_t width = 0, height = 0;
  uint16_t tableSize = 0;
  bool withAlpha = false;    // lossless 2
  std::string joined;        // JPEG data with JPEGTables put in front
};

struct Glyph {
  Shape shape;
  double advance = 0;
};

struct KerningPair {
  uint16_t left = 0, right = 0;  // character codes
  int16_t adjustment = 0;        // glyph units
};

struct Font {
  std::vector<Shape> glyphs;
  double emScale = 1.0 / 1024;  // glyph units per em: 1024, or 20480 for DefineFont3
  std::string name;
  bool bold = false, italic = false;
  std::vector<uint16_t> codes;  // the character each glyph draws (DefineFont2/3)
  // The layout tables, in glyph units; without them text is laid out from
  // the glyphs' own extents.
  bool hasLayout = false;
  double ascent = 0, descent = 0, leading = 0;
  std::vector<int16_t> advances;
  std::vector<KerningPair> kerning;  // sorted by left, then right
};

struct TextGlyph {
  uint16_t fontId = 0;
  uint32_t glyph = 0;
  Rgba colour;
  double x = 0, y = 0, height = 0;  // twips
};

struct Text {
  Matrix matrix;
  std::vector<TextGlyph> glyphs;
};

// A DefineEditText definition as stored; swf/editText.h lays it out.
struct EditTextBox {
  SwfRect bounds;
  bool wordWrap = false, multiline = false, password = false, readOnly = false;
  bool selectable = true, autoSize = false, border = false, html = false, useOutlines = false;
  bool wasStatic = false;
  bool hasFont = false;
  uint16_t fontId = 0;
  std::string fontClass;    // a font named by its class, instead of an id
  uint16_t height = 240;    // twips
  bool hasColour = false;
  Rgba colour;
  uint16_t maxLength = 0;   // 0: no limit
  bool hasLayout = false;
  uint8_t align = 0;        // 0 left, 1 right, 2 centre, 3 justify
  uint16_t leftMargin = 0, rightMargin = 0;  // twips
  int16_t indent = 0, leading = 0;           // twips
  std::string variable;
  std::string text;         // the initial text, HTML when `html`
};

// As numbered in PlaceObject3; 0 and 1 are both normal.
enum class BlendMode : uint8_t {
  Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase,
  Overlay, HardLight
};

// As numbered in the filter lists of PlaceObject3 and buttons.
enum class FilterKind : uint8_t {
  DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColourMatrix, GradientBevel
};

struct Filter {
  FilterKind kind = FilterKind::DropShadow;
  Rgba colour;     // shadow, glow; a bevel's shadow; convolution: outside the picture
  Rgba highlight;  // bevel
  std::vector<GradientStop> gradient;  // gradient glow and bevel
  double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
  bool inner = false, knockout = false, hideObject = false, onTop = false;
  int passes = 1;
  float matrix[20] = {};  // colour matrix
  // Convolution: a kernel of columns x rows, summed, divided and biased.
  int columns = 0, rows = 0;
  std::vector<float> kernel;
  float divisor = 1, bias = 0;
  bool clamp = true, preserveAlpha = false;
};

// The events of clip actions and clip handlers, as PlaceObject numbers them.
enum ClipEvent : uint32_t {
  kEventLoad = 1u << 0, kEventEnterFrame = 1u << 1, kEventUnload = 1u << 2, kEventMouseMove = 1u << 3,
  kEventMouseDown = 1u << 4, kEventMouseUp = 1u << 5, kEventKeyDown = 1u << 6, kEventKeyUp = 1u << 7,
  kEventData = 1u << 8, kEventInitialize = 1u << 9, kEventPress = 1u << 10, kEventRelease = 1u << 11,
  kEventReleaseOutside = 1u << 12, kEventRollOver = 1u << 13, kEventRollOut = 1u << 14,
  kEventDragOver = 1u << 15, kEventDragOut = 1u << 16, kEventKeyPress = 1u << 17, kEventConstruct = 1u << 18,
};

// An onClipEvent block of a placed clip; `key` for keyPress only.
struct ClipAction {
  uint32_t events = 0;
  uint8_t key = 0;
  std::string_view code;
};

struct PlaceOp {
  uint16_t depth = 0;
  bool move = false;
  bool hasCharacter = false, hasMatrix = false, hasColor = false, hasRatio = false, hasClip = false;
  bool hasBlend = false, hasFilters = false, hasVisible = false, hasCache = false, hasBackground = false;
  bool hasName = false;
  std::string name;
  std::vector<ClipAction> clipActions;
  uint16_t characterId = 0;
  Matrix matrix;
  ColorTransform color;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  BlendMode blend = BlendMode::Normal;
  bool visible = true;
  bool cacheAsBitmap = false;
  Rgba background;  // an opaque background under the object, when it has one
  std::vector<Filter> filters;
};

struct FrameOp {
  bool remove = false;  // else place
  PlaceOp place;        // for a removal only `depth` counts
};

// DoInitAction: runs once, for the sprite `spriteId`, the first time the
// frame holding it is reached.
struct InitAction {
  uint16_t spriteId = 0;
  std::string_view code;
};

// The scripts of one frame, in file order.
struct FrameScripts {
  std::vector<InitAction> init;
  std::vector<std::string_view> actions;  // DoAction
};

struct FrameLabel {
  std::string name;
  int frame = 0;  // 0-based
};

struct Timeline {
  std::vector<std::vector<FrameOp>> frames;  // operations before each ShowFrame
  std::vector<FrameScripts> scripts;         // as many as frames
  std::vector<FrameLabel> labels;
  // The frame a label names (case-insensitive, as Flash Player finds it), or -1.
  int FindLabel(std::string_view name) const;
};

// The states a button record shows in.
enum ButtonState : uint8_t { kButtonUp = 1, kButtonOver = 2, kButtonDown = 4, kButtonHit = 8 };

// The transitions a button action answers (the condition bits).
enum ButtonCondition : uint16_t {
  kCondRollOver = 1u << 0, kCondRollOut = 1u << 1, kCondPress = 1u << 2, kCondRelease = 1u << 3,
  kCondDragOut = 1u << 4, kCondDragOver = 1u << 5, kCondReleaseOutside = 1u << 6,
  kCondMenuDragOver = 1u << 7, kCondMenuDragOut = 1u << 8,
};

struct ButtonAction {
  uint16_t conditions = 0;
  uint8_t key = 0;  // a key that runs the action (1..6 special keys, else ASCII), 0 for none
  std::string_view code;
};

struct ButtonRecord {
  uint8_t states = 0;
  uint16_t characterId = 0, depth = 0;
  Matrix matrix;
  ColorTransform color;
  BlendMode blend = BlendMode::Normal;
  std::vector<Filter> filters;
};

struct Button {
  std::vector<ButtonRecord> records;  // in depth order
  std::vector<ButtonAction> actions;
  bool trackAsMenu = false;
};

// As numbered in DefineVideoStream.
enum class VideoCodec : uint8_t { H263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6 };

struct VideoStream {
  uint16_t width = 0, height = 0;  // the size the stream is shown at, in pixels
  uint8_t deblocking = 0;          // 0 as each frame says, 1 off, 2 and up on
  bool smoothing = false;
  VideoCodec codec = VideoCodec::H263;
  std::vector<std::string_view> frames;  // by frame number; empty where none came
};

enum class CharacterKind : uint8_t { Shape, Morph, Bitmap, Font, Text, Sprite, Button, EditText, Video };

struct Character {
  CharacterKind kind = CharacterKind::Shape;
  std::unique_ptr<Shape> shape;
  std::unique_ptr<MorphShape> morph;
  std::unique_ptr<BitmapData> bitmap;
  std::unique_ptr<Font> font;
  std::unique_ptr<Text> text;
  std::unique_ptr<Timeline> sprite;
  std::unique_ptr<Button> button;
  std::unique_ptr<EditTextBox> editText;
  std::unique_ptr<VideoStream> video;
};

// Limits that keep a hostile movie's decode in bounds.
inline constexpr size_t kMaxEdgesPerShape = 1u << 20;
inline constexpr size_t kMaxStylesPerShape = 1u << 16;
// What the decoded characters may cost together, in edges (a style counts as
// eight, a glyph as sixteen): about 200 MB at most.
inline constexpr size_t kMaxEdgesPerMovie = 6u << 20;
inline constexpr size_t kMaxOpsPerMovie = 1u << 18;

struct Document {
  SwfMovie header;
  SwfBody body;  // the decoded characters view into this
  std::string source;
  std::unordered_map<uint16_t, Character> dictionary;
  Timeline root;
  // ExportAssets: the characters scripts attach by library name.
  std::unordered_map<std::string, uint16_t> exports;
  size_t ops = 0;
  size_t edges = 0;

  const Character* Find(uint16_t id) const {
    auto it = dictionary.find(id);
    return it == dictionary.end() ? nullptr : &it->second;
  }
  // The character exported under `name` (case-insensitive), or 0.
  uint16_t Exported(std::string_view name) const;
};

// Decodes a whole movie. The result's header says whether it is a movie at
// all (`header.ok()`); what could be decoded is there even when tags were damaged.
std::unique_ptr<Document> LoadDocument(std::string bytes);

// A morph shape's styles and edges at `ratio` (0 start, 65535 end).
Shape MorphAt(const MorphShape& morph, uint16_t ratio);

// Shape records (the part after the style arrays); for glyphs and morph end edges.
bool ReadShapeRecords(std::string_view data, int version, Shape& shape, bool withStyles);

}  // namespace swf
