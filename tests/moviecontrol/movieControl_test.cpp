// The movie control as a real child window: loading from files and from a
// loopback HTTP server, playback, and what it paints.
#include "moviecontrol/MovieControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tests/swf/swfBuilder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"
#include "ui/Toolkit.h"

using moviecontrol::TMovieControl;
using moviecontroltest::MakeSwf;
using moviecontroltest::MoviePlan;

using testsupport::PumpUntil;

namespace {

// Each test gets a 340 x 160 host form with a 300 x 100 movie control at its top left, plus a
// temporary folder for movie files.
class MovieControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::FormArgs args;
    args.className = "TMovieControlTestHost";
    args.width = 340;
    args.height = 160;
    host_.Create(args);
    control_.Create(host_.hwnd(), 0, 0, 300, 100);
  }

  std::string WriteMovie(const std::string& name, const MoviePlan& shape) {
    const std::string path = dir_.file(name);
    testsupport::WriteFileBytes(path, MakeSwf(shape));
    return path;
  }

  // Sets the movie and waits until the control has finished with it.
  int Load(const std::string& source) {
    control_.SetMovie(source);
    // Pumps messages until the state leaves kLoading, then returns the state it settled on
    // (kLoaded or kEmpty in these tests).
    EXPECT_TRUE(PumpUntil([&] { return control_.ReadyState() != TMovieControl::kLoading; })) << source;
    return control_.ReadyState();
  }

  // Sends the frame timer's message directly, so exactly one frame advances synchronously without
  // waiting for the real timer.
  void Step() { SendMessageA(control_.hwnd(), WM_TIMER, TMovieControl::kFrameTimer, 0); }

  testsupport::TempDir dir_;
  ui::Form host_;
  TMovieControl control_;
};

// What the control paints, read back as 0x00BBGGRR values like GetPixel's.
class Picture {
 public:
  // Paints the control into a screen-compatible memory bitmap and reads it back as a 32-bit
  // top-down DIB. The bitmap is deselected first because GetDIBits needs it out of any device
  // context.
  explicit Picture(const TMovieControl& control) : pixels_(kWidth * kHeight) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    control.PaintTo(dc, 0, 0);
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, kHeight, pixels_.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  // Each DIB pixel reads as 0x00RRGGBB, so the channels are swapped into COLORREF order to compare
  // with RGB() and GetSysColor.
  COLORREF At(int x, int y) const {
    const uint32_t bgrx = pixels_[y * kWidth + x];
    return RGB(bgrx >> 16 & 0xff, bgrx >> 8 & 0xff, bgrx & 0xff);
  }
  bool operator==(const Picture& other) const { return pixels_ == other.pixels_; }

 private:
  static constexpr int kWidth = 300, kHeight = 100;  // the control's size in the fixture
  std::vector<uint32_t> pixels_;
};

}  // namespace

TEST_F(MovieControlTest, LoadsAFileInTheBackground) {
  MoviePlan shape;
  shape.frameCount = 41;
  shape.compressed = true;
  const std::string path = WriteMovie("intro.swf", shape);
  // Before any SetMovie the control is kEmpty with no name. SetMovie returns at once in kLoading,
  // with no frames counted yet.
  EXPECT_EQ(control_.ReadyState(), TMovieControl::kEmpty);
  EXPECT_TRUE(control_.Movie().empty());

  control_.SetMovie(path);
  EXPECT_EQ(control_.ReadyState(), TMovieControl::kLoading);
  EXPECT_EQ(control_.TotalFrames(), 0);
  ASSERT_TRUE(PumpUntil([&] { return control_.ReadyState() == TMovieControl::kLoaded; }));
  EXPECT_EQ(control_.Movie(), path);
  EXPECT_EQ(control_.TotalFrames(), 41);
  // A finished load starts at frame 1 and is playing.
  EXPECT_EQ(control_.CurrentFrame(), 1);
  EXPECT_TRUE(control_.Playing());
}

TEST_F(MovieControlTest, NamesThatGiveNoMovieLeaveItEmpty) {
  const std::string text = dir_.file("notes.swf");
  testsupport::WriteFileBytes(text, "these are notes, not a movie");
  const std::string lzma = dir_.file("lzma.swf");
  testsupport::WriteFileBytes(lzma, std::string("ZWS\x0d\x40\x00\x00\x00", 8) + std::string(40, 'x'));
  // A real movie is loaded first, so each failing name is seen to clear the frame counts rather
  // than merely start from empty.
  Load(WriteMovie("first.swf", MoviePlan{}));
  // "aaa" names no file, none.swf and nil.swf are never written here, the notes file is plain
  // text, and the lzma file holds only a header and filler; every one ends in kEmpty.
  for (const std::string& name : {std::string("aaa"), dir_.file("none.swf"), dir_.file("nil.swf"),
                                  dir_.file("missing.swf"), text, lzma}) {
    EXPECT_EQ(Load(name), TMovieControl::kEmpty) << name;
    EXPECT_EQ(control_.Movie(), name);  // kept as set, as the slider rules read it
    EXPECT_EQ(control_.TotalFrames(), 0);
    EXPECT_EQ(control_.CurrentFrame(), 0);
  }
}

