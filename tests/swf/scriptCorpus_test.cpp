// The script corpus: movies with the trace output Flash Player printed for
// them, played through swfrun's code path and compared line by line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "swf/scriptRun.h"
#include "tests/support/TextLines.h"

namespace fs = std::filesystem;

namespace {

// Movies that do not pass yet, and why.
const std::map<std::string, std::string> kExpectedFailures = {
    {"goto_frame2", "prints \"11\" where Flash Player prints \"24\""},
    {"looping_child_swf9", "prints \"sprite 24, frame 1\" where Flash Player prints \"sprite 18, frame 2\""},
    {"o", "prints \"undefined\" where Flash Player prints \"null\""},
    {"removed_base_clip_tell_target", "leaves out \"GOOD!\" that Flash Player prints"},
    {"shared_stack", "prints \"undefined\" where Flash Player prints \"  value from frame 1/1\""},
    {"waitforframe", "prints \"/// frame 16001 marked as loaded\" where Flash Player prints \"/// target frame 0 marked as loaded\""},
    {"array_enumerate", "prints \"array[foo]: foo\" where Flash Player prints \"array[5]: elem 5\""},
    {"define_function2_preload", "prints \"[object Object]\" where Flash Player prints \"[type Object]\""},
    {"define_function2_preload_order", "prints \"undefined\" where Flash Player prints \"[type Object]\""},
    {"infinite_recursion_function", "prints \"// start of recursive() function\" that Flash Player does not"},
    {"infinite_recursion_function_in_setter", "prints \"// start of setter() function\" where Flash Player prints \"end\""},
    {"root_global_parent", "prints \"false\" where Flash Player prints \"true\""},
    {"string_paths_hidden", "prints \"undefined\" where Flash Player prints \"_level0\""},
    {"swf6_case_insensitive", "prints \"undefined\" where Flash Player prints \"_level0.clipäǱ\""},
    {"virtual_property_recursion_scope", "leaves out \"calls: 0,65, 33\" that Flash Player prints"},
    {"waitforframe2", "prints \"/// frame 16002 marked as loaded\" where Flash Player prints \"/// frame 16002.5 marked as loaded\""},
    {"watch_proto_recursion", "prints \"watcher returning\" that Flash Player does not"},
    {"watch_virtual_property_proto", "prints \"old_val: undefined\" where Flash Player prints \"old_val: 3\""},
    {"array_constructor", "prints \"0\" where Flash Player prints \"-1\""},
    {"array_shift", "ASSetPropFlags does not reach array elements"},
    {"clip_constructors", "prints \"Foo2:\" where Flash Player prints \"Foo:\""},
    {"color", "prints \"undefined\" where Flash Player prints \"_level0.mc\""},
    {"function_base_clip_removed", "prints \"base: undefined\" where Flash Player prints \"base: /clip1\""},
    {"issue_9885", "leaves out \"foo\" that Flash Player prints"},
    {"local_to_global", "prints \"209.9\" where Flash Player prints \"209.95\""},
    {"movieclip_getbounds", "prints \"72.45\" where Flash Player prints \"72.5\""},
    {"path_string", "prints \"undefined\" where Flash Player prints \"_level0.clip1.clip2.clip3\""},
    {"place_and_lookup", "prints \"prop: placedSprite\" where Flash Player prints \"prop: placedVideo\""},
    {"placeobject_all_event_flags", "prints \"mc3.on(initialize,construct)\" where Flash Player prints \"mc1.on(initialize,construct)\""},
    {"property_invalid_base_clip", "prints \"undefined\" where Flash Player prints \"123\""},
    {"removed_target_clip_scope", "prints \"scope = /target1\" where Flash Player prints \"scope = /base1\""},
    {"set_property_values-swf5", "prints \"toString\" where Flash Player prints \"0\""},
    {"set_property_values-swf7", "prints \"toString\" where Flash Player prints \"0\""},
    {"string_paths_other", "prints \"_level0.clipInstance2\" where Flash Player prints \"undefined\""},
    {"unload", "leaves out \"Unload clip5\" that Flash Player prints"},
    {"edittext_align", "prints \"159\" where Flash Player prints \"158\""},
    {"edittext_bullet", "prints \"163\" where Flash Player prints \"125\""},
    {"edittext_default_format", "prints \"null\" where Flash Player prints \"true\""},
    {"edittext_html_align_swf7", "prints \"    center\" where Flash Player prints \"    left\""},
    {"edittext_html_color", "prints \"  inner color: 123456\" where Flash Player prints \"  inner color: 2\""},
    {"edittext_html_condensewhite_swf7", "prints \"condenseWhite: undefined\" where Flash Player prints \"condenseWhite: false\""},
    {"edittext_html_condensewhite_swf8", "prints \"condenseWhite: undefined\" where Flash Player prints \"condenseWhite: false\""},
    {"edittext_html_roundtrip", "writes margins and indents into htmlText where Flash Player leaves them out"},
    {"edittext_margins", "prints \"390\" where Flash Player prints \"370\""},
    {"edittext_newline_stripping", "keeps the line break of text set on a single-line field, which Flash Player strips"},
    {"edittext_newlines", "prints \"164\" where Flash Player prints \"163\""},
    {"edittext_scroll", "prints \"1\" where Flash Player prints \"5\""},
    {"issue_3522", "prints \"\" where Flash Player prints \"Test\""},
    {"stylesheet", "prints \"transform NOT FOUND\" where Flash Player prints \"transform: DONT_ENUM | DONT_DELETE | READ_ONLY\""},
    {"tab_ordering_properties", "focus and Selection are not built"},
    {"textfield_cache_as_bitmap", "leaves out \"updated\" that Flash Player prints"},
    {"textfield_props_swf6", "prints \"Enumerated prototype\" where Flash Player prints \"styleSheet\""},
    {"textfield_props_swf7", "prints \"Enumerated prototype\" where Flash Player prints \"styleSheet\""},
    {"textfield_props_swf8", "prints \"Enumerated prototype\" where Flash Player prints \"styleSheet\""},
    {"textsnapshot_props_swf5", "prints \"[type Function]\" where Flash Player prints \"undefined\""},
    {"context_menu", "ContextMenu is not built"},
    {"selection_handlers", "leaves out \"button.onRollOver\" that Flash Player prints"},
    {"textfield_asbroadcaster", "prints \"undefined\" where Flash Player prints \"1\""},
    {"as_broadcaster_initialize", "what a movie would load is refused"},
    {"assetnativeaccessor_ids", "flash.filters objects are not built"},
    {"bitmap_data_hittest", "flash.geom.Point and Rectangle are not built"},
    {"bitmap_data_thorough-compare", "flash.geom.Rectangle is not built"},
    {"bitmap_data_thorough-fillRect", "flash.geom.Rectangle is not built"},
    {"bitmap_data_thorough-floodFill", "flash.geom.Rectangle is not built"},
    {"bitmap_data_thorough-scroll", "flash.geom.Rectangle is not built"},
    {"bitmap_data_threshold", "flash.geom.Point and Rectangle are not built"},
    {"clone_sprite_edittext", "flash.filters objects are not built"},
    {"coerce_to_object_monkeypatch", "leaves out \"Boolean getter called!\" that Flash Player prints"},
    {"displacementmapfilter_mappoint_throw_error", "flash.filters objects are not built"},
    {"extends_native_type", "MovieClip.transform is not built"},
    {"external_interface_toas_basic", "prints \"  _toAS: [object Object] -> null (null)\" where Flash Player prints \"  _toAS: [object Object] -> undefined (undefined)\""},
    {"external_interface_toxml_basic", "enumerates array elements by index where Flash Player enumerates them in the order they were set"},
    {"globals_swf6", "prints \"undefined\" where Flash Player prints \"[object Object]\""},
    {"globals_swf8", "prints \"undefined\" where Flash Player prints \"[object Object]\""},
    {"mcl_as_broadcaster", "what a movie would load is refused"},
    {"movieclip_setmask", "prints \"true\" where Flash Player prints \"false\""},
    {"netconnection_close", "what a movie would load is refused"},
    {"stage_scale_mode", "the corpus viewport is not given to the player, so Stage keeps the movie's size under noScale"},
};

// Movies not run at all: they stop the test process under the sanitizers.
const std::map<std::string, std::string> kNotRun = {
};

// One manifest row as the test uses it. name is the movie's folder under dev, frames is how many
// frames RunMovie plays, stratum groups movies for the per-stratum tallies, and notes is searched
// by ApproxOf for a tolerance.
struct Entry {
  std::string name, stratum, notes;
  int frames = 0;
};

// Reads a tab-separated manifest into entries in file order; a file that cannot be opened gives no
// lines and so an empty list. Only columns 1, 8, 9 and 14, counted from zero, are used, and
// std::stoi throws when column 8 does not start with a number.
std::vector<Entry> ReadManifest(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  // The first row holds column names, not a movie, so it is read and dropped before the loop.
  std::getline(in, line);  // the column names
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    // A row needs at least ten cells to hold the stratum at index 9; shorter rows, blank lines
    // included, are passed over without complaint.
    if (cells.size() < 10) continue;
    Entry e;
    e.name = cells[1];
    e.frames = std::stoi(cells[8]);
    e.stratum = cells[9];
    // A row of fewer than 15 cells has no notes column and gets an empty string, which ApproxOf
    // reads as exact comparison.
    e.notes = cells.size() > 14 ? cells[14] : "";
    entries.push_back(e);
  }
  return entries;
}

