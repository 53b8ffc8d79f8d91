/*
 * Turns plain text or a field's HTML subset into StyledText, a string with gap-free format spans,
 * and writes StyledText back as HTML. HtmlReader walks the markup once: text between tags is
 * decoded, its entities resolved and line ends folded to '\r', then appended in the format atop a
 * stack of open elements. Each recognised tag pushes a changed copy of that format, and its
 * closing tag pops back. ToHtml splits on '\r' and writes each span's share of a paragraph as a
 * FONT element.
 */
#include "swf/htmlText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/utf8.h"

namespace swf {

// Joining only when the last span ends exactly at the old length keeps spans ordered and gap-free;
// empty input adds no zero-length span.
void StyledText::Append(std::u32string_view chars, const TextFormat& format) {
  if (chars.empty()) return;
  const size_t start = text.size();
  text.append(chars);
  if (!spans.empty() && spans.back().end == start && spans.back().format == format) {
    spans.back().end = text.size();
  } else {
    spans.push_back(TextSpan{start, text.size(), format});
  }
}

const TextFormat& StyledText::FormatAt(size_t index, const TextFormat& fallback) const {
  if (spans.empty()) return fallback;
  // With spans [0,5) and [5,9), index 5 finds the second span and index 9 none, so the last span's
  // format.
  auto it = std::upper_bound(spans.begin(), spans.end(), index,
                             [](size_t i, const TextSpan& span) { return i < span.end; });
  return it == spans.end() ? spans.back().format : it->format;
}

std::u32string DecodeText(std::string_view bytes, bool utf8) {
  std::u32string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    // Bytes after the lead: -1 for a byte that cannot lead a sequence.
    int extra = 0;
    // Leads 0x80 to 0xc1 are continuation bytes or overlong two-byte leads, and 0xf5 up would
    // exceed U+10FFFF, so none of them starts a sequence.
    if (utf8 && lead >= 0x80) extra = lead >= 0xf5 ? -1 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 ? 1 : -1;
    char32_t code = lead;
    // The lead keeps only its payload bits; C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    if (extra > 0) code = lead & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= bytes.size() || (byte(i + k) & 0xc0) != 0x80) {
        extra = -1;
        break;
      }
      code = code << 6 | (byte(i + k) & 0x3f);
    }
    // A truncated or broken sequence yields the lead alone, and decoding resumes at the very next
    // byte.
    if (extra < 0) {  // not UTF-8: the byte itself
      out.push_back(lead);
      ++i;
      continue;
    }
    out.push_back(code);
    i += extra + 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

namespace {

// "\r\n" and '\n' as the paragraph end '\r'.
std::u32string LineEnds(std::u32string text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '\r' before '\n' is dropped and the '\n' becomes '\r', so "a\r\nb\nc" gives "a\rb\rc"; a
    // lone '\r' stays.
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
    out.push_back(text[i] == U'\n' ? U'\r' : text[i]);
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

  const std::string* Attribute(const char* name) const {
    for (const auto& [key, value] : attributes)
      if (key == name) return &value;
    return nullptr;
  }
};

// Reads what lies between '<' and '>': `font size=+2 color='#FF0000'` gives name "font" with size
// "+2" and color "#FF0000"; an attribute without '=' gets an empty value.
Tag ReadTag(std::string_view body) {
  Tag tag;
  size_t i = 0;
  const auto space = [&] {
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  };
  const auto word = [&] {
    const size_t from = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '=' && body[i] != '/')
      ++i;
    return body.substr(from, i - from);
  };
  space();
  if (i < body.size() && body[i] == '/') {
    tag.closing = true;
    ++i;
  }
  tag.name = Lower(word());
  while (i < body.size()) {
    space();
    if (i < body.size() && body[i] == '/') {
      ++i;
      continue;
    }
    const std::string name = Lower(word());
    // A lone '=' starts no word, so it is skipped to keep the loop moving.
    if (name.empty()) {
      ++i;
      continue;
    }
    space();
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      space();
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        const size_t end = std::min(body.find(quote, i), body.size());
        value = body.substr(i, end - i);
        i = std::min(end + 1, body.size());
      } else {
        value = word();
      }
    }
    tag.attributes.emplace_back(name, value);
  }
  return tag;
}

