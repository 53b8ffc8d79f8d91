/*
 * Lays out and paints an editable text field. The constructor reads the field's definition and its
 * first text; setters change the styled text or the box and mark the layout dirty, and every query
 * that needs positions calls Layout, which redoes glyph lookup, line breaking and placement only
 * when dirty. Layout fills placed_ with one entry a character, BreakLines cuts them into lines_,
 * and PlaceLines measures heights, applies autoSize to bounds_ and aligns each line. Paint
 * rebuilds its list of background, bullets, glyphs, underlines and border on every call, pointing
 * into boxes_ and the faces' outlines; the next Paint clears boxes_.
 */
#include "swf/editText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

namespace swf {

namespace {

// Text keeps this far from the box's edges, in pixels.
constexpr double kGutter = 2;
// A bulleted paragraph's text starts this far in, the bullet halfway there.
constexpr double kBulletIndent = 15;
// Where a face gives no metrics (no face at all), the line takes these shares of the size.
constexpr double kAscentShare = 0.9, kDescentShare = 0.22;
// Every size that enters a glyph scale or line measure is clamped to 0..2048 pixels.
constexpr double kMaxSize = 2048;
// Twips in a pixel.
constexpr double kTwips = 20;

// Font names match regardless of ASCII case; tolower gets unsigned char values because a negative
// char is out of its range.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The characters a wrapped line may break after and that justification widens: space, tab,
// no-break space and ideographic space.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0xa0 || c == 0x3000; }

// A closed rectangle in whole twips, top, right, bottom then left, filled with fill style 1, the
// single default fill.
Shape Rectangle(double x0, double y0, double x1, double y1) {
  Shape box;
  box.fills.push_back(FillStyle{});
  SubPath p;
  p.fill1 = 1;
  const auto t = [](double v) { return static_cast<int32_t>(std::lround(v)); };
  const int32_t l = t(x0), r = t(x1), top = t(y0), bottom = t(y1);
  const auto edge = [](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return Edge{ax, ay, (ax + bx) / 2, (ay + by) / 2, bx, by, false};
  };
  p.edges = {edge(l, top, r, top), edge(r, top, r, bottom), edge(r, bottom, l, bottom), edge(l, bottom, l, top)};
  box.edgeCount = 4;
  box.paths.push_back(std::move(p));
  return box;
}

}  // namespace

// One shown character: its glyph and where it sits on its line (before the
// line's alignment moves it).
struct TextField::Placed {
  GlyphFace* face = nullptr;
  int glyph = -1;
  double x = 0, advance = 0, size = 0;
  const TextFormat* format = nullptr;
};

TextField::TextField(const EditTextBox& d, const Document& document) : document_(document) {
  // defined_ keeps the box as given; bounds_ starts equal and PlaceLines recomputes it from
  // defined_ under autoSize.
  defined_ = bounds_ = d.bounds;
  wordWrap_ = d.wordWrap;
  multiline_ = d.multiline;
  password_ = d.password;
  embedFonts_ = d.useOutlines;
  autoSize_ = d.autoSize ? AutoSize::Left : AutoSize::None;
  border_ = background_ = d.border;
  selectable_ = d.selectable;
  readOnly_ = d.readOnly;
  html_ = d.html;
  maxChars_ = d.maxLength;
  variable_ = d.variable;

  TextFormat& f = defaultFormat_;
  // The kind check covers an id that names some other character; a font class name is the fallback
  // when there is no font character.
  const Character* font = d.hasFont ? document.Find(d.fontId) : nullptr;
  if (font && font->kind == CharacterKind::Font) {
    f.font = font->font->name;
    f.bold = font->font->bold;
    f.italic = font->font->italic;
  } else if (!d.fontClass.empty()) {
    f.font = d.fontClass;
  }
  // Height is in twips: 240 gives a 12-pixel size.
  if (d.hasFont || !d.fontClass.empty()) f.size = d.height / kTwips;
  if (d.hasColour) f.colour = d.colour;
  if (d.hasLayout) {
    // Alignment values above 3 become 3.
    f.align = static_cast<TextAlign>(std::min<uint8_t>(d.align, 3));
    f.leftMargin = d.leftMargin / kTwips;
    f.rightMargin = d.rightMargin / kTwips;
    f.indent = d.indent / kTwips;
    f.leading = d.leading / kTwips;
  }
  if (html_) {
    SetHtmlText(d.text);
  } else {
    SetText(d.text);
  }
}

TextField::~TextField() = default;

std::string TextField::Text() const { return EncodeUtf8(text_.text); }

void TextField::SetText(std::string_view utf8) {
  // New text takes the format at position 0, so replacing the text keeps the field's current
  // style.
  const TextFormat format = text_.FormatAt(0, defaultFormat_);
  // At most four UTF-8 bytes make a character, so 4 * kMaxFieldChars bytes hold enough for
  // kMaxFieldChars characters; the character count is then cut and the last span's end moved with
  // it.
  text_ = PlainText(utf8.substr(0, std::min(utf8.size(), 4 * kMaxFieldChars)), format);
  if (text_.text.size() > kMaxFieldChars) {
    text_.text.resize(kMaxFieldChars);
    text_.spans.back().end = kMaxFieldChars;
  }
  // Any change of text scrolls back to the first line.
  scroll_ = 1;
  dirty_ = true;
}

std::string TextField::HtmlText() const { return ToHtml(text_); }

void TextField::SetHtmlText(std::string_view html) {
  // HTML gives the style by its tags, whatever the field's own font is.
  TextFormat base = defaultFormat_;
  base.bold = base.italic = base.underline = false;
  text_ = ParseHtml(html, base, document_.header.version >= 6, kMaxFieldChars);
  scroll_ = 1;
  dirty_ = true;
}

void TextField::SetDefaultFormat(const TextFormat& format) { defaultFormat_ = format; }

void TextField::SetFormat(size_t start, size_t end, const TextFormat& format) {
  // An empty or inverted range after clamping changes nothing.
  end = std::min(end, text_.text.size());
  if (start >= end) return;
  StyledText out;
  out.text.reserve(text_.text.size());
  const std::u32string_view all = text_.text;
  // Each old span splits into up to three pieces, before, inside and after [start, end): one span
  // 0..10 with SetFormat(3, 6) gives 0..3 old, 3..6 new, 6..10 old.
  for (const TextSpan& span : text_.spans) {
    const size_t a = span.start, b = span.end;
    if (a < start) out.Append(all.substr(a, std::min(b, start) - a), span.format);
    if (b > start && a < end) out.Append(all.substr(std::max(a, start), std::min(b, end) - std::max(a, start)), format);
    if (b > end) out.Append(all.substr(std::max(a, end), b - std::max(a, end)), span.format);
  }
  text_ = std::move(out);
  dirty_ = true;
}

// No dirty mark: colour does not move any glyph, and Paint rebuilds on every call.
void TextField::SetTextColour(Rgba c) {
  defaultFormat_.colour = c;
  for (TextSpan& span : text_.spans) span.format.colour = c;
}

SwfRect TextField::Bounds() {
  Layout();
  return bounds_;
}

void TextField::SetSize(int32_t width, int32_t height) {
  // Negative sizes become 0; only defined_ changes here, and bounds_ follows at the next layout.
  defined_.xMax = defined_.xMin + std::max(0, width);
  defined_.yMax = defined_.yMin + std::max(0, height);
  dirty_ = true;
}

double TextField::TextWidth() {
  Layout();
  return textWidth_;
}

double TextField::TextHeight() {
  Layout();
  return textHeight_;
}

size_t TextField::LineCount() {
  Layout();
  return lines_.size();
}

const LineMetrics& TextField::Line(size_t index) {
  Layout();
  return lines_.at(index);
}

int TextField::Scroll() {
  Layout();
  return std::clamp(scroll_, 1, MaxScroll());
}

void TextField::SetScroll(int line) {
  // Stores the request, then clamps it through Scroll, which also lays out.
  scroll_ = line;
  scroll_ = Scroll();
}

int TextField::MaxScroll() {
  Layout();
  // The first line that shows the last one at the bottom of the box.
  const double room = bounds_.Height() / kTwips - 2 * kGutter;
  // Walks the first line back while everything from it to the last line's bottom fits: room 50 px
  // and three 20 px lines at tops 2, 22, 42 end at 62; 62 - 22 = 40 fits, giving 2; 62 - 2 = 60
  // does not, so 2 is returned. With no lines the result is 1.
  int first = static_cast<int>(lines_.size());
  while (first > 1 && lines_.back().top + lines_.back().Height() - lines_[first - 2].top <= room) --first;
  return std::max(first, 1);
}

int TextField::BottomScroll() {
  Layout();
  const int first = Scroll();
  const double room = bounds_.Height() / kTwips - 2 * kGutter;
  // last is both the count shown so far and the 0-based index of the next line; the line at Scroll
  // is always counted, even when taller than the box.
  int last = first;
  while (last < static_cast<int>(lines_.size()) &&
         lines_[last].top + lines_[last].Height() - lines_[first - 1].top <= room)
    ++last;
  return last;
}

GlyphFace* TextField::Face(const TextFormat& format) {
  // Without embedded fonts the style goes to a device face by name, bold and italic.
  if (!embedFonts_) return DeviceFace(format.font, format.bold, format.italic);
  // The embedded font of that name in that style, else in any style; the
  // lowest id where several match.
  const Font* best = nullptr;
  int bestScore = -1;
  uint16_t bestId = 0;
  for (const auto& [id, ch] : document_.dictionary) {
    if (ch.kind != CharacterKind::Font || ch.font->glyphs.empty() || !SameName(ch.font->name, format.font)) continue;
    const int score = (ch.font->bold == format.bold) + (ch.font->italic == format.italic);
    if (score > bestScore || (score == bestScore && id < bestId)) {
      best = ch.font.get();
      bestScore = score;
      bestId = id;
    }
  }
  if (!best) return nullptr;
  // Faces are built once per font and kept in embedded_ for the field's life.
  std::unique_ptr<GlyphFace>& face = embedded_[best];
  if (!face) face = MakeEmbeddedFace(*best);
  return face.get();
}

void TextField::Layout() {
  if (!dirty_) return;
  dirty_ = false;
  std::u32string shown = text_.text;
  // Every character except '\r' shows as '*', so paragraphs still break where the real text does.
  if (password_)
    for (char32_t& c : shown)
      if (c != U'\r') c = U'*';

  // Glyphs and advances, kerning folded into the advance before the pair's second.
  placed_.assign(shown.size(), Placed{});
  // Faces by name and style for this layout only, so the dictionary scan in Face runs once per
  // style rather than once per character.
  std::map<std::tuple<std::string, bool, bool>, GlyphFace*> faces;
  size_t span = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    while (span + 1 < text_.spans.size() && text_.spans[span].end <= i) ++span;
    const TextFormat& f = text_.spans.empty() ? defaultFormat_ : text_.spans[span].format;
    Placed& p = placed_[i];
    p.format = &f;
    p.size = std::clamp(f.size, 0.0, kMaxSize);
    auto [it, fresh] = faces.try_emplace(std::make_tuple(f.font, f.bold, f.italic), nullptr);
    if (fresh) it->second = Face(f);
    p.face = it->second;
    // A '\r' or a character without a face keeps glyph -1 and advance 0.
    if (shown[i] == U'\r' || !p.face) continue;
    p.glyph = p.face->Glyph(shown[i]);
    const double scale = p.size / p.face->UnitsPerEm();
    // Font units to pixels: advance 512 in a 1024-unit em at size 12 is 6 px, plus letterSpacing;
    // a missing glyph gets no spacing either.
    if (p.glyph >= 0) p.advance = p.face->Advance(p.glyph) * scale + f.letterSpacing;
    // Kerning goes into the first character's advance, only between two glyphs of the same face.
    if (i > 0 && f.kerning && placed_[i - 1].face == p.face && placed_[i - 1].glyph >= 0 && p.glyph >= 0)
      placed_[i - 1].advance += p.face->Kerning(shown[i - 1], shown[i]) * scale;
  }
  BreakLines(shown);
  PlaceLines(shown);
}

