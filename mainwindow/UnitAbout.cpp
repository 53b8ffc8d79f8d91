// The about box of reelkeep.exe.
#include "mainwindow/UnitAbout.h"

#include "common/resourceIds.h"
#include "mainwindow/mainUnit.h"
#include "ui/Controls.h"

using namespace ui;

namespace {
const ControlDesign kLayout[] = {
    {"imgAbout", Kind::Image, 8, 8, 200, 300},
    {"lblProduct", Kind::Label, 220, 16, 200, 20, "Reelkeep", kBold},
    {"lblSlogan", Kind::Label, 220, 44, 200, 48, "Keeps the Flash movies you meet while browsing."},
    {"lblHomePage", Kind::Label, 220, 110, 200, 40, kAboutFallbackText},
    {"btnContinue", Kind::Button, 300, 284, 90, 25, "Continue", kDefault | kCancel},
};
}  // namespace

TfrmAbout::TfrmAbout() {
  Create(FormArgs::Dialog("TfrmAbout", "About Reelkeep", 440, 356));
  CreateControls(kLayout);
  // The bitmap is owned by the form and deleted in the destructor only after Destroy, so the image
  // control no longer shows it.
  picture_ = static_cast<HBITMAP>(
      LoadImageA(App().Module(), MAKEINTRESOURCEA(IDB_ABOUT), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // If loading fails, the image stays empty and the box still opens.
  if (picture_) Get<Image>("imgAbout").SetBitmap(picture_);
  Get<Button>("btnContinue").modalResult = mrOk;
  // FormShow runs on each showing, so the home page is read then rather than at construction.
  onShow = [this] { FormShow(); };
}

TfrmAbout::~TfrmAbout() {
  Destroy();
  if (picture_) DeleteObject(picture_);
}

void TfrmAbout::FormShow() {
  const std::string homePage = ReadHomePage();
  // An empty result keeps kAboutFallbackText.
  if (!homePage.empty()) Get<Label>("lblHomePage").SetText(homePage);
}

std::string TfrmAbout::HomePageText() const { return Find("lblHomePage").Text(); }
