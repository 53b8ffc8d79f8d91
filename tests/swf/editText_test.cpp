// Edit-text fields: the definition as read, the HTML subset, layout and the
// metrics scripts read, device fonts, and pictures of fields.
//
// Most cases use the box font of swfBuilder at 20 pixels: a letter is 10
// pixels wide, a space 5, a line 20 high (ascent 15.625, descent 4.375).
#include "swf/editText.h"

#include <gtest/gtest.h>

#include "swf/player.h"
#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;

namespace {

// Bits of the definition's first flag byte, ORed into EditTextPlan::flags1; the first test reads
// each one back as the field property it turns on.
constexpr uint8_t kHasText = 0x80, kWordWrap = 0x40, kMultiline = 0x20, kPassword = 0x10, kReadOnly = 0x08,
                  kHasColour = 0x04, kHasMaxLength = 0x02, kHasFont = 0x01;
// Bits of the second flag byte, ORed into flags2; kNoSelect is the one that turns a property off,
// as selectable reads false when it is set.
constexpr uint8_t kHasFontClass = 0x80, kAutoSize = 0x40, kHasLayout = 0x20, kNoSelect = 0x10, kBorder = 0x08,
                  kHtml = 0x02, kUseOutlines = 0x01;

// A movie with the box font (id 1) and one field (id 2) placed at depth 1.
std::shared_ptr<const swf::Document> FieldMovie(const EditTextPlan& design) {
  // The font is listed before the field that names it, and the placement after the definition it
  // places; all three sit in the first frame.
  MoviePlan plan;
  plan.background = 0xffffff;
  plan.frameTags[0] = {BoxFont(1, "Box"), EditText(2, design), Place(2, 1, 0, 0)};
  return swf::LoadDocument(MakeSwf(plan));
}

// A field in the box font at 20 pixels, `width` pixels wide and 100 high.
EditTextPlan BoxField(const std::string& text, int width, uint8_t flags1 = 0, uint8_t flags2 = 0) {
  // Sizes are in pixels and become twips in the definition, so a left of 5 reads back as 100. Text
  // and font are always on; flags2 always keeps kUseOutlines so the embedded box font draws,
  // unless a caller clears flags2 afterwards.
  EditTextPlan design;
  design.right = width;
  design.bottom = 100;
  design.flags1 = static_cast<uint8_t>(kHasText | kHasFont | flags1);
  design.flags2 = static_cast<uint8_t>(kUseOutlines | flags2);
  design.fontId = 1;
  design.text = text;
  return design;
}

// Holds a laid-out field together with the document it was built from, so the field never outlives
// the font and definition it reads.
class Field {
 public:
  // Expects the character with id 2 to be an edit text, as every movie FieldMovie makes has one.
  explicit Field(const EditTextPlan& design)
      : movie_(FieldMovie(design)), field_(*movie_->Find(2)->editText, *movie_) {}
  swf::TextField* operator->() { return &field_; }
  swf::TextField& operator*() { return field_; }

 private:
  // Declared before field_ because members are built in declaration order, and field_'s
  // constructor dereferences movie_.
  std::shared_ptr<const swf::Document> movie_;
  swf::TextField field_;
};

}  // namespace