// Lines: a paragraph ends at '\r'; with word wrap a line ends before the
// word that would cross the right margin (inside a word longer than the line).
void TextField::BreakLines(const std::u32string& shown) {
  lines_.clear();
  const double boxWidth = defined_.Width() / kTwips - 2 * kGutter;
  size_t start = 0;
  // <= so that text ending in '\r', or empty text, still gets a last empty line.
  while (start <= shown.size()) {
    size_t end = shown.find(U'\r', start);
    if (end == std::u32string::npos) end = shown.size();
    const TextFormat& para = text_.FormatAt(start, defaultFormat_);
    bool first = true;
    size_t from = start;
    // Each paragraph yields at least one line; the line count is capped at kMaxFieldChars.
    do {
      LineMetrics line;
      line.x = kGutter + para.leftMargin + para.blockIndent + (first ? para.indent : 0) +
               (para.bullet ? kBulletIndent : 0);
      const double room = boxWidth - (line.x - kGutter) - para.rightMargin;
      double x = 0;
      size_t to = from, lastBreak = from;
      for (; to < end; ++to) {
        // Never breaks before a line's first character, so every line takes at least one and the
        // loop ends, nor before a space, so spaces hang past the margin.
        if (wordWrap_ && to > from && !IsSpace(shown[to]) && x + placed_[to].advance > room) break;
        placed_[to].x = x;
        x += placed_[to].advance;
        if (IsSpace(shown[to])) lastBreak = to + 1;
      }
      // The next line restarts x at 0 from lastBreak, so the positions just written after it are
      // redone there; with no space on the line it breaks inside the word.
      if (to < end && lastBreak > from) to = lastBreak;  // break at the last space
      line.firstChar = from;
      line.endChar = to;
      lines_.push_back(line);
      first = false;
      from = to;
    } while (from < end && lines_.size() < kMaxFieldChars);
    // Steps over the '\r' that ended the paragraph.
    start = end + 1;
  }
}

