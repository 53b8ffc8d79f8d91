// The stand-alone player's windows, driven as a user would, and the program
// started as a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "moviecontrol/MovieControl.h"
#include "player/reelviewAboutUnit.h"
#include "player/reelviewMainUnit.h"
#include "tests/swf/swfBuilder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TempDir.h"

using moviecontrol::TMovieControl;
using moviecontroltest::MakeSwf;
using moviecontroltest::MoviePlan;

using testsupport::PumpUntil;

namespace {

// The open dialog's answer, and the filters it was shown with.
class ScriptedDialogs : public ui::Dialogs {
 public:
  std::string answer;  // empty: the user cancels
  std::vector<std::string> filters;
  // Records the filter on every call, cancelled or not, and sets path only when there is an
  // answer.
  bool OpenFile(std::string& path, const std::string& filter, const std::string&) override {
    filters.push_back(filter);
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
};

// Reads an item's caption by position, up to 127 characters, blanks kept as stored.
std::string MenuText(HMENU menu, int position) {
  char text[128] = "";
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

class PlayerTest : public ::testing::Test {
 protected:
  // Each test's dialogs go to this script and are reset afterwards, so no later test reaches a
  // destroyed object.
  void SetUp() override { ui::SetDialogs(&dialogs_); }
  void TearDown() override { ui::SetDialogs(nullptr); }

  // Writes a built movie with the given frame count into the test's folder and returns its full
  // path.
  std::string WriteMovie(const std::string& name, int frames) {
    MoviePlan shape;
    shape.frameCount = static_cast<uint16_t>(frames);
    const std::string path = dir_.file(name);
    testsupport::WriteFileBytes(path, MakeSwf(shape));
    return path;
  }

  static bool Loaded(TReelviewMainForm& form) {
    // Pumps messages until the control reports kLoaded; false if PumpUntil gives up first.
    return PumpUntil([&] { return form.Movie().ReadyState() == TMovieControl::kLoaded; });
  }

  // The slider as the user lets go of it at `value`.
  static void ReleaseSlider(TReelviewMainForm& form, int value) {
    // After setting the position, sends the parent the WM_HSCROLL with TB_ENDTRACK that a trackbar
    // sends when the user lets go, which is what the form reacts to.
    ui::TrackBar& slider = form.trkbPlaySlider();
    slider.SetPosition(value);
    SendMessageA(GetParent(slider.hwnd()), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                 reinterpret_cast<LPARAM>(slider.hwnd()));
  }

  testsupport::TempDir dir_;
  ScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(PlayerTest, WindowAsDesigned) {
  TReelviewMainForm form("");
  EXPECT_EQ(form.ClassName(), "TReelviewMainForm");
  EXPECT_EQ(form.Text(), "Flash Player");
  EXPECT_EQ(form.Width(), 508);
  EXPECT_EQ(form.Height(), 457);

  const RECT slider = form.trkbPlaySlider().Bounds();
  EXPECT_EQ(std::make_pair(slider.left, slider.top), std::make_pair(88L, 3L));
  EXPECT_EQ(form.trkbPlaySlider().Max(), 100);
  EXPECT_EQ(form.trkbPlaySlider().Position(), 0);
  for (const char* button : {"SpeedButton1", "SpeedButton3", "SpeedButton2"}) {
    EXPECT_EQ(form.Find(button).ClassName(), "TFlatButton") << button;
    EXPECT_EQ(form.Find(button).Width(), 23) << button;
  }
  EXPECT_EQ(form.Find("pnlControler").Height(), 31);
  EXPECT_FALSE(form.btnDummy().Visible());
  EXPECT_EQ(form.btnDummy().Text(), "btnDummy");
  EXPECT_EQ(GetParent(form.Movie().hwnd()), form.Find("pnlAll").hwnd());
  // Without a movie the slider timer starts disabled, with a one-second interval.
  EXPECT_FALSE(form.SliderTimer().Enabled());
  EXPECT_EQ(form.SliderTimer().Interval(), 1000u);
}

TEST_F(PlayerTest, MenuCaptionsKeepTheirBlanks) {
  TReelviewMainForm form("");
  HMENU bar = GetMenu(form.hwnd());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  // Compared exactly, trailing blanks included; position 3 of the File menu must be a separator.
  EXPECT_EQ(MenuText(bar, 0), "&File  ");
  EXPECT_EQ(MenuText(bar, 1), "&Help    ");
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 5);
  EXPECT_EQ(MenuText(file, 0), "Open Flash File");
  EXPECT_EQ(MenuText(file, 1), "&Close");
  EXPECT_EQ(MenuText(file, 2), "&Mute");
  EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(MenuText(file, 4), "&Exit");
  EXPECT_EQ(MenuText(GetSubMenu(bar, 1), 0), "About");
  EXPECT_EQ(form.actPause.Caption(), "&Pause");
  EXPECT_EQ(form.actPlay.Caption(), "&Play");
}

TEST_F(PlayerTest, TheMuteItemSilencesTheMovieAndBringsItsSoundBack) {
  TReelviewMainForm form(WriteMovie("m.swf", 5));
  ASSERT_TRUE(Loaded(form));
  EXPECT_TRUE(form.Movie().Audible());
  HMENU file = GetSubMenu(GetMenu(form.hwnd()), 0);
  // Each Execute toggles mute; the action's check and the menu item at position 2 follow it, and a
  // muted movie is neither audible nor sounding.
  form.actMute.Execute();
  EXPECT_TRUE(form.actMute.Checked());
  EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(form.Movie().Audible());
  EXPECT_FALSE(form.Movie().Sounding());
  form.actMute.Execute();
  EXPECT_FALSE(form.actMute.Checked());
  EXPECT_TRUE(form.Movie().Audible());
  // A movie without a stream steps at its rate, with a sound device or without one.
  const int before = form.Movie().CurrentFrame();
  // Sent by hand, the frame timer message must advance exactly one frame after unmuting.
  SendMessageA(form.Movie().hwnd(), WM_TIMER, TMovieControl::kFrameTimer, 0);
  EXPECT_EQ(form.Movie().CurrentFrame(), before + 1);
}

TEST_F(PlayerTest, StartedWithoutAMovie) {
  TReelviewMainForm form("");
  EXPECT_TRUE(form.MoviePath.empty());
  EXPECT_TRUE(form.Movie().Movie().empty());

  // Play without a movie still starts the timer, yet nothing loads, so a tick leaves the slider at
  // 0 and the caption unchanged.
  form.Find("SpeedButton1").onClick();  // Play
  EXPECT_TRUE(form.SliderTimer().Enabled());
  EXPECT_EQ(form.Movie().ReadyState(), TMovieControl::kEmpty);
  form.SliderTimer().Tick();
  EXPECT_EQ(form.trkbPlaySlider().Position(), 0);
  EXPECT_EQ(form.Text(), "Flash Player");
}

TEST_F(PlayerTest, StartedWithAMoviePlaysItAtOnceUnderTheSameCaption) {
  const std::string path = WriteMovie("start.swf", 40);
  TReelviewMainForm form(path);
  EXPECT_EQ(form.MoviePath, path);
  // The timer runs from construction, and the caption stays the designed one rather than the path.
  EXPECT_TRUE(form.SliderTimer().Enabled());
  ASSERT_TRUE(Loaded(form));
  EXPECT_TRUE(form.Movie().Playing());
  EXPECT_EQ(form.Text(), "Flash Player");
}

TEST_F(PlayerTest, OpenFlashFileShowsThePathAsCaption) {
  TReelviewMainForm form("");
  form.actFileOpen.Execute();  // cancelled
  // Even cancelled, the dialog was shown once with the swf filter; caption and timer stay as they
  // were.
  ASSERT_EQ(dialogs_.filters, std::vector<std::string>{"*.swf  (flash files)|*.swf"});
  EXPECT_EQ(form.Text(), "Flash Player");
  EXPECT_FALSE(form.SliderTimer().Enabled());

  dialogs_.answer = WriteMovie("opened.swf", 12);
  form.actFileOpen.Execute();
  // Opening through the menu, unlike starting with a path, puts the path in the caption.
  EXPECT_EQ(form.Text(), dialogs_.answer);
  EXPECT_EQ(form.MoviePath, dialogs_.answer);
  EXPECT_TRUE(form.SliderTimer().Enabled());
  ASSERT_TRUE(Loaded(form));
  EXPECT_EQ(form.Movie().TotalFrames(), 12);
}

TEST_F(PlayerTest, CloseThenPlayLoadsTheSameMovieAgain) {
  const std::string path = WriteMovie("again.swf", 8);
  TReelviewMainForm form(path);
  ASSERT_TRUE(Loaded(form));

  form.Find("SpeedButton2").onClick();  // Close
  // Close replaces the movie with "aaa" and stops the timer but keeps MoviePath, which Play then
  // loads again.
  EXPECT_EQ(form.Movie().Movie(), "aaa");
  EXPECT_FALSE(form.SliderTimer().Enabled());
  EXPECT_EQ(form.MoviePath, path);
  EXPECT_TRUE(PumpUntil([&] { return form.Movie().ReadyState() == TMovieControl::kEmpty; }));

  form.Find("SpeedButton1").onClick();  // Play
  EXPECT_EQ(form.Movie().Movie(), path);
  EXPECT_TRUE(form.SliderTimer().Enabled());
  ASSERT_TRUE(Loaded(form));
  EXPECT_TRUE(form.Movie().Playing());
}

TEST_F(PlayerTest, PlayAfterPauseGoesOnWhereTheMovieStopped) {
  TReelviewMainForm form(WriteMovie("paused.swf", 50));
  ASSERT_TRUE(Loaded(form));
  form.Find("SpeedButton3").onClick();  // Pause
  EXPECT_FALSE(form.Movie().Playing());
  // Paused, the movie is moved by hand; Play resumes at that frame without reloading, as the state
  // stays kLoaded.
  form.Movie().GotoFrame(17);
  form.Find("SpeedButton1").onClick();  // Play
  EXPECT_EQ(form.Movie().ReadyState(), TMovieControl::kLoaded);
  EXPECT_EQ(form.Movie().CurrentFrame(), 17);
  EXPECT_TRUE(form.Movie().Playing());
}

TEST_F(PlayerTest, SliderToFrameRoundsHalvesToEven) {
  struct Case { int frames, value, frame; };
  // Each case fits frame = frames × value / 100 rounded half to even, at least 1: 41×50/100 = 20.5
  // gives 20, 45×50/100 = 22.5 gives 22, 10×75/100 = 7.5 gives 8, 0 gives 1 and 100 gives 41.
  const Case cases[] = {{41, 50, 20}, {45, 50, 22}, {10, 75, 8}, {41, 0, 1}, {41, 100, 41}};
  for (const Case& c : cases) {
    TReelviewMainForm form(WriteMovie("slid" + std::to_string(c.frames) + ".swf", c.frames));
    ASSERT_TRUE(Loaded(form));
    // Stopped first so a frame reached by playing cannot pass for one set by the slider; the
    // release also restarts playback.
    form.Movie().Stop();
    ReleaseSlider(form, c.value);
    EXPECT_EQ(form.Movie().CurrentFrame(), c.frame) << c.value << " of " << c.frames;
    EXPECT_TRUE(form.Movie().Playing());
  }
}

TEST_F(PlayerTest, SliderIsIgnoredWithoutAMovie) {
  const std::string blank = WriteMovie("none.swf", 30);  // a real blank movie by that name
  TReelviewMainForm form(blank);
  ASSERT_TRUE(Loaded(form));
  form.Movie().GotoFrame(5);
  // Though this file loaded, the release at 90 must leave frame 5 in place.
  ReleaseSlider(form, 90);
  EXPECT_EQ(form.Movie().CurrentFrame(), 5);
}

TEST_F(PlayerTest, FrameToSliderEverySecondTick) {
  TReelviewMainForm form(WriteMovie("long.swf", 120));
  form.SliderTimer().Tick();  // still loading: nothing moves
  EXPECT_EQ(form.trkbPlaySlider().Position(), 0);
  ASSERT_TRUE(Loaded(form));
  form.Movie().Stop();
  form.Movie().GotoFrame(30);
  form.SliderTimer().Tick();
  // Frame 30 of 120 maps to 30×100/120 = 25 on the 0 to 100 slider.
  EXPECT_EQ(form.trkbPlaySlider().Position(), 25);

  form.actPause.Execute();  // paused: the timer runs on, the slider stays
  form.SliderTimer().Tick();
  EXPECT_EQ(form.trkbPlaySlider().Position(), 25);
  EXPECT_TRUE(form.SliderTimer().Enabled());
}

TEST_F(PlayerTest, EveryResizePostsTheFourNudges) {
  TReelviewMainForm form("");  // hidden windows get WM_SIZE too
  // Drains what construction queued so only each resize's own messages are counted.
  ui::App().ProcessMessages();
  const HWND dummy = form.btnDummy().hwnd(), movie = form.Movie().hwnd();
  for (int size : {600, 640}) {
    SetWindowPos(form.hwnd(), nullptr, 0, 0, size, 480, SWP_NOMOVE | SWP_NOZORDER);
    std::vector<std::pair<HWND, UINT>> posted;
    MSG msg;
    // The range takes only left-button down and up, double clicks lying outside it, and only those
    // for the dummy button and the movie are kept.
    while (PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE))
      if (msg.hwnd == dummy || msg.hwnd == movie) posted.emplace_back(msg.hwnd, msg.message);
    // Every resize, first or later, must post two button-downs to the hidden dummy button, then a
    // down and an up to the movie control, in that order.
    const std::vector<std::pair<HWND, UINT>> expected{
        {dummy, WM_LBUTTONDOWN}, {dummy, WM_LBUTTONDOWN}, {movie, WM_LBUTTONDOWN}, {movie, WM_LBUTTONUP}};
    EXPECT_EQ(posted, expected) << size;
  }
}

TEST_F(PlayerTest, NudgesLeaveTheMouseFree) {
  TReelviewMainForm form("");
  SetWindowPos(form.hwnd(), nullptr, 0, 0, 560, 470, SWP_NOMOVE | SWP_NOZORDER);
  ui::App().ProcessMessages();
  // Once the posted clicks are handled, no window may hold the mouse capture.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PlayerTest, AboutBox) {
  TReelviewMainForm form("");
  std::string className, caption, name;
  int width = 0, height = 0;
  // Reads the About form's class, caption, size and name label, then closes it so Execute returns.
  ui::SetModalHook([&](ui::Form& shown) {
    className = shown.ClassName();
    caption = shown.Text();
    width = shown.Width();
    height = shown.Height();
    name = shown.Find("lblName").Text();
    shown.Close();
  });
  form.AboutAction.Execute();
  ui::SetModalHook(nullptr);
  EXPECT_EQ(className, "TFormReelviewAbout");
  EXPECT_EQ(caption, "About Flash Player");
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(371, 261));
  EXPECT_EQ(name, "Flash Player 1.2");
}

// The program itself: its window appears with the designed caption, with or
// without a movie, and closing it ends the process.
TEST(PlayerProgram, StartsWithAndWithoutAMovieAndEndsOnClose) {
  testsupport::TempDir dir;
  const std::string movie = dir.file("shown.swf");
  testsupport::WriteFileBytes(movie, MakeSwf(MoviePlan{}));
  // Runs once with no arguments and once with a movie plus a further argument; both times the
  // caption must be "Flash Player".
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{movie, "ignored.swf"}}) {
    testsupport::RunningProgram player(testsupport::HelperProgram("reelview"), arguments, "TReelviewMainForm");
    const HWND window = player.WaitMainWindow();
    ASSERT_NE(window, nullptr);
    char caption[64] = "";
    // Reads the caption on each round while waiting for the window to become visible, so the
    // caption checked is the shown one.
    ASSERT_TRUE(PumpUntil([&] {
      GetWindowTextA(window, caption, sizeof caption);
      return IsWindowVisible(window) != FALSE;
    }));
    EXPECT_STREQ(caption, "Flash Player");
    PostMessageA(window, WM_CLOSE, 0, 0);
    // WM_CLOSE must end the process with exit code 0 within ten seconds.
    EXPECT_EQ(player.ExitWithin(std::chrono::seconds(10)), 0);
  }
}
