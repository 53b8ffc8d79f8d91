// reelview [movie]: plays one movie in a window. Only the first argument counts.
#include "player/reelviewMainUnit.h"
#include "player/res/resource.h"

int main(int argc, char** argv) {
  ui::Application& app = ui::App();
  app.Initialize();
  app.SetTitle("Flash Player of Reelkeep");
  app.SetIcon(LoadIconA(app.Module(), MAKEINTRESOURCEA(IDI_MAINICON)));
  TReelviewMainForm mainForm(argc > 1 ? argv[1] : "");
  app.SetMainForm(&mainForm);
  return app.Run();
}