// Heights, alignment and the box autoSize gives.
void TextField::PlaceLines(const std::u32string& shown) {
  textWidth_ = textHeight_ = 0;
  double top = kGutter;
  for (LineMetrics& line : lines_) {
    const TextFormat& para = text_.FormatAt(line.firstChar, defaultFormat_);
    const auto measure = [&](const Placed& p) {
      // Only the stand-alone Placed built below has no format; it measures with the paragraph's
      // size.
      const double size = std::clamp(p.format ? p.size : para.size, 0.0, kMaxSize);
      const double ascent = p.face ? p.face->Ascent() / p.face->UnitsPerEm() : kAscentShare;
      const double descent = p.face ? p.face->Descent() / p.face->UnitsPerEm() : kDescentShare;
      line.ascent = std::max(line.ascent, ascent * size);
      line.descent = std::max(line.descent, descent * size);
    };
    // An empty line is as high as the character that ends it.
    if (line.firstChar == line.endChar) {
      // An empty line at the very end has no character, so it is measured with the paragraph
      // format's face.
      if (line.firstChar < placed_.size()) {
        measure(placed_[line.firstChar]);
      } else {
        Placed p;
        p.size = para.size;
        p.face = Face(para);
        measure(p);
      }
    }
    double width = 0;
    for (size_t i = line.firstChar; i < line.endChar; ++i) {
      measure(placed_[i]);
      // Width ends at the last non-space character, so trailing spaces never count towards
      // alignment.
      if (!IsSpace(shown[i])) width = placed_[i].x + placed_[i].advance;
    }
    line.width = width;
    line.leading = para.leading;
    line.top = top;
    top += line.Height() + line.leading;
    textWidth_ = std::max(textWidth_, line.x - kGutter + width);
  }
  // Text height leaves out the top gutter and the last line's leading.
  if (!lines_.empty()) textHeight_ = top - kGutter - lines_.back().leading;
  if (text_.text.empty()) textWidth_ = textHeight_ = 0;

  bounds_ = defined_;
  if (autoSize_ != AutoSize::None) {
    const auto twips = [](double px) { return static_cast<int32_t>(std::lround(px * kTwips)); };
    const int32_t height = twips(textHeight_ + 2 * kGutter);
    bounds_.yMax = bounds_.yMin + height;
    // With word wrap only the height follows the text; Right keeps xMax, Center centres on the
    // defined box, Left keeps xMin.
    if (!wordWrap_) {
      const int32_t width = twips(textWidth_ + 2 * kGutter);
      if (autoSize_ == AutoSize::Right) bounds_.xMin = bounds_.xMax - width;
      else if (autoSize_ == AutoSize::Center) bounds_.xMin = (defined_.xMin + defined_.xMax - width) / 2;
      bounds_.xMax = bounds_.xMin + width;
    }
  }

  const double boxWidth = bounds_.Width() / kTwips - 2 * kGutter;
  for (size_t n = 0; n < lines_.size(); ++n) {
    LineMetrics& line = lines_[n];
    const TextFormat& para = text_.FormatAt(line.firstChar, defaultFormat_);
    const double free = boxWidth - (line.x - kGutter) - para.rightMargin - line.width;
    const bool lastOfParagraph = line.endChar >= shown.size() || shown[line.endChar] == U'\r';
    switch (para.align) {
      case TextAlign::Right: line.x += free; break;
      case TextAlign::Center: line.x += free / 2; break;
      case TextAlign::Justify: {
        // Justify skips a paragraph's last line and overfull lines; trailing spaces take no share,
        // and 40 px over four spaces moves each later character 10 px more.
        if (lastOfParagraph || free <= 0) break;
        size_t last = line.endChar;
        while (last > line.firstChar && IsSpace(shown[last - 1])) --last;
        size_t spaces = 0;
        for (size_t i = line.firstChar; i < last; ++i) spaces += IsSpace(shown[i]);
        if (spaces == 0) break;
        double shift = 0;
        for (size_t i = line.firstChar; i < last; ++i) {
          placed_[i].x += shift;
          if (IsSpace(shown[i])) shift += free / spaces;
        }
        line.width += free;
        break;
      }
      default: break;
    }
  }
}

