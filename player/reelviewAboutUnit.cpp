// The about box of reelview.exe.
#include "player/reelviewAboutUnit.h"

namespace {

// Each row gives name, kind, left, top, width, height, caption and flags. Three labels sit 24
// pixels apart.
const ui::ControlDesign kControls[] = {
    {"lblName", ui::Kind::Label, 96, 32, 180, 22, "Flash Player 1.2", ui::kBold | ui::kTransparent},
    {"lblWeb", ui::Kind::Label, 32, 112, 300, 16, "Web: http://www.reelkeep.example/", ui::kTransparent},
    {"lblMail", ui::Kind::Label, 32, 136, 300, 16, "Support: support@reelkeep.example", ui::kTransparent},
    {"lblCompany", ui::Kind::Label, 80, 184, 240, 16, "Reelkeep", ui::kBold | ui::kTransparent},
};

constexpr int kNamePointSize = 12;  // 16 pixels at 96 dots per inch

}  // namespace

TFormReelviewAbout::TFormReelviewAbout(HWND owner) {
  // A 371 by 261 dialog centred on its owner.
  ui::FormArgs args = ui::FormArgs::Dialog(kClassName, "About Flash Player", 371, 261);
  args.position = ui::Position::OwnerCenter;
  args.owner = owner;
  Create(args);
  CreateControls(kControls);
  // The table has no colour or size fields, so the name label gets its dark green and its size
  // here, after the controls exist.
  Find("lblName").SetFont(true, RGB(0, 0x80, 0), kNamePointSize);
}
