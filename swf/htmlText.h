// Styled text for edit-text fields: the characters with the format of each
// run, read from plain text or from the HTML subset text fields take:
// <p align>, <font face size color letterSpacing kerning>, <b>, <i>, <u>,
// <br>, <a href target>, <li>, <textformat leftmargin rightmargin indent
// blockindent leading>, and the entities &lt; &gt; &amp; &quot; &apos;
// &nbsp; &#N; &#xN; (anything else stays as written). Other tags are passed
// over, their text kept.
//
// Paragraphs end at '\r'; a "\r\n" or a lone '\n' is read as one '\r'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "swf/swfDocument.h"

namespace swf {

enum class TextAlign : uint8_t { Left, Right, Center, Justify };

// Sizes in pixels, as scripts see them.
struct TextFormat {
  std::string font = "Times New Roman";
  double size = 12;
  Rgba colour;
  bool bold = false, italic = false, underline = false;
  std::string url, target;
  double letterSpacing = 0;
  bool kerning = false;
  // Paragraph settings: a paragraph takes them from its first character.
  TextAlign align = TextAlign::Left;
  double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
  bool bullet = false;

  bool operator==(const TextFormat&) const = default;
};

struct TextSpan {
  size_t start = 0, end = 0;  // [start, end) in the text
  TextFormat format;
};

struct StyledText {
  std::u32string text;
  std::vector<TextSpan> spans;  // in order, covering the text without gaps

  // Appends characters in `format`, joining the last span when it matches.
  void Append(std::u32string_view chars, const TextFormat& format);
  // The format at `index` (the last span's past the end); `fallback` when empty.
  const TextFormat& FormatAt(size_t index, const TextFormat& fallback) const;
};

// Text as stored in a movie: UTF-8 from version 6 on, single bytes before.
// Bytes that are not UTF-8 are read as single bytes.
std::u32string DecodeText(std::string_view bytes, bool utf8);
std::string EncodeUtf8(std::u32string_view text);

// Plain text in one format; line ends become '\r'.
StyledText PlainText(std::string_view utf8, const TextFormat& format);

// The HTML subset, starting from `base`; `maxChars` bounds the result.
StyledText ParseHtml(std::string_view html, const TextFormat& base, bool utf8, size_t maxChars);

// Styled text written back as the HTML a text field reports: one
// <P ALIGN> per paragraph, <FONT> for each run with <B>, <I>, <U> and <A> inside.
std::string ToHtml(const StyledText& text);

}  // namespace swf