const std::vector<TextPaint>& TextField::Paint() {
  Layout();
  BuildPaint();
  return paint_;
}

void TextField::BuildPaint() {
  paint_.clear();
  boxes_.clear();
  const SwfRect& b = bounds_;
  if (background_) {
    boxes_.push_back(Rectangle(b.xMin, b.yMin, b.xMax, b.yMax));
    paint_.push_back(TextPaint{&boxes_.back(), Matrix{}, backgroundColour_});
  }
  const int first = Scroll(), last = BottomScroll();
  // The first shown line's top is moved up to the top gutter; lines above it go off the top of the
  // box.
  const double originX = b.xMin, originY = b.yMin - (lines_.empty() ? 0 : (lines_[first - 1].top - kGutter) * kTwips);
  // Glyphs starting past the box's right edge, less the gutter, end the line's drawing.
  const double right = b.xMax - kGutter * kTwips;
  size_t drawn = 0;
  for (int n = first - 1; n < last && n < static_cast<int>(lines_.size()); ++n) {
    const LineMetrics& line = lines_[n];
    const double baseline = originY + (line.top + line.ascent) * kTwips;
    const TextFormat& para = text_.FormatAt(line.firstChar, defaultFormat_);
    // A bullet only on a paragraph's first line, drawn from the first character's face and centred
    // halfway into the bullet indent.
    if (para.bullet && line.firstChar < placed_.size() &&
        (line.firstChar == 0 || text_.text[line.firstChar - 1] == U'\r')) {
      const Placed& p = placed_[line.firstChar];
      const int bullet = p.face ? p.face->Glyph(0x2022) : -1;
      if (bullet >= 0 && p.face->Outline(bullet)) {
        const double s = p.size * kTwips / p.face->UnitsPerEm();
        const double x = originX + (line.x - kBulletIndent / 2 - p.face->Advance(bullet) * p.size / p.face->UnitsPerEm() / 2) * kTwips;
        paint_.push_back(TextPaint{p.face->Outline(bullet), Matrix{s, 0, 0, s, x, baseline}, p.format->colour, true,
                                   p.face->LastingCache()});
      }
    }
    // kMaxDrawnGlyphs caps the glyphs across all the lines shown, not each line.
    for (size_t i = line.firstChar; i < line.endChar && drawn < kMaxDrawnGlyphs; ++i) {
      const Placed& p = placed_[i];
      if (!p.face || p.glyph < 0) continue;
      const double x = originX + (line.x + p.x) * kTwips;
      if (x > right) break;  // past the box's right edge
      const Shape* outline = p.face->Outline(p.glyph);
      if (!outline || outline->paths.empty()) continue;
      // Font units to twips: size 12 in a 1024-unit em gives 12 * 20 / 1024, about 0.234.
      const double s = p.size * kTwips / p.face->UnitsPerEm();
      paint_.push_back(TextPaint{outline, Matrix{s, 0, 0, s, x, baseline}, p.format->colour, true, p.face->LastingCache()});
      ++drawn;
    }
    // Underlines, one per run of underlined characters.
    for (size_t i = line.firstChar; i < line.endChar;) {
      if (!placed_[i].format->underline) {
        ++i;
        continue;
      }
      const size_t from = i;
      // A run also ends where the colour changes, so each underline has one colour.
      while (i < line.endChar && placed_[i].format->underline && placed_[i].format->colour == placed_[from].format->colour)
        ++i;
      const Placed& a = placed_[from];
      const Placed& z = placed_[i - 1];
      // Thickness size / 16 px and offset below the baseline size / 12 px, each at least 1 px:
      // size 24 gives 1.5 px thick, 2 px down.
      const double thickness = std::max(1.0, a.size / 16) * kTwips;
      const double y = baseline + std::max(1.0, a.size / 12) * kTwips;
      const double x0 = originX + (line.x + a.x) * kTwips, x1 = originX + (line.x + z.x + z.advance) * kTwips;
      boxes_.push_back(Rectangle(x0, y, x1, y + thickness));
      paint_.push_back(TextPaint{&boxes_.back(), Matrix{}, a.format->colour});
    }
  }
  if (border_) {
    // A hairline through the middle of the pixels just inside the top-left
    // edges and just outside the bottom-right ones, a pixel wide at any scale.
    const double half = kTwips / 2;
    Shape frame = Rectangle(b.xMin + half, b.yMin + half, b.xMax + half, b.yMax + half);
    LineStyle line;
    line.width = static_cast<uint16_t>(kTwips);
    line.join = Join::Miter;
    line.noHScale = line.noVScale = true;
    frame.lines.push_back(line);
    // The frame has no fill and is stroked with line style 1.
    frame.paths.front().fill1 = 0;
    frame.paths.front().line = 1;
    boxes_.push_back(std::move(frame));
    paint_.push_back(TextPaint{&boxes_.back(), Matrix{}, borderColour_});
  }
}

}  // namespace swf
