// An edit-text field: its text and formats, its settings, and the layout
// both drawing and scripts read (line breaks, alignment, metrics, scrolling).
//
// A field starts from its DefineEditText definition. Lengths and positions
// go in and out in pixels, as scripts see them; the field's box (`Bounds`)
// is in twips, in the coordinates of the object that places the field.
// Glyphs come from the movie's embedded fonts when the field uses them, from
// the shipped device fonts otherwise (swf/fonts.h).
//
// Layout happens when something reads it after a change. Bounds: a field
// holds at most kMaxFieldChars characters, and at most kMaxDrawnGlyphs are
// drawn; sizes and margins are clamped to what a field can show.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/fonts.h"
#include "swf/htmlText.h"
#include "swf/swfDocument.h"

namespace swf {

inline constexpr size_t kMaxFieldChars = 1u << 16;
inline constexpr size_t kMaxDrawnGlyphs = 4096;

enum class AutoSize : uint8_t { None, Left, Center, Right };

// One laid-out line, in pixels from the field's top-left corner.
struct LineMetrics {
  double x = 0, width = 0;                      // where the text starts, and how far it reaches
  double top = 0, ascent = 0, descent = 0, leading = 0;
  double Height() const { return ascent + descent; }
  size_t firstChar = 0, endChar = 0;            // [first, end) in the text
};

// What drawing a field takes: shapes, each through its matrix (into the
// field's twips) filled in its colour, back to front.
struct TextPaint {
  const Shape* shape = nullptr;
  Matrix matrix;
  Rgba colour;
  bool glyph = false;  // a glyph's outline rather than a box
  // Where a device font keeps its glyphs' coverage for every movie; null
  // for the movie's own glyphs and for boxes.
  GlyphCache* lastingCache = nullptr;
};

class TextField {
 public:
  // `document` gives the embedded fonts and must outlive the field.
  TextField(const EditTextBox& definition, const Document& document);
  ~TextField();

  // The text without formatting; line ends read back as '\r'. Setting it
  // keeps the format of the text's start for all of it.
  std::string Text() const;
  void SetText(std::string_view utf8);
  std::string HtmlText() const;
  void SetHtmlText(std::string_view html);
  const StyledText& Styled() const { return text_; }
  // The format new text takes (TextField.setNewTextFormat); starts from the definition.
  const TextFormat& DefaultFormat() const { return defaultFormat_; }
  void SetDefaultFormat(const TextFormat& format);
  // Sets `format` on the characters [start, end).
  void SetFormat(size_t start, size_t end, const TextFormat& format);

  bool Html() const { return html_; }
  void SetHtml(bool on) { html_ = on; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on) { Change(wordWrap_, on); }
  bool Multiline() const { return multiline_; }
  void SetMultiline(bool on) { Change(multiline_, on); }
  bool Password() const { return password_; }
  void SetPassword(bool on) { Change(password_, on); }
  bool EmbedFonts() const { return embedFonts_; }
  void SetEmbedFonts(bool on) { Change(embedFonts_, on); }
  AutoSize GetAutoSize() const { return autoSize_; }
  void SetAutoSize(AutoSize mode) { Change(autoSize_, mode); }
  bool Border() const { return border_; }
  void SetBorder(bool on) { border_ = on; }
  bool Background() const { return background_; }
  void SetBackground(bool on) { background_ = on; }
  Rgba BorderColour() const { return borderColour_; }
  void SetBorderColour(Rgba c) { borderColour_ = c; }
  Rgba BackgroundColour() const { return backgroundColour_; }
  void SetBackgroundColour(Rgba c) { backgroundColour_ = c; }
  // Sets the colour of all the text and of text to come.
  void SetTextColour(Rgba c);
  bool Selectable() const { return selectable_; }
  void SetSelectable(bool on) { selectable_ = on; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  size_t MaxChars() const { return maxChars_; }  // 0: no limit; typing obeys it, scripts do not
  void SetMaxChars(size_t count) { maxChars_ = count; }
  const std::string& Variable() const { return variable_; }

  // The box in twips: the definition's, or as autoSize grew or shrank it.
  SwfRect Bounds();
  // A new width and height in twips (the top-left corner stays).
  void SetSize(int32_t width, int32_t height);

  // Metrics scripts read, from the same layout drawing uses.
  double TextWidth();    // pixels: the widest line
  double TextHeight();   // pixels: all lines with the leading between them
  size_t LineCount();
  const LineMetrics& Line(size_t index);  // index < LineCount()
  int Scroll();          // 1-based first line shown
  void SetScroll(int line);  // kept within 1..MaxScroll()
  int MaxScroll();
  int BottomScroll();    // 1-based last line shown

  // The shapes that draw the field: background, text, underlines, border.
  const std::vector<TextPaint>& Paint();

 private:
  struct Placed;
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    dirty_ = true;
  }
  void Layout();
  void BreakLines(const std::u32string& shown);
  void PlaceLines(const std::u32string& shown);
  void BuildPaint();
  GlyphFace* Face(const TextFormat& format);

  const Document& document_;
  StyledText text_;
  TextFormat defaultFormat_;
  bool html_ = false, wordWrap_ = false, multiline_ = false, password_ = false, embedFonts_ = false;
  bool border_ = false, background_ = false, selectable_ = true, readOnly_ = false;
  AutoSize autoSize_ = AutoSize::None;
  Rgba borderColour_{0, 0, 0, 255}, backgroundColour_{255, 255, 255, 255};
  size_t maxChars_ = 0;
  std::string variable_;
  SwfRect defined_, bounds_;
  int scroll_ = 1;

  bool dirty_ = true;
  std::vector<LineMetrics> lines_;
  std::vector<Placed> placed_;  // every shown character, in text order
  double textWidth_ = 0, textHeight_ = 0;
  std::vector<TextPaint> paint_;
  std::deque<Shape> boxes_;  // background, border and underline shapes the paint points to
  std::map<const Font*, std::unique_ptr<GlyphFace>> embedded_;
};

}  // namespace swf
