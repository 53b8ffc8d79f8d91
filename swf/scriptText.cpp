/*
 * Maps script TextField property names onto a TextField's getters and setters. Both directions
 * find the name through FindTextProp, which casts the index of the matching name straight to
 * TextProp. TextProp::None means the field has no such name, and the call returns false so
 * ordinary property handling takes over. Values are converted on the way: colours to and from
 * 0xRRGGBB numbers, autoSize to and from its names, and length counted in code points.
 */
#include "swf/scriptText.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

namespace swf {

using avm1::Value;
using avm1::Vm;

namespace {

// The order must match kNames one for one, since an index is cast to this enum. None comes last,
// at index 22, equal to the number of names.
enum class TextProp {
  Text, HtmlText, Html, Length, TextWidth, TextHeight, Multiline, WordWrap, Password, EmbedFonts, AutoSize,
  Border, Background, BorderColor, BackgroundColor, Selectable, MaxChars, Variable, Scroll, MaxScroll,
  BottomScroll, Type, None,
};

// Names are matched as the movie's version matches names (the key is
// already case-folded up to SWF 6).
TextProp FindTextProp(Vm& vm, avm1::Str* key) {
  static const char* const kNames[] = {
      "text", "htmlText", "html", "length", "textWidth", "textHeight", "multiline", "wordWrap", "password",
      "embedFonts", "autoSize", "border", "background", "borderColor", "backgroundColor", "selectable",
      "maxChars", "variable", "scroll", "maxscroll", "bottomScroll", "type"};
  // Keys are compared as pointers, so vm.Key must return the same Str for the same name under the
  // movie's case rules.
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (vm.Key(kNames[i]) == key) return static_cast<TextProp>(i);
  return TextProp::None;
}

// Alpha is dropped: r=0x12, g=0x34, b=0x56 gives 0x123456, which is 1193046.
double Rgb(Rgba c) { return c.r << 16 | c.g << 8 | c.b; }

Rgba FromRgb(Vm& vm, const Value& v) {
  // Only the low 24 bits count and alpha is always 255: 0xFF00FF00 gives r=0, g=0xFF, b=0.
  const uint32_t n = static_cast<uint32_t>(vm.ToInt32(v));
  return Rgba{static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 255};
}

const char* AutoSizeName(AutoSize mode) {
  switch (mode) {
    case AutoSize::Left: return "left";
    case AutoSize::Center: return "center";
    case AutoSize::Right: return "right";
    case AutoSize::None: break;
  }
  return "none";
}

// autoSize takes a name in any case, or true for "left" and false for "none".
AutoSize AutoSizeOf(Vm& vm, const Value& v) {
  if (v.IsBool()) return v.AsBool() ? AutoSize::Left : AutoSize::None;
  // Other values go through ToString, so a number such as 1 gives None unless its string is one of
  // the names.
  std::string name = vm.ToString(v);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "left") return AutoSize::Left;
  if (name == "center") return AutoSize::Center;
  if (name == "right") return AutoSize::Right;
  return AutoSize::None;
}

size_t CodePoints(const std::string& utf8) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes of "é"
  // count as one.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool GetTextProperty(Vm& vm, TextField& field, avm1::Str* key, Value& out) {
  switch (FindTextProp(vm, key)) {
    case TextProp::Text: out = vm.NewString(field.Text()); return true;
    // A field that is not HTML answers htmlText with its plain text.
    case TextProp::HtmlText: out = vm.NewString(field.Html() ? field.HtmlText() : field.Text()); return true;
    case TextProp::Html: out = Value::Bool(field.Html()); return true;
    case TextProp::Length: out = Value::Number(static_cast<double>(CodePoints(field.Text()))); return true;
    // Measured sizes are rounded to whole numbers for scripts.
    case TextProp::TextWidth: out = Value::Number(std::round(field.TextWidth())); return true;
    case TextProp::TextHeight: out = Value::Number(std::round(field.TextHeight())); return true;
    case TextProp::Multiline: out = Value::Bool(field.Multiline()); return true;
    case TextProp::WordWrap: out = Value::Bool(field.WordWrap()); return true;
    case TextProp::Password: out = Value::Bool(field.Password()); return true;
    case TextProp::EmbedFonts: out = Value::Bool(field.EmbedFonts()); return true;
    case TextProp::AutoSize: out = vm.NewString(AutoSizeName(field.GetAutoSize())); return true;
    case TextProp::Border: out = Value::Bool(field.Border()); return true;
    case TextProp::Background: out = Value::Bool(field.Background()); return true;
    case TextProp::BorderColor: out = Value::Number(Rgb(field.BorderColour())); return true;
    case TextProp::BackgroundColor: out = Value::Number(Rgb(field.BackgroundColour())); return true;
    case TextProp::Selectable: out = Value::Bool(field.Selectable()); return true;
    case TextProp::MaxChars:
      // A limit of 0 means no limit, and it reads as null.
      out = field.MaxChars() ? Value::Number(static_cast<double>(field.MaxChars())) : Value::Null();
      return true;
    case TextProp::Variable:
      out = field.Variable().empty() ? Value::Null() : vm.NewString(field.Variable());
      return true;
    case TextProp::Scroll: out = Value::Number(field.Scroll()); return true;
    case TextProp::MaxScroll: out = Value::Number(field.MaxScroll()); return true;
    case TextProp::BottomScroll: out = Value::Number(field.BottomScroll()); return true;
    // Any field that is not read-only reports "input".
    case TextProp::Type: out = vm.NewString(field.ReadOnly() ? "dynamic" : "input"); return true;
    case TextProp::None: break;
  }
  return false;
}