// The entities of text between tags; an unknown one stays as written.
std::u32string Entities(std::u32string_view raw) {
  std::u32string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const size_t semi = raw[i] == U'&' ? raw.find(U';', i) : std::u32string_view::npos;
    // Only an '&' with a ';' at most ten characters on is tried as an entity.
    if (semi == std::u32string_view::npos || semi - i > 10) {
      out.push_back(raw[i]);
      continue;
    }
    // Names are lowered, so "&AMP;" and "&#X41;" are read too.
    const std::string name = Lower(EncodeUtf8(raw.substr(i + 1, semi - i - 1)));
    static const std::pair<const char*, char32_t> kNamed[] = {
        {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xa0}};
    char32_t code = 0;
    for (const auto& [entity, value] : kNamed)
      if (name == entity) code = value;
    if (!code && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The number must use every digit and lie in 1..0x10FFFF; zero stays out because code 0
      // means no entity was found.
      if (!digits.empty() && end && *end == '\0' && value > 0 && value < 0x110000) code = static_cast<char32_t>(value);
    }
    // An unknown entity copies only its '&' and scanning goes on, so the rest is written out
    // unchanged.
    if (!code) {
      out.push_back(raw[i]);
      continue;
    }
    out.push_back(code);
    i = semi;
  }
  return out;
}

double Number(const std::string& text, double fallback) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // A leading number is enough, so "12px" reads as 12; no digits, or an infinite or NaN result,
  // give the fallback.
  return end != text.c_str() && std::isfinite(value) ? value : fallback;
}

// Sizes, margins and spacing stay within what a field can show.
double Clamp(double value, double low, double high) { return std::clamp(value, low, high); }
constexpr double kMaxSize = 2048;

bool Colour(const std::string& text, Rgba& out) {
  // Only seven characters starting with '#' that parse fully as hex are taken: "#FF8000" gives
  // 255, 128, 0 at full alpha; otherwise out is left unchanged.
  if (text.size() != 7 || text[0] != '#') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
  if (!end || *end != '\0') return false;
  out = Rgba{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 255};
  return true;
}

TextAlign AlignFrom(const std::string& text, TextAlign fallback) {
  const std::string a = Lower(text);
  return a == "left" ? TextAlign::Left : a == "right" ? TextAlign::Right : a == "center" ? TextAlign::Center
       : a == "justify" ? TextAlign::Justify : fallback;
}

// One open element and the format it started.
struct Open {
  std::string name;
  TextFormat format;
};

class HtmlReader {
 public:
  // The base format sits at the stack's bottom under an empty name; closing tags never pop index
  // 0, so Current() always has a format.
  HtmlReader(const TextFormat& base, bool utf8, size_t maxChars) : utf8_(utf8), maxChars_(maxChars) {
    stack_.push_back(Open{"", base});
  }

  StyledText Read(std::string_view html) {
    size_t i = 0;
    // The length is tested between pieces, so one piece of text can run past maxChars; the cut
    // after the loop trims it back.
    while (i < html.size() && out_.text.size() < maxChars_) {
      const size_t lt = html.find('<', i);
      Text(html.substr(i, std::min(lt, html.size()) - i));
      if (lt == std::string_view::npos) break;
      const size_t gt = html.find('>', lt);
      // Text before an unclosed '<' is already kept; the tag and all after it are dropped.
      if (gt == std::string_view::npos) break;  // an unclosed tag ends the text
      Element(ReadTag(html.substr(lt + 1, gt - lt - 1)));
      i = gt + 1;
    }
    if (out_.text.size() > maxChars_) {
      out_.text.resize(maxChars_);
      while (!out_.spans.empty() && out_.spans.back().start >= maxChars_) out_.spans.pop_back();
      if (!out_.spans.empty()) out_.spans.back().end = std::min(out_.spans.back().end, maxChars_);
    }
    return std::move(out_);
  }

 private:
  const TextFormat& Current() const { return stack_.back().format; }