// Sets every optional part of the definition at once and checks each is read back unchanged:
// margins in twips, the 16-bit indent as a signed -20, the colour split as 0x11223344 into r 0x11
// and a 0x44, and bounds turned to twips (bottom 46 pixels reads 920).
TEST(SwfEditText, TheDefinitionIsReadWithEveryField) {
  EditTextPlan design;
  design.left = 5;
  design.top = 6;
  design.right = 105;
  design.bottom = 46;
  design.flags1 = kHasText | kWordWrap | kMultiline | kPassword | kReadOnly | kHasColour | kHasMaxLength | kHasFont;
  design.flags2 = kAutoSize | kHasLayout | kNoSelect | kBorder | kHtml | kUseOutlines;
  design.fontId = 1;
  design.height = 360;
  design.rgba = 0x11223344;
  design.maxLength = 12;
  design.align = 2;
  design.leftMargin = 40;
  design.rightMargin = 60;
  design.indent = static_cast<uint16_t>(-20);
  design.leading = -4;
  design.variable = "_root.score";
  design.text = "<b>hi</b>";
  auto movie = FieldMovie(design);
  const swf::Character* ch = movie->Find(2);
  ASSERT_TRUE(ch && ch->kind == swf::CharacterKind::EditText);
  const swf::EditTextBox& e = *ch->editText;
  EXPECT_EQ(e.bounds.xMin, 100);
  EXPECT_EQ(e.bounds.yMax, 920);
  EXPECT_TRUE(e.wordWrap && e.multiline && e.password && e.readOnly && e.autoSize && e.border && e.html && e.useOutlines);
  EXPECT_FALSE(e.selectable);
  EXPECT_EQ(e.fontId, 1);
  EXPECT_EQ(e.height, 360);
  EXPECT_TRUE(e.hasColour);
  EXPECT_EQ(e.colour.r, 0x11);
  EXPECT_EQ(e.colour.a, 0x44);
  EXPECT_EQ(e.maxLength, 12);
  EXPECT_EQ(e.align, 2);
  EXPECT_EQ(e.leftMargin, 40);
  EXPECT_EQ(e.rightMargin, 60);
  EXPECT_EQ(e.indent, -20);
  EXPECT_EQ(e.leading, -4);
  EXPECT_EQ(e.variable, "_root.score");
  EXPECT_EQ(e.text, "<b>hi</b>");

  // A definition naming a font class instead of an id, without the text flag, so the text it reads
  // must be empty.
  EditTextPlan byClass;
  byClass.flags2 = kHasFontClass;
  byClass.fontClass = "Lib.Font";
  byClass.height = 300;
  auto other = FieldMovie(byClass);
  EXPECT_EQ(other->Find(2)->editText->fontClass, "Lib.Font");
  EXPECT_EQ(other->Find(2)->editText->height, 300);
  EXPECT_TRUE(other->Find(2)->editText->text.empty());
}

TEST(SwfEditText, EmbeddedFontsKeepTheirLayoutTables) {
  auto movie = FieldMovie(BoxField("", 100));
  const swf::Font& font = *movie->Find(1)->font;
  EXPECT_EQ(font.name, "Box");
  ASSERT_EQ(font.codes.size(), 27u);
  EXPECT_EQ(font.codes[0], 'a');
  ASSERT_TRUE(font.hasLayout);
  EXPECT_EQ(font.ascent, 800);
  EXPECT_EQ(font.descent, 224);
  EXPECT_EQ(font.advances[26], 256);
  ASSERT_EQ(font.kerning.size(), 1u);
  // At 20 pixels this pair draws 100 / 1024 * 20, about 1.95 pixels, closer; the kerning test
  // expects exactly that.
  EXPECT_EQ(font.kerning[0].adjustment, -100);
}

