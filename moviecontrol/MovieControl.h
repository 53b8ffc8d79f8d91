// The movie control: a child window that loads a SWF movie from a file or a
// web address, steps through its frames at the movie's rate and loops, and
// paints it. It stands where the Shockwave Flash control stood, with the
// members the program used of that control.
//
// Frames are numbered 1 to TotalFrames. GotoFrame takes the same numbers and
// keeps a number outside that range to the nearest end (0 goes to 1).
//
// Playing ticks the movie at its rate: every timeline moves on and its
// scripts run. The pointer and the keyboard over the control drive the
// movie's buttons and clips. GotoFrame seeks the main timeline.
//
// A control starts silent. Made audible, it plays the movie's sound on the
// sound device (none: silently, no error), and while a streaming sound
// plays the frames follow it, dropped when the drawing falls behind.
//
// Painting draws the current frame with the SWF renderer, the stage scaled
// to fit the control with its proportions kept ("show all") and the stage
// colour around it; a picture is drawn once and kept until the movie or the
// control's size changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sound/movieSound.h"
#include "sound/waveOutput.h"
#include "swf/player.h"
#include "ui/Window.h"

namespace moviecontrol {

using swf::SwfMovie;
using swf::SwfRect;

class TMovieControl : public ui::Control {
 public:
  static constexpr const char* kClassName = "TReelMovieControl";
  // ReadyState values: nothing loaded, loading, fully loaded.
  static constexpr int kEmpty = 0;
  static constexpr int kLoading = 1;
  static constexpr int kLoaded = 4;

  TMovieControl();
  ~TMovieControl() override;

  void Create(HWND parent, int left, int top, int width, int height);

  // The name last set, as set; empty when none was ever set. Setting it
  // unloads the current movie and loads the new one in the background. A
  // name that gives no movie (missing file, not a SWF, "aaa") leaves the
  // control empty, silently.
  const std::string& Movie() const { return movie_; }
  void SetMovie(const std::string& source);

  int ReadyState() const { return state_; }
  int TotalFrames() const;   // 0 until loaded
  int CurrentFrame() const;  // 0 until loaded
  bool Playing() const { return playing_; }
  // The loaded movie's header, or nullptr.
  const SwfMovie* Loaded() const;

  // A movie plays as soon as it has loaded. Stop and StopPlay both pause
  // where it is; Play goes on from there.
  void Play();
  void Stop();
  void StopPlay();
  void GotoFrame(int frame);

  void SetAudible(bool audible);
  bool Audible() const { return audible_; }
  // The sound device took the movie's sound (false while silent or without a device).
  bool Sounding() const { return sound_ != nullptr; }

  // Paints what the control shows, at its size, into `dc` at (x, y).
  void PaintTo(HDC dc, int x, int y) const;

  // Told when ReadyState changes (a load finished, failed or was replaced).
  std::function<void()> onReadyStateChange;
  // Told when the control gains (true) or loses the keyboard focus; a click
  // on it takes the focus.
  std::function<void(bool focused)> onFocusChange;

  // The frame timer's id, for tests that step frames with WM_TIMER.
  static constexpr UINT_PTR kFrameTimer = 1;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnDestroyed() override;

 private:
  struct LoadJob;

  void StartLoad();
  void CancelLoad();
  void FinishLoad(unsigned id);
  void SetState(int state);
  void Advance();
  void Changed();  // the movie moved on: take its frame, draw it again
  bool StagePoint(LPARAM lp, double& x, double& y) const;
  bool Input(UINT msg, WPARAM wp, LPARAM lp);
  void ArmTimer();
  void StartSound();
  void StopSound();
  // The frame the movie's stream is heard at, or 0 when none plays.
  int HeardFrame() const;
  void Render(HDC dc, const RECT& box) const;
  // A movie is loaded and its frames can be drawn (the state may say loaded
  // for a moment while a new name is being set).
  bool Ready() const { return state_ == kLoaded && doc_ && player_; }

  std::string movie_;
  int state_ = kEmpty;
  std::shared_ptr<const swf::Document> doc_;
  std::unique_ptr<swf::Player> player_;
  int frame_ = 0;
  // The last frame drawn, kept for repaints.
  mutable swf::Image picture_;
  mutable std::vector<uint32_t> bgra_;
  int version_ = 0;  // counts changes to what the movie shows
  mutable int picturedVersion_ = -1;
  bool playing_ = true;
  bool timerArmed_ = false;
  bool audible_ = false;
  int lastHeard_ = 0, heldTicks_ = 0;
  // The output goes before the sound it pulls from.
  std::unique_ptr<sound::MovieSound> sound_;
  sound::WaveOutput output_;
  std::shared_ptr<LoadJob> job_;
  unsigned nextJobId_ = 0;
};

}  // namespace moviecontrol
