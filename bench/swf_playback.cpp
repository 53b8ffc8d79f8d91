// swf_playback [--name NAME] [--size WxH] MOVIE.swf...: the CPU time spent
// playing 10 s of each movie at its frame rate (ticks, scripts, drawing),
// over those 10 s of wall time. Prints a line per movie and, for the
// heaviest, "ratio NAME <share>" (NAME swf_playback_cpu unless given): 0.25
// is a quarter of one core. The picture is the size of the main window's
// preview pane as the window opens, unless given.
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "swf/player.h"

int main(int argc, char** argv) {
  double heaviest = -1;
  std::string name, ratio = "swf_playback_cpu";
  int width = 201, height = 206;
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    const std::string option = argv[first];
    if (option == "--name") ratio = argv[first + 1];
    else if (option != "--size") break;
    else if (std::sscanf(argv[first + 1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "swf_playback: --size takes WIDTHxHEIGHT\n");
      return 2;
    }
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
    picture.width = width;
    picture.height = height;
    const std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f) {
      player.Tick();
      player.Render(picture, swf::Quality::High);
    }
    const double share = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 10.0;
    std::printf("%s %s: %d frames at %.1f fps, %d x %d, %.4f of a core\n", ratio.c_str(), argv[i], frames, fps,
                width, height, share);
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