TEST(SwfEditText, LinesBreakAlignAndIndentAsTheFieldSays) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    uint8_t flags1;
    uint8_t align;
    uint16_t leftMargin, rightMargin, indent;  // twips
    size_t lines;
    double firstX, textWidth, textHeight;
  };
  // Every line starts 2 pixels in from the box. Right: 100 - 2 - 30 = 68; centre: (100 - 30) / 2 =
  // 35; margins 200 and indent 100 twips are 10 and 5 pixels, so 2 + 10 + 5 = 17 and a width of 30
  // + 15 = 45. Wrapping: width 60 leaves 56, less than the 65 of "abc abc", so two lines of 30;
  // width 54 leaves 50, so ten letters split after five.
  const Case cases[] = {
      {"one line", "abc", 100, 0, 0, 0, 0, 0, 1, 2, 30, 20},
      {"no wrap runs past the box", "abc abc abc", 40, 0, 0, 0, 0, 0, 1, 2, 100, 20},
      {"wrap at the last space", "abc abc", 60, kWordWrap, 0, 0, 0, 0, 2, 2, 30, 40},
      {"a word longer than the line", "abcdefghij", 54, kWordWrap, 0, 0, 0, 0, 2, 2, 50, 40},
      {"paragraphs", "ab\rcd\ne", 100, 0, 0, 0, 0, 0, 3, 2, 20, 60},
      {"an empty last paragraph", "ab\r", 100, 0, 0, 0, 0, 0, 2, 2, 20, 40},
      {"right", "abc", 100, 0, 1, 0, 0, 0, 1, 68, 30, 20},
      {"centre", "abc", 100, 0, 2, 0, 0, 0, 1, 35, 30, 20},
      {"margins and indent", "abc", 100, 0, 0, 200, 100, 100, 1, 17, 45, 20},
      {"right inside the right margin", "abc", 100, 0, 1, 0, 200, 0, 1, 58, 30, 20},
      {"margins narrow the wrap", "abc abc", 100, kWordWrap, 0, 400, 400, 0, 2, 22, 50, 40},
  };
  // A carriage return and a newline each end a paragraph, and a paragraph left empty at the end
  // still counts as a line, so "ab\r" has two. Margins of 400 twips leave 100 - 4 - 40 = 56
  // pixels, so "abc abc" wraps and starts at 22.
  for (const Case& c : cases) {
    // kHasLayout is needed, or the align, margins and indent set below are not part of the
    // definition.
    EditTextPlan design = BoxField(c.text, c.width, c.flags1, kHasLayout);
    design.align = c.align;
    design.leftMargin = c.leftMargin;
    design.rightMargin = c.rightMargin;
    design.indent = c.indent;
    Field field(design);
    ASSERT_EQ(field->LineCount(), c.lines) << c.name;
    EXPECT_DOUBLE_EQ(field->Line(0).x, c.firstX) << c.name;
    EXPECT_DOUBLE_EQ(field->TextWidth(), c.textWidth) << c.name;
    EXPECT_DOUBLE_EQ(field->TextHeight(), c.textHeight) << c.name;
  }
}

// Leading of 80 twips is 4 pixels, added only between lines: the second line's top is 2 + 20 + 4 =
// 26 and the text is 20 + 4 + 20 = 44 high.
TEST(SwfEditText, LeadingKerningSpacingAndJustifyMoveTheGlyphs) {
  EditTextPlan spaced = BoxField("a\rb", 100, 0, kHasLayout);
  spaced.leading = 80;  // 4 pixels between lines
  Field leading(spaced);
  EXPECT_DOUBLE_EQ(leading->Line(1).top, 26);
  EXPECT_DOUBLE_EQ(leading->TextHeight(), 44);

  // Kerning applies only when the font tag asks for it; "ab" is then 20 pixels less the 1.95 of
  // the pair, while the plain field keeps 20.
  Field kerned(BoxField("<font kerning=\"1\">ab</font>", 100, 0, kHtml));
  EXPECT_DOUBLE_EQ(kerned->TextWidth(), 20 - 100.0 / 1024 * 20);
  Field plain(BoxField("ab", 100));
  EXPECT_DOUBLE_EQ(plain->TextWidth(), 20);
  // Spacing of 3 follows each of the two letters, the last included: 20 + 2 * 3 = 26.
  Field letters(BoxField("<font letterSpacing=\"3\">ab</font>", 100, 0, kHtml));
  EXPECT_DOUBLE_EQ(letters->TextWidth(), 26);  // the spacing follows each letter

  // Justified: a line that wraps reaches the right margin; the paragraph's last does not.
  EditTextPlan justify = BoxField("ab ab ab", 64, kWordWrap, kHasLayout);
  // Align 3 justifies. "ab ab ab" is 70 pixels against the 60 the box leaves, so "ab ab" (45) is
  // stretched to 60 and the last line keeps its 20.
  justify.align = 3;
  Field justified(justify);
  ASSERT_EQ(justified->LineCount(), 2u);
  EXPECT_DOUBLE_EQ(justified->Line(0).width, 60);
  EXPECT_DOUBLE_EQ(justified->Line(1).width, 20);
}

