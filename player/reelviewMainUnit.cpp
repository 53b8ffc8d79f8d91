/*
 * Builds the player's main window: a control table, a movie control filling pnlAll, picture
 * buttons, a menu and handlers. The constructor's order matters: panels and buttons must exist
 * before the movie control, the pictures and the handlers reach them, and FormCreate runs last
 * because playing needs the movie control and the timer. MoviePath is the state shared by open,
 * play and close. The handlers play, pause or empty the control, and sliderTimer_ moves the slider
 * while a movie runs.
 */
#include "player/reelviewMainUnit.h"

#include <memory>

#include "moviecontrol/moviePane.h"
#include "player/reelviewAboutUnit.h"
#include "player/res/resource.h"

namespace {

using ui::Align;
using ui::Kind;

// Rows give name, kind, left, top, width, height, caption, flags, parent and alignment. The
// buttons and slider sit in pnlControler, which docks at the bottom of pnlAll.
const ui::ControlDesign kControls[] = {
    {"pnlAll", Kind::Panel, 0, 0, 492, 398, "", ui::kBevelNone, "", Align::Client},
    {"pnlControler", Kind::Panel, 0, 367, 492, 31, "", ui::kBevelNone | ui::kBorder, "pnlAll", Align::Bottom},
    {"SpeedButton1", Kind::FlatButton, 8, 6, 23, 22, "", 0, "pnlControler"},
    {"SpeedButton3", Kind::FlatButton, 32, 6, 23, 22, "", 0, "pnlControler"},
    {"SpeedButton2", Kind::FlatButton, 56, 6, 23, 22, "", 0, "pnlControler"},
    {"trkbPlaySlider", Kind::TrackBar, 88, 3, 401, 23, "", 0, "pnlControler"},
    {"btnDummy", Kind::Button, 160, 344, 65, 25, "btnDummy", ui::kHidden, "pnlAll"},
};

const char* const kCaption = "Flash Player";
const char* const kNoMovie = "aaa";  // a name that loads nothing, which empties the control

}  // namespace

TReelviewMainForm::TReelviewMainForm(const std::string& firstArgument) {
  ui::FormArgs args;
  args.className = kClassName;
  args.caption = kCaption;
  args.width = 508;
  args.height = 457;
  args.position = ui::Position::ScreenCenter;
  args.appWindow = true;
  Create(args);
  CreateControls(kControls);
  CreateMovieControl();
  // btnDummy is hidden, and FormResize uses it later to nudge the movie control.
  moviecontrol::MakeNudgeTarget(btnDummy().hwnd());
  LoadButtonPictures();
  BuildMenu();
  BindEvents();
  FormCreate(firstArgument);
}

// Takes the menu off the window before menu_, a member, is destroyed.
TReelviewMainForm::~TReelviewMainForm() { SetMenu(nullptr); }

void TReelviewMainForm::CreateMovieControl() {
  ui::Control& panel = Find("pnlAll");
  const RECT area = panel.ClientRect();
  movie_.name = "ShockwaveFlash1";
  movie_.align = Align::Client;
  // Uses the panel's client size, then Align::Client and LayoutChildren keep the control filling
  // the panel.
  movie_.Create(panel.hwnd(), 0, 0, area.right, area.bottom);
  movie_.SetAudible(true);
  ui::LayoutChildren(panel.hwnd());
}

void TReelviewMainForm::LoadButtonPictures() {
  const std::pair<const char*, int> pictures[] = {
      {"SpeedButton1", IDB_PLAY}, {"SpeedButton3", IDB_PAUSE}, {"SpeedButton2", IDB_CLOSE}};
  for (const auto& [button, resource] : pictures) {
    // A bitmap that fails to load gives a negative index, and its button stays without a picture.
    const int index = buttonPictures_.AddResourceBitmap(resource, RGB(0xff, 0x00, 0xff));
    if (index >= 0) Get<ui::FlatButton>(button).SetPicture(&buttonPictures_, index);
  }
}