  void Text(std::string_view raw) {
    if (raw.empty()) return;
    // Entities are resolved before line ends are folded, so "&#10;" also becomes '\r'.
    const std::u32string chars = LineEnds(Entities(DecodeText(raw, utf8_)));
    if (chars.empty()) return;
    Break();
    out_.Append(chars, Current());
  }

  // A paragraph closed before: its end shows once more text follows.
  void Break() {
    if (!pendingBreak_) return;
    pendingBreak_ = false;
    out_.Append(U"\r", breakFormat_);
  }
  void EndParagraph() {
    // No paragraph end is owed for empty text or text already ending in '\r', so "<br></p>" leaves
    // one break.
    if (out_.text.empty() || out_.text.back() == U'\r') return;
    pendingBreak_ = true;
    // Called before the closing tag pops the stack, so the break keeps the closing paragraph's own
    // format, such as its align.
    breakFormat_ = Current();
  }

  void Element(const Tag& tag) {
    if (tag.name.empty()) return;
    if (tag.closing) {
      if (tag.name == "p" || tag.name == "li") EndParagraph();
      // The nearest open element of that name is popped with all opened after it: "<b><i>x</b>"
      // closes both; an unmatched closing tag does nothing.
      for (size_t k = stack_.size(); k-- > 1;) {
        if (stack_[k].name != tag.name) continue;
        stack_.resize(k);
        break;
      }
      return;
    }
    if (tag.name == "br") {
      // A line break replaces any pending paragraph end instead of adding to it, and takes the
      // current format.
      pendingBreak_ = false;
      out_.Append(U"\r", Current());
      return;
    }
    TextFormat f = Current();
    const std::string* value = nullptr;
    if (tag.name == "p" || tag.name == "li") {
      Break();
      // Each paragraph starts on a fresh line; at the very start of the text nothing is added.
      if (!out_.text.empty() && out_.text.back() != U'\r') out_.Append(U"\r", Current());
      if (tag.name == "li") f.bullet = true;
      if ((value = tag.Attribute("align"))) f.align = AlignFrom(*value, f.align);
    } else if (tag.name == "font") {
      if ((value = tag.Attribute("face"))) f.font = *value;
      if ((value = tag.Attribute("size"))) {
        // A leading sign makes the size relative: at 12, "+2" gives 14 and "-4" gives 8; the
        // result stays within 0..2048.
        const bool relative = !value->empty() && ((*value)[0] == '+' || (*value)[0] == '-');
        const double size = Number(*value, relative ? 0 : f.size);
        f.size = Clamp(relative ? f.size + size : size, 0, kMaxSize);
      }
      if ((value = tag.Attribute("color"))) Colour(*value, f.colour);
      if ((value = tag.Attribute("letterspacing"))) f.letterSpacing = Clamp(Number(*value, 0), -kMaxSize, kMaxSize);
      if ((value = tag.Attribute("kerning"))) f.kerning = Number(*value, 0) != 0;
    } else if (tag.name == "b") {
      f.bold = true;
    } else if (tag.name == "i") {
      f.italic = true;
    } else if (tag.name == "u") {
      f.underline = true;
    } else if (tag.name == "a") {
      if ((value = tag.Attribute("href"))) f.url = *value;
      if ((value = tag.Attribute("target"))) f.target = *value;
    } else if (tag.name == "textformat") {
      const auto margin = [&](const char* name, double& field) {
        if ((value = tag.Attribute(name))) field = Clamp(Number(*value, field), -kMaxSize, kMaxSize);
      };
      margin("leftmargin", f.leftMargin);
      margin("rightmargin", f.rightMargin);
      margin("indent", f.indent);
      margin("blockindent", f.blockIndent);
      margin("leading", f.leading);
    } else {
      return;  // not a format: nothing to close later
    }
    // Past kMaxDepth open elements a tag changes nothing, since its format is dropped.
    if (stack_.size() < kMaxDepth) stack_.push_back(Open{tag.name, f});
  }

  static constexpr size_t kMaxDepth = 256;
  StyledText out_;
  std::vector<Open> stack_;
  bool utf8_;
  size_t maxChars_;
  bool pendingBreak_ = false;
  TextFormat breakFormat_;
};

