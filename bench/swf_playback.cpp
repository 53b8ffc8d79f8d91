// swf_playback [--name NAME] MOVIE.swf...: the CPU time spent playing 10 s
// of each movie at its frame rate (ticks, scripts, drawing into 550 x 400),
// over those 10 s of wall time. Prints a line per movie and, for the
// heaviest, "ratio NAME <share>" (NAME swf_playback_cpu unless given): 0.25
// is a quarter of one core.
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "swf/player.h"

int main(int argc, char** argv) {
  double heaviest = -1;
  std::string name, ratio = "swf_playback_cpu";
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--name") {
    ratio = argv[2];
    first = 3;
  }
  for (int i = first; i < argc; ++i) {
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
      player.Tick();
      player.Render(picture, swf::Quality::High);
    }
    const double share = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 10.0;
    std::printf("%s %s: %d frames at %.1f fps, %.4f of a core\n", ratio.c_str(), argv[i], frames, fps, share);
    if (share > heaviest) {
      heaviest = share;
      name = argv[i];
    }
  }
  if (heaviest < 0) return 1;
  std::printf("heaviest: %s\n", name.c_str());
  std::printf("ratio %s %.3f\n", ratio.c_str(), heaviest);
  return 0;
}