// Where the notes allow it, numbers may differ by epsilon: on lines that are
// a number alone (bare_numbers), or at any number (patterns), the rest exact.
struct Approx {
  // Negative means no tolerance, and SameLine then wants the lines equal character for character.
  double epsilon = -1;
  // When true, only lines that are one number each are compared loosely; when false, every number
  // inside a line may differ by up to epsilon.
  bool bare = false;
};

// Finds the first "approx(epsilon=E,MODE)" in the notes. E goes through std::stod, and MODE sets
// bare only when it is exactly bare_numbers; any other word means numbers anywhere in the line.
// For example "approx(epsilon=0.01,bare_numbers)" gives epsilon 0.01 with bare true, and notes
// without the pattern keep epsilon at -1. The regex is compiled on every call.
Approx ApproxOf(const std::string& notes) {
  Approx a;
  std::smatch m;
  if (std::regex_search(notes, m, std::regex(R"(approx\(epsilon=([^,]+),(\w+)\))"))) {
    a.epsilon = std::stod(m[1]);
    a.bare = m[2] == "bare_numbers";
  }
  return a;
}

// Lines equal as text always match, whatever the tolerance. Otherwise numbers are compared by
// absolute difference. NaN differs from everything under fabs, so tokens such as NaN or Infinity
// pass only through the text checks.
bool SameLine(const std::string& ours, const std::string& theirs, const Approx& approx) {
  if (ours == theirs) return true;
  if (approx.epsilon < 0) return false;
  // Digits inside words count as numbers too, so "clip1" against "clip2" matches under an epsilon
  // of 1 or more.
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?|NaN|-?Infinity)");
  if (approx.bare) {
    // In bare mode each whole line must be a single number; a line with any other text fails here
    // even if its numbers agree.
    if (!std::regex_match(ours, number) || !std::regex_match(theirs, number)) return false;
    return std::fabs(std::stod(ours) - std::stod(theirs)) <= approx.epsilon;
  }
  // Pattern mode walks the numbers of both lines in pairs, with atA and atB marking where the text
  // after the last matched number starts.
  std::sregex_iterator a(ours.begin(), ours.end(), number), b(theirs.begin(), theirs.end(), number), end;
  size_t atA = 0, atB = 0;
  for (; a != end && b != end; ++a, ++b) {
    // The text between numbers must be identical. For example ours "x: 209.9" and theirs "x:
    // 209.95" under epsilon 0.1 share the prefix "x: ", and their numbers are 0.05 apart, so they
    // match.
    if (ours.compare(atA, a->position() - atA, theirs, atB, b->position() - atB) != 0) return false;
    // The identical-text test keeps "Infinity" against "Infinity" matching, since their difference
    // is NaN.
    if (std::fabs(std::stod(a->str()) - std::stod(b->str())) > approx.epsilon && a->str() != b->str()) return false;
    atA = a->position() + a->length();
    atB = b->position() + b->length();
  }
  // Both lines must run out of numbers together and end in the same text; a number left over on
  // either side fails the line.
  return a == end && b == end && ours.compare(atA, std::string::npos, theirs, atB, std::string::npos) == 0;
}