TEST_F(MovieControlTest, ABlankMovieNamedNoneLoadsWhenItExists) {
  MoviePlan blank;
  blank.frameCount = 1;
  blank.background = 0xffffff;
  // Once written to disk, a none.swf loads like any movie, unlike the unwritten one in the test
  // above.
  EXPECT_EQ(Load(WriteMovie("none.swf", blank)), TMovieControl::kLoaded);
}

TEST_F(MovieControlTest, StepsLoopsPausesAndJumps) {
  MoviePlan shape;
  shape.frameCount = 3;
  ASSERT_EQ(Load(WriteMovie("three.swf", shape)), TMovieControl::kLoaded);
  // With three frames, steps go from 1 to 2, 2 to 3, then 3 back to 1.
  Step();
  EXPECT_EQ(control_.CurrentFrame(), 2);
  Step();
  Step();
  EXPECT_EQ(control_.CurrentFrame(), 1);  // looped

  // Stop halts stepping, Play resumes it, and StopPlay leaves Playing false.
  control_.Stop();
  Step();
  EXPECT_EQ(control_.CurrentFrame(), 1);
  control_.Play();
  Step();
  EXPECT_EQ(control_.CurrentFrame(), 2);
  control_.StopPlay();
  EXPECT_FALSE(control_.Playing());

  // Targets are clamped to 1..TotalFrames: 0 and -5 land on 1, and 99 lands on 3.
  const std::pair<int, int> jumps[] = {{3, 3}, {1, 1}, {0, 1}, {-5, 1}, {99, 3}};
  for (const auto& [target, landed] : jumps) {
    control_.GotoFrame(target);
    EXPECT_EQ(control_.CurrentFrame(), landed) << target;
  }
}

TEST_F(MovieControlTest, FramesAdvanceOnTheirOwnAtTheMovieRate) {
  MoviePlan shape;
  shape.frameCount = 1000;
  // 50 << 8 is a rate of 50 frames a second in 8.8 fixed point. No Step is sent here, so reaching
  // frame 4 shows the control's own timer advances it.
  shape.frameRate = 50 << 8;
  ASSERT_EQ(Load(WriteMovie("fast.swf", shape)), TMovieControl::kLoaded);
  EXPECT_TRUE(PumpUntil([&] { return control_.CurrentFrame() >= 4; }));
}

TEST_F(MovieControlTest, LoadsFromTheWebAndIgnoresFailedAddresses) {
  testsupport::HttpServer server;
  MoviePlan shape;
  shape.frameCount = 45;
  shape.compressed = true;
  server.Serve("/movies/clip.swf", testsupport::HttpReply::Page(MakeSwf(shape), "application/x-shockwave-flash"));
  server.Serve("/movies/gone.swf", testsupport::HttpReply::Status(500, "Internal Server Error"));

  // A served movie loads. A 500 reply, a path the server does not serve, and a port nothing
  // listens on each leave the control kEmpty.
  EXPECT_EQ(Load(server.Url("/movies/clip.swf")), TMovieControl::kLoaded);
  EXPECT_EQ(control_.TotalFrames(), 45);
  EXPECT_EQ(Load(server.Url("/movies/gone.swf")), TMovieControl::kEmpty);
  EXPECT_EQ(Load(server.Url("/movies/unknown.swf")), TMovieControl::kEmpty);
  EXPECT_EQ(Load("http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/a.swf"),
            TMovieControl::kEmpty);
}

TEST_F(MovieControlTest, ANewMovieReplacesALoadStillRunning) {
  testsupport::HttpServer server;
  testsupport::HttpReply stalled = testsupport::HttpReply::Page(MakeSwf(MoviePlan{}));
  stalled.ending = testsupport::HttpReply::Ending::Stall;
  server.Serve("/slow.swf", stalled);

  // The /slow.swf reply is set to stall, so the state stays kLoading once the server has counted
  // the request.
  control_.SetMovie(server.Url("/slow.swf"));
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/slow.swf") == 1; }));
  EXPECT_EQ(control_.ReadyState(), TMovieControl::kLoading);  // and the window keeps handling messages

  MoviePlan shape;
  shape.frameCount = 7;
  // Setting a local movie meanwhile takes over: the result is the new movie's seven frames, not
  // the stalled load's.
  EXPECT_EQ(Load(WriteMovie("quick.swf", shape)), TMovieControl::kLoaded);
  EXPECT_EQ(control_.TotalFrames(), 7);
}