TEST(SwfEditText, AutoSizeFitsTheBoxToTheText) {
  struct Case {
    swf::AutoSize mode;
    bool wrap;
    int32_t xMin, xMax, yMax;  // twips; the box starts at (10, 10) pixels, 100 x 100
  };
  const Case cases[] = {
      {swf::AutoSize::None, false, 200, 2200, 2200},
      {swf::AutoSize::Left, false, 200, 880, 680},
      {swf::AutoSize::Right, false, 1520, 2200, 680},
      {swf::AutoSize::Center, false, 860, 1540, 680},
      {swf::AutoSize::Left, true, 200, 2200, 680},  // a wrapping field keeps its width
  };
  for (const Case& c : cases) {
    EditTextPlan design = BoxField("abc", 110, c.wrap ? kWordWrap : 0);
    design.left = design.top = 10;
    design.bottom = 110;
    Field field(design);
    field->SetAutoSize(c.mode);
    const swf::SwfRect b = field->Bounds();
    EXPECT_EQ(b.xMin, c.xMin) << static_cast<int>(c.mode);
    EXPECT_EQ(b.xMax, c.xMax) << static_cast<int>(c.mode);
    EXPECT_EQ(b.yMin, 200);
    EXPECT_EQ(b.yMax, c.yMax) << static_cast<int>(c.mode);
  }
  // "ab" is 20 + 4 pixels, 480 twips, from a left edge of 0.
  Field flagged(BoxField("ab", 100, 0, kAutoSize));  // the definition's flag sizes from the left
  EXPECT_EQ(flagged->GetAutoSize(), swf::AutoSize::Left);
  EXPECT_EQ(flagged->Bounds().xMax, 480);
}

// Scroll numbers are 1-based. A 44-pixel box fits two 20-pixel lines plus the 4 pixels around
// them, so five lines give a MaxScroll of 5 - 2 + 1 = 4 and a BottomScroll one past Scroll.
// SetScroll clamps into [1, MaxScroll], both above and below.
TEST(SwfEditText, ScrollingShowsTheLinesThatFit) {
  EditTextPlan design = BoxField("a\rb\rc\rd\re", 100, kMultiline);
  design.bottom = 44;  // room for two lines
  Field field(design);
  EXPECT_EQ(field->Scroll(), 1);
  EXPECT_EQ(field->BottomScroll(), 2);
  EXPECT_EQ(field->MaxScroll(), 4);
  field->SetScroll(3);
  EXPECT_EQ(field->Scroll(), 3);
  EXPECT_EQ(field->BottomScroll(), 4);
  field->SetScroll(99);
  EXPECT_EQ(field->Scroll(), 4);
  field->SetScroll(-5);
  EXPECT_EQ(field->Scroll(), 1);
  // What is drawn is what is shown: two lines of one glyph each.
  EXPECT_EQ(field->Paint().size(), 2u);
  // Replacing the text lays it out again, and one line cannot scroll.
  field->SetText("a");
  EXPECT_EQ(field->MaxScroll(), 1);
}

