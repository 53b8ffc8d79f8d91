// Our scan-line rasteriser beside cairo's image surface on the same filled
// and stroked paths: the shapes of the corpus movies at stage size, solid
// colours, anti-aliased, into a fresh picture each time.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "swf/paint.h"
#include "swf/path.h"
#include "swf/raster.h"
#include "swf/swfDocument.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// One edge in stage pixels: a straight line from a to b, or, when curve is set, a quadratic from a
// to b with c as its control point; c is carried but not drawn for lines.
struct Seg {
  swf::Point a, c, b;
  bool curve;
};

// One fill or one line style of a shape, ready for both renderers: a stroke uses width in pixels,
// a fill uses nonZero to choose its fill rule, and rgba holds channels from 0 to 1.
struct BenchPath {
  std::vector<std::vector<Seg>> contours;
  bool stroke = false;
  bool nonZero = false;
  double width = 1;
  double rgba[4] = {0, 0, 0, 1};
};

// A shape's picture size in pixels and its paths in the order they are drawn: fills first, then
// lines.
struct Scene {
  int width = 0, height = 0;
  std::vector<BenchPath> paths;
};

// Edges of one fill joined end to start into closed contours, as a path
// library wants them.
std::vector<std::vector<Seg>> Chain(std::vector<Seg> edges) {
  std::vector<std::vector<Seg>> out;
  // Edge starts keyed at 1/64 pixel, so ends that differ only by rounding still meet: 10.004 and
  // 10.001 both give 640.
  std::multimap<std::pair<long, long>, size_t> starts;
  auto key = [](swf::Point p) { return std::make_pair(std::lround(p.x * 64), std::lround(p.y * 64)); };
  for (size_t i = 0; i < edges.size(); ++i) starts.emplace(key(edges[i].a), i);
  std::vector<bool> used(edges.size(), false);
  for (size_t i = 0; i < edges.size(); ++i) {
    if (used[i]) continue;
    std::vector<Seg> contour;
    size_t at = i;
    while (true) {
      used[at] = true;
      contour.push_back(edges[at]);
      // A multimap because several edges can start at one point; the first unused one is taken and
      // its entry erased, so later lookups at that point skip it.
      auto range = starts.equal_range(key(edges[at].b));
      size_t next = edges.size();
      for (auto it = range.first; it != range.second; ++it)
        if (!used[it->second]) {
          next = it->second;
          starts.erase(it);
          break;
        }
      // No unused edge starts where this one ends, so the contour stops here; whether it came back
      // to its first point is not checked.
      if (next == edges.size()) break;
      at = next;
    }
    out.push_back(std::move(contour));
  }
  return out;
}

Scene LoadScene(const fs::path& movie) {
  Scene scene;
  auto doc = swf::LoadDocument(testsupport::ReadFileBytes(movie.string()));
  if (!doc->header.ok()) return scene;
  // Frame size is in twips, 20 to a pixel: 8000 twips gives a 400-pixel stage.
  scene.width = doc->header.frameSize.Width() / 20;
  scene.height = doc->header.frameSize.Height() / 20;
  for (const auto& [id, ch] : doc->dictionary) {
    if (ch.kind != swf::CharacterKind::Shape) continue;
    const swf::Shape& shape = *ch.shape;
    // Shape twips to stage pixels, with the shape's bounds moved onto the stage.
    const double ox = -shape.bounds.xMin / 20.0, oy = -shape.bounds.yMin / 20.0;
    auto map = [&](int32_t x, int32_t y) { return swf::Point{x / 20.0 + ox, y / 20.0 + oy}; };
    // Edges that have this fill as fill0 are reversed, so each edge of a fill runs the same way
    // round it and one edge's end meets the next one's start for Chain.
    auto seg = [&](const swf::Edge& e, bool reversed) {
      Seg s{map(e.x0, e.y0), map(e.cx, e.cy), map(e.x1, e.y1), e.curve};
      if (reversed) std::swap(s.a, s.b);
      return s;
    };
    // Style numbers count from 1, so style f is fills[f - 1].
    for (size_t f = 1; f <= shape.fills.size(); ++f) {
      std::vector<Seg> edges;
      for (const swf::SubPath& p : shape.paths) {
        if (p.fill1 == f)
          for (const swf::Edge& e : p.edges) edges.push_back(seg(e, false));
        if (p.fill0 == f)
          for (const swf::Edge& e : p.edges) edges.push_back(seg(e, true));
      }
      if (edges.empty()) continue;
      BenchPath path;
      path.nonZero = shape.nonZero;
      path.contours = Chain(std::move(edges));
      const swf::Rgba c = shape.fills[f - 1].colour;
      // Alpha is forced to 1, so every fill is drawn opaque.
      path.rgba[0] = c.r / 255.0, path.rgba[1] = c.g / 255.0, path.rgba[2] = c.b / 255.0, path.rgba[3] = 1;
      scene.paths.push_back(std::move(path));
    }
    for (size_t l = 1; l <= shape.lines.size(); ++l) {
      BenchPath path;
      path.stroke = true;
      // Twips to pixels with a floor of one pixel: a 10-twip line, half a pixel, is drawn 1 pixel
      // wide.
      path.width = std::max(1.0, shape.lines[l - 1].width / 20.0);
      for (const swf::SubPath& p : shape.paths) {
        if (p.line != l) continue;
        std::vector<Seg> run;
        for (const swf::Edge& e : p.edges) {
          const Seg s = seg(e, false);
          // A gap larger than 1e-9 between the last end and the next start begins a new contour,
          // so a stroke is never drawn across a jump.
          if (!run.empty() && (std::fabs(run.back().b.x - s.a.x) > 1e-9 || std::fabs(run.back().b.y - s.a.y) > 1e-9)) {
            path.contours.push_back(std::move(run));
            run.clear();
          }
          run.push_back(s);
        }
        if (!run.empty()) path.contours.push_back(std::move(run));
      }
      if (!path.contours.empty()) scene.paths.push_back(std::move(path));
    }
  }
  return scene;
}