const char* AlignName(TextAlign align) {
  switch (align) {
    case TextAlign::Right: return "RIGHT";
    case TextAlign::Center: return "CENTER";
    case TextAlign::Justify: return "JUSTIFY";
    default: return "LEFT";
  }
}

std::string Escape(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) {
    switch (c) {
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'&': out += "&amp;"; break;
      case U'"': out += "&quot;"; break;
      case U'\'': out += "&apos;"; break;
      default: out += EncodeUtf8(std::u32string_view(&c, 1));
    }
  }
  return out;
}

std::string Printed(double value) {
  char buffer[32];
  // %g gives at most six significant digits: 12 prints as "12", 1234567 as "1.23457e+06".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

StyledText PlainText(std::string_view utf8, const TextFormat& format) {
  StyledText out;
  // No tags or entities are read here, and the bytes are always decoded as UTF-8.
  out.Append(LineEnds(DecodeText(utf8, true)), format);
  return out;
}

StyledText ParseHtml(std::string_view html, const TextFormat& base, bool utf8, size_t maxChars) {
  return HtmlReader(base, utf8, maxChars).Read(html);
}

std::string ToHtml(const StyledText& text) {
  std::string out;
  const TextFormat fallback;
  size_t start = 0;
  // The <= with the break below gives empty text one paragraph and a trailing '\r' a final empty
  // one: "ab\r" yields two P elements.
  while (start <= text.text.size()) {
    size_t end = text.text.find(U'\r', start);
    if (end == std::u32string::npos) end = text.text.size();
    // Paragraph settings come from the paragraph's first character; with no spans the default
    // format is used.
    const TextFormat& paragraph = text.FormatAt(start, fallback);
    const bool spaced = paragraph.leftMargin != 0 || paragraph.rightMargin != 0 || paragraph.indent != 0 ||
                        paragraph.blockIndent != 0 || paragraph.leading != 0;
    if (spaced)
      out += "<TEXTFORMAT LEFTMARGIN=\"" + Printed(paragraph.leftMargin) + "\" RIGHTMARGIN=\"" +
             Printed(paragraph.rightMargin) + "\" INDENT=\"" + Printed(paragraph.indent) + "\" BLOCKINDENT=\"" +
             Printed(paragraph.blockIndent) + "\" LEADING=\"" + Printed(paragraph.leading) + "\">";
    out += paragraph.bullet ? "<LI>" : std::string("<P ALIGN=\"") + AlignName(paragraph.align) + "\">";
    for (const TextSpan& span : text.spans) {
      // Each span is cut to this paragraph, stopping before the '\r', so a span across paragraphs
      // is written once per paragraph and an empty paragraph gets no FONT.
      const size_t from = std::max(span.start, start), to = std::min(span.end, end);
      if (from >= to) continue;
      const TextFormat& f = span.format;
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X", f.colour.r, f.colour.g, f.colour.b);
      // Font names and links are decoded and escaped so a quote inside cannot end the attribute
      // early.
      out += "<FONT FACE=\"" + Escape(DecodeText(f.font, true)) + "\" SIZE=\"" + Printed(f.size) + "\" COLOR=\"" +
             colour + "\" LETTERSPACING=\"" + Printed(f.letterSpacing) + "\" KERNING=\"" + (f.kerning ? "1" : "0") +
             "\">";
      std::string inner = Escape(std::u32string_view(text.text).substr(from, to - from));
      if (f.underline) inner = "<U>" + inner + "</U>";
      if (f.italic) inner = "<I>" + inner + "</I>";
      if (f.bold) inner = "<B>" + inner + "</B>";
      if (!f.url.empty()) inner = "<A HREF=\"" + Escape(DecodeText(f.url, true)) + "\" TARGET=\"" + Escape(DecodeText(f.target, true)) + "\">" + inner + "</A>";
      out += inner + "</FONT>";
    }
    out += paragraph.bullet ? "</LI>" : "</P>";
    if (spaced) out += "</TEXTFORMAT>";
    if (end == text.text.size()) break;
    start = end + 1;
  }
  return out;
}

}  // namespace swf