TEST(SwfEditText, HtmlSetsFormatsParagraphsAndEntities) {
  swf::TextFormat base;
  base.font = "Base";
  base.size = 10;
  struct Case {
    const char* html;
    const char32_t* text;
  };
  // Named and numeric entities are decoded, an unknown one or a lone ampersand stays as written;
  // p, br in any case and li each end a paragraph; tags not understood vanish but keep their text;
  // a line break of either form becomes one carriage return; an unfinished tag at the end is
  // dropped.
  const Case texts[] = {
      {"&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&bg;&", U"<&>\"'AB&bg;&"},
      {"<p>one</p><p>two</p>", U"one\rtwo"},
      {"a<br>b<BR/>c", U"a\rb\rc"},
      {"<li>x</li><li>y</li>z", U"x\ry\rz"},
      {"<span class='q'>kept</span><img src='x.png'>", U"kept"},
      {"line\r\nnext\nlast", U"line\rnext\rlast"},
      {"cut <b", U"cut "},
  };
  for (const Case& c : texts)
    EXPECT_EQ(swf::ParseHtml(c.html, base, true, 1000).text, std::u32string(c.text)) << c.html;

  // The p's centre alignment ends with the p, so the textformat paragraph after it is
  // left-aligned; size "+2" is taken from the base size 10, giving 12. Index 4 is 'd', since index
  // 3 is the paragraph break.
  const swf::StyledText styled = swf::ParseHtml(
      "<p align=\"center\"><font face=\"Box\" size=\"30\" color=\"#ff0000\"><b>A</b><i><u>b</u></i></font>"
      "<font size=\"+2\"><a href=\"http://x/\" target=\"_blank\">c</a></font></p>"
      "<textformat leftmargin=\"10\" indent=\"5\" leading=\"2\"><li>d</li></textformat>",
      base, true, 1000);
  ASSERT_EQ(styled.text, U"Abc\rd");
  const swf::TextFormat& a = styled.FormatAt(0, base);
  EXPECT_EQ(a.font, "Box");
  EXPECT_EQ(a.size, 30);
  EXPECT_EQ(a.colour.r, 255);
  EXPECT_EQ(a.colour.g, 0);
  EXPECT_TRUE(a.bold && !a.italic);
  EXPECT_EQ(a.align, swf::TextAlign::Center);
  const swf::TextFormat& b = styled.FormatAt(1, base);
  EXPECT_TRUE(b.italic && b.underline && !b.bold);
  const swf::TextFormat& c = styled.FormatAt(2, base);
  EXPECT_EQ(c.size, 12);
  EXPECT_EQ(c.url, "http://x/");
  EXPECT_EQ(c.target, "_blank");
  const swf::TextFormat& d = styled.FormatAt(4, base);
  EXPECT_TRUE(d.bullet);
  EXPECT_EQ(d.leftMargin, 10);
  EXPECT_EQ(d.indent, 5);
  EXPECT_EQ(d.leading, 2);
  EXPECT_EQ(d.align, swf::TextAlign::Left);

  // What a field reports reads back to the same text and formats.
  const swf::StyledText again = swf::ParseHtml(swf::ToHtml(styled), base, true, 1000);
  EXPECT_EQ(again.text, styled.text);
  for (size_t i = 0; i < styled.text.size(); ++i) {
    if (styled.text[i] == U'\r') continue;
    EXPECT_TRUE(again.FormatAt(i, base) == styled.FormatAt(i, base)) << "character " << i;
  }
}

// Two fonts share the name "Box", the one with id 3 made bold; the field is built from its
// definition alone, without placing it.
TEST(SwfEditText, HtmlFieldsPickTheEmbeddedFontOfEachStyle) {
  MoviePlan plan;
  EditTextPlan design = BoxField("<b>ab</b>a", 100, 0, kHtml);
  plan.frameTags[0] = {BoxFont(1, "Box"), BoxFont(3, "Box", true), EditText(2, design)};
  auto movie = swf::LoadDocument(MakeSwf(plan));
  swf::TextField field(*movie->Find(2)->editText, *movie);
  // Paint entries point into the fonts' glyph tables, so the test compares addresses to tell which
  // font drew each letter.
  const auto& paint = field.Paint();
  ASSERT_EQ(paint.size(), 3u);
  EXPECT_EQ(paint[0].shape, &movie->Find(3)->font->glyphs[0]);  // bold 'a'
  EXPECT_EQ(paint[2].shape, &movie->Find(1)->font->glyphs[0]);  // regular 'a'
  // The second glyph sits one box letter, 10 pixels or 200 twips, after the first.
  EXPECT_DOUBLE_EQ(paint[1].matrix.tx - paint[0].matrix.tx, 200);  // 10 pixels on
}