bool SetTextProperty(Vm& vm, TextField& field, avm1::Str* key, const Value& v) {
  switch (FindTextProp(vm, key)) {
    case TextProp::Text: field.SetText(vm.ToString(v)); return true;
    case TextProp::HtmlText:  // parsed only while the field is an HTML one
      if (field.Html()) field.SetHtmlText(vm.ToString(v));
      else field.SetText(vm.ToString(v));
      return true;
    case TextProp::Html: field.SetHtml(vm.ToBoolean(v)); return true;
    case TextProp::Multiline: field.SetMultiline(vm.ToBoolean(v)); return true;
    case TextProp::WordWrap: field.SetWordWrap(vm.ToBoolean(v)); return true;
    case TextProp::Password: field.SetPassword(vm.ToBoolean(v)); return true;
    case TextProp::EmbedFonts: field.SetEmbedFonts(vm.ToBoolean(v)); return true;
    case TextProp::AutoSize: field.SetAutoSize(AutoSizeOf(vm, v)); return true;
    case TextProp::Border: field.SetBorder(vm.ToBoolean(v)); return true;
    case TextProp::Background: field.SetBackground(vm.ToBoolean(v)); return true;
    case TextProp::BorderColor: field.SetBorderColour(FromRgb(vm, v)); return true;
    case TextProp::BackgroundColor: field.SetBackgroundColour(FromRgb(vm, v)); return true;
    case TextProp::Selectable: field.SetSelectable(vm.ToBoolean(v)); return true;
    case TextProp::MaxChars: {
      const double n = vm.ToNumber(v);
      // Values that are not positive, or not finite, become 0 (no limit); 2.9 becomes 2.
      field.SetMaxChars(std::isfinite(n) && n > 0 ? static_cast<size_t>(n) : 0);
      return true;
    }
    case TextProp::Scroll: field.SetScroll(vm.ToInt32(v)); return true;
    // Only the exact, case-sensitive string "input" makes the field editable, so "Input" makes it
    // read-only.
    case TextProp::Type: field.SetReadOnly(vm.ToString(v) != "input"); return true;
    // Returning true takes the write, so no own property is made to hide the computed value.
    case TextProp::Length: case TextProp::TextWidth: case TextProp::TextHeight: case TextProp::Variable:
    case TextProp::MaxScroll: case TextProp::BottomScroll:
      return true;  // read-only: the write is dropped
    case TextProp::None: break;
  }
  return false;
}

}  // namespace swf