// actPause and actPlay get names and handlers but no menu item; they are reached through the
// buttons.
void TReelviewMainForm::BuildMenu() {
  actFileOpen.name = "actFileOpen";
  actFileClose.name = "actFileClose";
  actExit.name = "actExit";
  actPause.name = "actPause";
  actPlay.name = "actPlay";
  AboutAction.name = "AboutAction";
  actMute.name = "actMute";

  // The titles keep their trailing blanks: they space the menu bar out.
  ui::MenuItem& file = menu_.Add("&File  ");
  file.name = "File1";
  file.Add(actFileOpen).name = "Open1";
  file.Add(actFileClose).name = "C1";
  file.Add(actMute).name = "Mute1";
  file.AddSeparator().name = "N1";
  file.Add(actExit).name = "Exit1";
  ui::MenuItem& help = menu_.Add("&Help    ");
  help.name = "Help1";
  help.Add(AboutAction).name = "About1";
  SetMenu(&menu_);
}

void TReelviewMainForm::BindEvents() {
  actFileOpen.onExecute = [this] { actFileOpenExecute(); };
  actFileClose.onExecute = [this] { actFileCloseExecute(); };
  actExit.onExecute = [this] { actExitExecute(); };
  actPause.onExecute = [this] { actPauseExecute(); };
  actPlay.onExecute = [this] { actPlayExecute(); };
  AboutAction.onExecute = [this] { AboutActionExecute(); };
  actMute.onExecute = [this] { actMuteExecute(); };
  // The buttons call the handlers directly, as designed.
  Find("SpeedButton1").onClick = [this] { actPlayExecute(); };
  Find("SpeedButton3").onClick = [this] { actPauseExecute(); };
  Find("SpeedButton2").onClick = [this] { actFileCloseExecute(); };
  trkbPlaySlider().onClick = [this] { trkbPlaySliderClick(); };
  sliderTimer_.onTimer = [this] { SliderTimerTimer(); };
  onResize = [this] { FormResize(); };
}

void TReelviewMainForm::FormCreate(const std::string& firstArgument) {
  if (firstArgument.empty()) return;
  MoviePath = firstArgument;
  // Plays at once; the caption stays "Flash Player", as only LoadMovie changes it.
  actPlayExecute();
}

void TReelviewMainForm::LoadMovie(const std::string& path) {
  // The old movie is stopped before the new one is set; the caption then shows the loaded path.
  movie_.Stop();
  movie_.SetMovie(path);
  SetText(path);
  movie_.Play();
}

void TReelviewMainForm::actFileOpenExecute() {
  std::string path;
  // A cancelled dialog or an empty path leaves the current movie and MoviePath untouched.
  if (!ui::GetDialogs().OpenFile(path, kOpenFilter) || path.empty()) return;
  LoadMovie(path);
  MoviePath = path;
  sliderTimer_.SetEnabled(true);
}

void TReelviewMainForm::actPlayExecute() {
  // The movie is loaded again only when another one (or none) is in the
  // control, so that Play after Pause goes on where the movie stopped.
  if (!MoviePath.empty() && movie_.Movie() != MoviePath) movie_.SetMovie(MoviePath);
  movie_.Play();
  sliderTimer_.SetEnabled(true);
}

void TReelviewMainForm::actPauseExecute() { movie_.Stop(); }

void TReelviewMainForm::actFileCloseExecute() {
  // After this, the control's movie differs from MoviePath, so the next Play loads MoviePath again
  // from its start.
  movie_.SetMovie(kNoMovie);
  sliderTimer_.SetEnabled(false);
}

void TReelviewMainForm::actExitExecute() { Close(); }

void TReelviewMainForm::AboutActionExecute() {
  // The about box is destroyed when ShowModal returns and the pointer goes out of scope.
  auto about = std::make_unique<TFormReelviewAbout>(hwnd());
  about->ShowModal();
}

void TReelviewMainForm::actMuteExecute() {
  // The check mark flips first, and sound is on exactly when the item is unchecked.
  actMute.SetChecked(!actMute.Checked());
  movie_.SetAudible(!actMute.Checked());
}

void TReelviewMainForm::trkbPlaySliderClick() { moviecontrol::SeekToSlider(movie_, trkbPlaySlider()); }

void TReelviewMainForm::SliderTimerTimer() { moviecontrol::FollowWithSlider(movie_, trkbPlaySlider()); }

void TReelviewMainForm::FormResize() {
  // Does nothing when no btnDummy exists.
  if (ui::Control* dummy = TryFind("btnDummy")) moviecontrol::NudgeMovieControl(*dummy, movie_);
}