// Reads the whole file as bytes; a missing file gives an empty string rather than an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Plays every manifest movie and compares its trace with output.txt. A movie outside
// kExpectedFailures must match. A movie listed there must not match, so one that starts passing is
// noticed and taken off the list. Movies in kNotRun count toward the totals without ever passing.
TEST(ScriptCorpus, MoviesTraceWhatFlashPlayerTraced) {
  const fs::path corpus = fs::path(REELKEEP_CORPUS_DIR) / "swf-avm1";
  // Without the corpus the test is skipped rather than failed.
  if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  // Keyed by stratum; operator[] starts a new stratum at zero passes and zero movies.
  std::map<std::string, std::pair<int, int>> strata;  // passes, movies
  int passes = 0, total = 0;
  for (const Entry& e : ReadManifest(corpus / "MANIFEST.tsv")) {
    const fs::path dir = corpus / "dev" / e.name;
    auto& [stratumPasses, stratumTotal] = strata[e.stratum];
    ++stratumTotal;
    ++total;
    // Skipped movies are already counted in the totals above, so the summary shows them as not
    // passing.
    if (const auto skipped = kNotRun.find(e.name); skipped != kNotRun.end()) {
      std::printf("%-40s %-10s not run (%s)\n", e.name.c_str(), e.stratum.c_str(), skipped->second.c_str());
      continue;
    }
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(ReadText(dir / "test.swf"));
    std::string output;
    // When the header is not ok nothing is played and output stays empty, so the movie is compared
    // as if it traced nothing.
    if (movie->header.ok())
      swf::RunMovie(movie, e.frames, [&](const std::string& line) { output += line + "\n"; });
    const std::vector<std::string> ours = testsupport::SplitLines(output),
                                   theirs = testsupport::SplitLines(ReadText(dir / "output.txt"));
    const Approx approx = ApproxOf(e.notes);
    // Different line counts fail at once; otherwise lines are compared in order and the loop stops
    // at the first mismatch.
    bool pass = ours.size() == theirs.size();
    size_t firstDiff = 0;
    for (; pass && firstDiff < ours.size(); ++firstDiff)
      if (!SameLine(ours[firstDiff], theirs[firstDiff], approx)) pass = false;
    if (pass) ++stratumPasses, ++passes;
    const auto expected = kExpectedFailures.find(e.name);
    // The temporary string behind c_str() lives until the end of the full expression, so printf
    // reads valid text.
    std::printf("%-40s %-10s %s\n", e.name.c_str(), e.stratum.c_str(),
                pass ? "pass" : expected != kExpectedFailures.end() ? ("expected failure (" + expected->second + ")").c_str() : "FAIL");
    if (expected == kExpectedFailures.end())
      EXPECT_TRUE(pass) << e.name << ": " << ours.size() << " lines, Flash Player printed " << theirs.size();
    else
      EXPECT_FALSE(pass) << e.name << " passes now: take it off the expected failures";
  }
  // Strata print in key order because std::map keeps its keys sorted.
  for (const auto& [stratum, counts] : strata)
    std::printf("stratum %-10s %3d of %3d pass\n", stratum.c_str(), counts.first, counts.second);
  std::printf("script corpus: %d of %d pass\n", passes, total);
}