TEST(SwfEditText, DeviceFontsComeFromTheShippedFiles) {
  // Faces are loaded from the font files in FontDirectory; if none are found, the message below
  // names that directory.
  swf::GlyphFace* sans = swf::DeviceFace("_sans", false, false);
  swf::GlyphFace* serif = swf::DeviceFace("Times New Roman", false, false);
  swf::GlyphFace* mono = swf::DeviceFace("_typewriter", false, false);
  ASSERT_TRUE(sans && serif && mono) << "no device fonts in " << swf::FontDirectory();
  EXPECT_NE(sans, serif);
  // A generic name and the family it stands for return the same face, while bold and italic ask
  // for faces of their own.
  EXPECT_EQ(mono, swf::DeviceFace("Courier New", false, false));
  EXPECT_NE(sans, swf::DeviceFace("_sans", true, false));
  EXPECT_NE(sans, swf::DeviceFace("_sans", false, true));
  // The typewriter face is monospaced, so 'i' and 'W' advance alike; the sans face is not.
  const int i = mono->Glyph(U'i'), w = mono->Glyph(U'W');
  ASSERT_GE(i, 0);
  EXPECT_EQ(mono->Advance(i), mono->Advance(w));
  EXPECT_LT(sans->Advance(sans->Glyph(U'i')), sans->Advance(sans->Glyph(U'W')));
  const swf::Shape* outline = sans->Outline(sans->Glyph(U'o'));
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->paths.size(), 2u);  // the outside and the hole
  // A code point with no glyph gives -1 rather than a glyph index.
  EXPECT_EQ(sans->Glyph(0x10ffff), -1);

  // A password field shows one asterisk per character, in the device font.
  EditTextPlan design = BoxField("pass", 100, kPassword);
  // Clearing flags2 drops kUseOutlines, so the field draws in a device face, not the box font.
  design.flags2 = 0;  // device fonts
  Field field(design);
  // The stored text stays as typed; only what is drawn is masked.
  EXPECT_EQ(field->Text(), "pass");
  const swf::Shape* star = sans->Outline(sans->Glyph(U'*'));
  swf::GlyphFace* face = swf::DeviceFace("Box", false, false);
  ASSERT_EQ(field->Paint().size(), 4u);
  for (const swf::TextPaint& p : field->Paint()) EXPECT_EQ(p.shape, face->Outline(face->Glyph(U'*')));
  EXPECT_EQ(face, sans);  // an unknown name draws in the sans face
  EXPECT_TRUE(star);
}

