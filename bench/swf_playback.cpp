// swf_playback MOVIE.swf...: the CPU time spent drawing 10 s of each movie
// at its frame rate into 550 x 400, over those 10 s of wall time. Prints a
// line per movie and, for the heaviest, "ratio swf_playback_cpu <share>":
// 0.25 is a quarter of one core.
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "swf/player.h"

int main(int argc, char** argv) {
  double heaviest = -1;
  std::string name;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::shared_ptr<const swf::Document> movie = swf::LoadDocument(std::move(bytes));
    if (!movie->header.ok()) continue;
    const double fps = movie->header.frameRate > 0 ? movie->header.FramesPerSecond() : 12;
    const int frames = static_cast<int>(10 * fps + 0.5);
    swf::Player player(movie);
    swf::Image picture;
    picture.width = 550;
    picture.height = 400;
    const std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f) {
      player.NextFrame();
      player.Render(picture, swf::Quality::High);
    }
    const double share = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 10.0;
    std::printf("swf_playback_cpu %s: %d frames at %.1f fps, %.4f of a core\n", argv[i], frames, fps, share);
    if (share > heaviest) {
      heaviest = share;
      name = argv[i];
    }
  }
  if (heaviest < 0) return 1;
  std::printf("heaviest: %s\n", name.c_str());
  std::printf("ratio swf_playback_cpu %.3f\n", heaviest);
  return 0;
}
