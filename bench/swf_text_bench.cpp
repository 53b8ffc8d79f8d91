// Edit-text fields laid out and drawn by our renderer beside cairo drawing
// the same strings with the same font through FreeType: the corpus movies
// whose frame shows only text fields, at stage size, anti-aliased, into a
// fresh picture each time. Both sides use the shipped device font (the
// movies' fields are switched to it), so both draw DejaVu outlines; ours
// lays the text out again each time from the field's definition and draws
// the stage through the renderer, cairo is handed each line's runs. Both
// keep what a program keeps between pictures: cairo its faces, ours the
// renderer and the fonts.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/displayList.h"
#include "swf/editText.h"
#include "swf/renderer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// One run of one line: a string in one font, size and colour.
struct Run {
  std::string file;  // the font file
  double size = 12;
  swf::Rgba colour;
  double x = 0, y = 0;  // where the run's baseline starts, in stage pixels
  bool continues = false;  // goes on where the run before it ended
  std::string utf8;
};

struct TextScene {
  std::shared_ptr<const swf::Document> movie;
  std::unique_ptr<swf::DisplayObject> stage;  // the placed fields
  std::unique_ptr<swf::Renderer> renderer;
  int width = 0, height = 0;
  uint32_t background = 0xffffff;
  std::vector<Run> runs;
};

// The runs cairo draws for a field placed at (x, y) stage pixels.
void AddRuns(swf::TextField& field, double x, double y, std::vector<Run>& runs) {
  const swf::StyledText& text = field.Styled();
  const swf::SwfRect box = field.Bounds();
  const swf::TextFormat fallback;
  for (int n = field.Scroll() - 1; n < field.BottomScroll(); ++n) {
    const swf::LineMetrics& line = field.Line(n);
    bool first = true;
    for (const swf::TextSpan& span : text.spans) {
      const size_t from = std::max(span.start, line.firstChar), to = std::min(span.end, line.endChar);
      if (from >= to) continue;
      Run run;
      run.file = swf::DeviceFontFile(span.format.font, span.format.bold, span.format.italic);
      run.size = span.format.size;
      run.colour = span.format.colour;
      run.x = x + box.xMin / 20.0 + line.x;
      run.y = y + box.yMin / 20.0 + line.top + line.ascent;
      run.continues = !first;
      run.utf8 = swf::EncodeUtf8(std::u32string_view(text.text).substr(from, to - from));
      runs.push_back(std::move(run));
      first = false;
    }
  }
}

// A movie whose first frame places only edit text, its fields switched to device fonts.
bool LoadScene(const fs::path& path, TextScene& scene) {
  std::unique_ptr<swf::Document> doc = swf::LoadDocument(testsupport::ReadFileBytes(path.string()));
  if (!doc->header.ok() || doc->root.frames.empty()) return false;
  std::vector<std::pair<uint16_t, swf::Matrix>> fields;
  for (const swf::FrameOp& op : doc->root.frames[0]) {
    if (op.remove || !op.place.hasCharacter) continue;
    const swf::Character* ch = doc->Find(op.place.characterId);
    if (!ch || ch->kind != swf::CharacterKind::EditText) return false;
    if (!ch->editText->text.empty()) fields.emplace_back(op.place.characterId, op.place.matrix);
  }
  if (fields.empty()) return false;
  for (auto& [id, ch] : doc->dictionary)
    if (ch.kind == swf::CharacterKind::EditText) ch.editText->useOutlines = false;
  scene.width = doc->header.frameSize.Width() / 20;
  scene.height = doc->header.frameSize.Height() / 20;
  if (doc->header.hasBackground) scene.background = doc->header.background;
  scene.movie = std::move(doc);
  scene.stage = std::make_unique<swf::DisplayObject>();
  scene.stage->clip = std::make_unique<swf::Clip>();
  int depth = 0;
  for (const auto& [id, matrix] : fields) {
    swf::DisplayObject& placed = scene.stage->clip->list[++depth];
    placed.ch = scene.movie->Find(id);
    placed.id = id;
    placed.matrix = matrix;
    swf::TextField field(*placed.ch->editText, *scene.movie);
    AddRuns(field, matrix.tx / 20, matrix.ty / 20, scene.runs);
  }
  scene.renderer = std::make_unique<swf::Renderer>(scene.movie);
  return scene.width > 0 && scene.height > 0;
}

std::vector<TextScene>& Scenes() {
  static std::vector<TextScene> scenes = [] {
    std::vector<TextScene> out;
    const fs::path visual = fs::path(REELKEEP_CORPUS_DIR) / "swf-visual" / "dev";
    if (!fs::exists(visual)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(visual)) {
      TextScene scene;
      if (entry.path().filename() == "test.swf" && LoadScene(entry.path(), scene)) out.push_back(std::move(scene));
    }
    return out;
  }();
  return scenes;
}

void SwfTextOurs(benchmark::State& state) {
  std::vector<TextScene>& scenes = Scenes();
  if (scenes.empty()) {
    state.SkipWithError("no text movies in the corpus");
    return;
  }
  for (auto _ : state) {
    for (const TextScene& scene : scenes) {
      for (auto& [depth, placed] : scene.stage->clip->list)
        placed.field = std::make_unique<swf::TextField>(*placed.ch->editText, *scene.movie);
      swf::Image picture;
      picture.width = scene.width;
      picture.height = scene.height;
      scene.renderer->Render(*scene.stage, picture, swf::Quality::High);
      benchmark::DoNotOptimize(picture.rgba.data());
    }
  }
}

// cairo's faces for the font files, made once as an application would.
class CairoFaces {
 public:
  CairoFaces() { FT_Init_FreeType(&library_); }
  ~CairoFaces() {
    for (auto& [file, face] : faces_) cairo_font_face_destroy(face);
    // The FT faces belong to cairo's faces now; the library outlives the run.
  }
  cairo_font_face_t* Face(const std::string& file) {
    cairo_font_face_t*& face = faces_[file];
    if (!face) {
      FT_Face ft = nullptr;
      if (FT_New_Face(library_, file.c_str(), 0, &ft) != 0) return nullptr;
      face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    }
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, cairo_font_face_t*> faces_;
};

void SwfTextCairo(benchmark::State& state) {
  std::vector<TextScene>& scenes = Scenes();
  if (scenes.empty()) {
    state.SkipWithError("no text movies in the corpus");
    return;
  }
  static CairoFaces faces;
  // Outlines as they are, as ours draws them: no hinting, grey anti-aliasing.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  for (auto _ : state) {
    for (const TextScene& scene : scenes) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.width, scene.height);
      cairo_t* cr = cairo_create(surface);
      cairo_set_font_options(cr, options);
      cairo_set_source_rgb(cr, (scene.background >> 16 & 255) / 255.0, (scene.background >> 8 & 255) / 255.0,
                           (scene.background & 255) / 255.0);
      cairo_paint(cr);
      for (const Run& run : scene.runs) {
        cairo_set_font_face(cr, faces.Face(run.file));
        cairo_set_font_size(cr, run.size);
        cairo_set_source_rgba(cr, run.colour.r / 255.0, run.colour.g / 255.0, run.colour.b / 255.0, run.colour.a / 255.0);
        if (!run.continues) cairo_move_to(cr, run.x, run.y);
        cairo_show_text(cr, run.utf8.c_str());
      }
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  }
  cairo_font_options_destroy(options);
}

}  // namespace

BENCHMARK(SwfTextOurs)->Name("swf_text_vs_freetype_cairo/ours")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SwfTextCairo)->Name("swf_text_vs_freetype_cairo/peer")->Unit(benchmark::kMillisecond)->MinTime(1.0);