TEST_F(MovieControlTest, PaintsTheStageShowAllWithItsBackground) {
  // With nothing loaded, the control paints the system window colour.
  EXPECT_EQ(Picture(control_).At(150, 50), GetSysColor(COLOR_WINDOW));  // nothing loaded

  MoviePlan shape;  // a 200 x 100 stage in a 300 x 100 control: 50-pixel bars left and right
  shape.background = 0x336699;
  shape.frameTags[0] = {moviecontroltest::RectShape(1, 0, 0, 200, 100, 0xff0000),
                        moviecontroltest::Place(1, 1, 0, 0)};
  // The stage spans x 50 to 250, and the red shape covers all of it. The bars on either side take
  // the movie's background colour, not the system colour.
  ASSERT_EQ(Load(WriteMovie("blue.swf", shape)), TMovieControl::kLoaded);
  const Picture loaded(control_);
  EXPECT_EQ(loaded.At(150, 20), RGB(0xff, 0, 0));  // the stage, covered by the movie's shape
  EXPECT_EQ(loaded.At(60, 20), RGB(0xff, 0, 0));
  EXPECT_EQ(loaded.At(40, 20), RGB(0x33, 0x66, 0x99));  // the stage colour around it
  EXPECT_EQ(loaded.At(260, 20), RGB(0x33, 0x66, 0x99));

  // Loading a name that gives no movie returns the painting to the system window colour.
  Load("aaa");
  EXPECT_EQ(Picture(control_).At(150, 20), GetSysColor(COLOR_WINDOW));
}

TEST_F(MovieControlTest, PaintsEachFrameAsTheMovieDrawsIt) {
  MoviePlan shape;  // a square that moves right in frame 2 and is gone in frame 3
  shape.frameCount = 3;
  shape.background = 0xffffff;
  // The 20 x 20 square sits at control x 50 to 70 in frame 1 and at 150 to 170 after the move by
  // 100. So x 60 and x 160 each see it in one frame only.
  shape.frameTags[0] = {moviecontroltest::RectShape(1, 0, 0, 20, 20, 0x0000ff), moviecontroltest::Place(1, 1, 0, 0)};
  shape.frameTags[1] = {moviecontroltest::Move(1, 100, 0)};
  shape.frameTags[2] = {moviecontroltest::Remove(1)};
  ASSERT_EQ(Load(WriteMovie("moving.swf", shape)), TMovieControl::kLoaded);
  // Stopping keeps any timer tick from changing the frame between GotoFrame and the paint.
  control_.Stop();
  struct Case { int frame; COLORREF left, right; };
  const Case cases[] = {{1, RGB(0, 0, 0xff), RGB(0xff, 0xff, 0xff)},
                        {2, RGB(0xff, 0xff, 0xff), RGB(0, 0, 0xff)},
                        {3, RGB(0xff, 0xff, 0xff), RGB(0xff, 0xff, 0xff)},
                        {1, RGB(0, 0, 0xff), RGB(0xff, 0xff, 0xff)}};
  // Returning to frame 1 last shows that a backward jump redraws the square in its first place.
  for (const Case& c : cases) {
    control_.GotoFrame(c.frame);
    const Picture picture(control_);  // the stage starts at x = 50 in the 300 x 100 control
    EXPECT_EQ(picture.At(60, 10), c.left) << "frame " << c.frame;
    EXPECT_EQ(picture.At(160, 10), c.right) << "frame " << c.frame;
  }
}

namespace {

// A button over the whole stage whose release goes to frame 3 and stops
// there; frame 1 stops the movie, so only the button moves it on.
std::string ButtonMovie() {
  const std::string records = std::string("\x0f\x01\x00\x01\x00\x00\x00\x00", 8);  // every state: shape 1, depth 1
  const std::string release = std::string("\x00\x00\x08\x00\x81\x02\x00\x02\x00\x00", 10);  // gotoAndStop(3)
  // The fourth byte is 2 + records.size(), which is 10 here.
  const std::string button = std::string("\x02\x00\x00", 3) + static_cast<char>(2 + records.size()) + '\0' + records + release;
  MoviePlan plan;
  plan.frameCount = 3;
  plan.frameTags[0] = {moviecontroltest::RectShape(1, 0, 0, 200, 100, 0xff0000), moviecontroltest::Tag(34, button),
                       moviecontroltest::Place(2, 1, 0, 0), moviecontroltest::Tag(12, std::string("\x07\x00", 2))};
  return MakeSwf(plan);
}

}  // namespace

TEST_F(MovieControlTest, ThePointerDrivesTheMoviesButtons) {
  const std::string path = dir_.file("button.swf");
  testsupport::WriteFileBytes(path, ButtonMovie());
  ASSERT_EQ(Load(path), TMovieControl::kLoaded);
  Step();
  // A Step would move on to frame 2, but the movie's frame-1 script has stopped it.
  EXPECT_EQ(control_.CurrentFrame(), 1);  // stopped by its script
  // (150, 50) is the middle of the control, inside the stage that the button covers.
  const LPARAM middle = MAKELPARAM(150, 50);
  SendMessageA(control_.hwnd(), WM_MOUSEMOVE, 0, middle);
  SendMessageA(control_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
  EXPECT_EQ(control_.CurrentFrame(), 1);  // a button acts on release
  SendMessageA(control_.hwnd(), WM_LBUTTONUP, 0, middle);
  // The release runs the button's gotoAndStop(3), and the next Step leaves the movie there.
  EXPECT_EQ(control_.CurrentFrame(), 3);
  Step();
  EXPECT_EQ(control_.CurrentFrame(), 3);
}