std::vector<Scene>& Scenes() {
  // Built on the first call and shared by both benchmarks, so loading the corpus is not timed.
  static std::vector<Scene> scenes = [] {
    std::vector<Scene> out;
    const fs::path visual = fs::path(REELKEEP_CORPUS_DIR) / "swf-visual" / "dev";
    if (!fs::exists(visual)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(visual)) {
      if (entry.path().filename() != "test.swf") continue;
      Scene scene = LoadScene(entry.path());
      // Keeps only scenes with paths and with each side between 1 and 2048 pixels.
      if (scene.width > 0 && scene.height > 0 && scene.width <= 2048 && scene.height <= 2048 && !scene.paths.empty())
        out.push_back(std::move(scene));
    }
    return out;
  }();
  return scenes;
}

void SwfRenderOurs(benchmark::State& state) {
  std::vector<Scene>& scenes = Scenes();
  if (scenes.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  // Rasteriser, path, stroker and polyline are reused over every path and cleared before each use.
  swf::Rasterizer raster;
  swf::Path path;
  swf::Stroker stroker;
  swf::Polyline line;
  for (auto _ : state) {
    for (const Scene& scene : scenes) {
      swf::Image picture;
      picture.width = scene.width;
      picture.height = scene.height;
      // A fresh, all-zero picture for each scene, as cairo gets a new surface.
      picture.rgba.assign(static_cast<size_t>(scene.width) * scene.height * 4, 0);
      for (const BenchPath& bench : scene.paths) {
        path.Clear();
        if (bench.stroke) {
          for (const auto& contour : bench.contours) {
            // Joins as the renderer makes them: round where segments meet,
            // plain between the pieces of one flattened curve.
            line.Clear();
            line.Add(contour.front().a, true);
            for (const Seg& s : contour) {
              // A curve is flattened into QuadPieces pieces sampled at i / n; only the last point
              // of each segment is flagged, which marks where segments meet.
              const int n = s.curve ? swf::QuadPieces(s.a, s.c, s.b) : 1;
              for (int i = 1; i <= n; ++i) line.Add(s.curve ? swf::QuadAt(s.a, s.c, s.b, double(i) / n) : s.b, i == n);
            }
            stroker.Stroke(line, swf::StrokeStyle{bench.width}, 1, path);
          }
        } else {
          for (const auto& contour : bench.contours)
            for (const Seg& s : contour) {
              if (s.curve) path.AddQuad(s.a, s.c, s.b);
              else path.AddLine(s.a, s.b);
            }
        }
        // Reset for every path, since each path is filled with its own colour.
        raster.Reset(scene.width, scene.height, true);
        raster.Add(path);
        swf::Paint paint;
        // Channels go back from 0 to 1 to 0 to 255 by truncation: 0.5 gives 127.
        paint.colour = swf::Pack(static_cast<int>(bench.rgba[0] * 255), static_cast<int>(bench.rgba[1] * 255),
                                 static_cast<int>(bench.rgba[2] * 255), static_cast<int>(bench.rgba[3] * 255));
        swf::Painter painter(picture, paint, nullptr);
        // Strokes pass the same flag as non-zero fills; only even-odd fills pass false.
        raster.Fill(bench.stroke || bench.nonZero, painter);
      }
      benchmark::DoNotOptimize(picture.rgba.data());
    }
  }
}

void SwfRenderCairo(benchmark::State& state) {
  std::vector<Scene>& scenes = Scenes();
  if (scenes.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  for (auto _ : state) {
    for (const Scene& scene : scenes) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.width, scene.height);
      cairo_t* cr = cairo_create(surface);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      for (const BenchPath& path : scene.paths) {
        cairo_new_path(cr);
        for (const auto& contour : path.contours) {
          cairo_move_to(cr, contour.front().a.x, contour.front().a.y);
          for (const Seg& s : contour) {
            // With a=(0,0), c=(3,0), b=(3,3) the cubic's control points are (2,0) and (3,1), two
            // thirds of the way from each end toward c.
            if (s.curve) {  // the quadratic as the cubic that is the same curve
              cairo_curve_to(cr, s.a.x + 2.0 / 3 * (s.c.x - s.a.x), s.a.y + 2.0 / 3 * (s.c.y - s.a.y),
                             s.b.x + 2.0 / 3 * (s.c.x - s.b.x), s.b.y + 2.0 / 3 * (s.c.y - s.b.y), s.b.x, s.b.y);
            } else {
              cairo_line_to(cr, s.b.x, s.b.y);
            }
          }
          // Only fills are closed; strokes stay open so their ends get caps.
          if (!path.stroke) cairo_close_path(cr);
        }
        cairo_set_source_rgba(cr, path.rgba[0], path.rgba[1], path.rgba[2], path.rgba[3]);
        if (path.stroke) {
          cairo_set_line_width(cr, path.width);
          // Round caps and joins, to match the round joins the stroker is given.
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_stroke(cr);
        } else {
          cairo_set_fill_rule(cr, path.nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
          cairo_fill(cr);
        }
      }
      // Flushed so all drawing is finished before the pixel data is read.
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  }
}

}  // namespace

// Each benchmark runs for at least one second, over every scene in each iteration.
BENCHMARK(SwfRenderOurs)->Name("swf_render_vs_cairo/ours")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SwfRenderCairo)->Name("swf_render_vs_cairo/peer")->Unit(benchmark::kMillisecond)->MinTime(1.0);