// The field runs from (10, 10) to (70, 40) pixels with opaque red text and a border, on a
// blue-grey stage; inside the border the field is white, as the samples between and above the
// letters show.
TEST(SwfEditText, FieldsAreDrawnWithTextBorderAndBackground) {
  EditTextPlan design = BoxField("ab", 70, kHasColour, kBorder);
  design.left = design.top = 10;
  design.bottom = 40;
  design.rgba = 0xff0000ff;
  MoviePlan plan;
  plan.widthPixels = 100;
  plan.heightPixels = 50;
  plan.background = 0x336699;
  plan.frameTags[0] = {BoxFont(1, "Box"), EditText(2, design), Place(2, 1, 0, 0)};
  swf::Image picture;
  ASSERT_TRUE(swf::RenderMovieFrame(swf::LoadDocument(MakeSwf(plan)), 1, 100, 50, swf::Quality::Low, picture));
  const auto at = [&](int x, int y) {
    // Pixels are stored row by row, 100 to a row, 4 bytes each; at drops the alpha and packs red,
    // green and blue into 0xRRGGBB.
    const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * 100 + x) * 4];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  };
  // The glyphs stand on the baseline 2 + 15.6 pixels down, 2 pixels in.
  struct Case { int x, y; uint32_t colour; };
  const Case cases[] = {
      {14, 25, 0xff0000}, {19, 20, 0xff0000}, {24, 25, 0xff0000},  // 'a' and 'b'
      {21, 25, 0xffffff}, {14, 14, 0xffffff},                      // between them, above them
      {10, 10, 0x000000}, {70, 40, 0x000000}, {35, 10, 0x000000},   // the border, on both edges' pixels
      {5, 5, 0x336699},   {71, 41, 0x336699},                        // outside it
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// Each part here checks only that the extremes are bounded and that loading and drawing still
// succeed.
TEST(SwfEditTextFuzz, AbsurdSizesHugeTextsAndLyingLengthsStayBounded) {
  // Sizes: clamped, so a field at a huge size still lays out and draws.
  Field huge(BoxField("<font size=\"99999999\">ab</font><font size=\"-99999\">c</font>", 100, 0, kHtml));
  // This bound on the width can hold only if the huge size is clamped before layout.
  EXPECT_LE(huge->TextWidth(), 2 * 2048.0 * 0.5 + 1);
  swf::Image picture;
  ASSERT_TRUE(swf::RenderMovieFrame(FieldMovie(BoxField("<font size=\"99999999\">ab</font>", 100, 0, kHtml)), 1, 64,
                                    64, swf::Quality::High, picture));

  // A megabyte of text: kept to the field's bound, drawn to its own.
  Field big(BoxField(std::string(1 << 20, 'a'), 100, kWordWrap | kMultiline));
  // A million characters are cut to the field's limit when the field is made.
  EXPECT_LE(big->Text().size(), swf::kMaxFieldChars);
  // An enormous box makes every kept line visible, so the count of drawn glyphs rests on
  // kMaxDrawnGlyphs alone.
  big->SetSize(2000000, 2000000);
  EXPECT_LE(big->Paint().size(), swf::kMaxDrawnGlyphs + 2);
  // A million '<' with no closing tag, then text, still leaves a bounded text.
  big->SetHtmlText(std::string(1 << 20, '<') + std::string(1 << 18, 'b'));
  EXPECT_LE(big->Text().size(), swf::kMaxFieldChars);

  // Lying lengths: a text without its end, a font whose tables run out.
  std::string cut = EditText(2, BoxField("abcdef", 100));
  cut.resize(cut.size() - 4);
  cut[0] = static_cast<char>((cut[0] & 0xc0) | (cut.size() - 2));
  // The font loses its last 30 bytes; Tag 48 wraps what follows its first six bytes with a length
  // that fits, so only the font's own tables run out.
  std::string font = BoxFont(1, "Box");
  font.resize(font.size() - 30);
  MoviePlan plan;
  plan.frameTags[0] = {Tag(48, font.substr(6)), cut, Place(2, 1, 0, 0)};
  std::shared_ptr<const swf::Document> movie = swf::LoadDocument(MakeSwf(plan));
  ASSERT_TRUE(movie->header.ok());
  ASSERT_TRUE(swf::RenderMovieFrame(movie, 1, 64, 64, swf::Quality::High, picture));
  // The field may be dropped; if it is kept, its text stops where the bytes do and the font has no
  // advance without a glyph.
  if (const swf::Character* field = movie->Find(2)) {
    EXPECT_EQ(field->editText->text, "abc");
    const swf::Character* f = movie->Find(1);
    ASSERT_TRUE(f);
    EXPECT_LE(f->font->advances.size(), f->font->glyphs.size());
  }
}
