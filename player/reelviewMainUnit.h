// The main window of the stand-alone player: one movie with its sound, play,
// pause and close buttons, a position slider, a file-open command and a mute
// switch.
#pragma once

#include <string>

#include "moviecontrol/MovieControl.h"
#include "ui/Toolkit.h"

class TReelviewMainForm : public ui::Form {
 public:
  static constexpr const char* kClassName = "TReelviewMainForm";
  static constexpr const char* kOpenFilter = "*.swf  (flash files)|*.swf";

  // Builds the window (hidden) and runs FormCreate with the first
  // command-line argument, empty when there was none.
  explicit TReelviewMainForm(const std::string& firstArgument);
  ~TReelviewMainForm() override;

  // The movie to play; set from the command line or the open dialog, never cleared.
  std::string MoviePath;

  moviecontrol::TMovieControl& Movie() { return movie_; }
  ui::TrackBar& trkbPlaySlider() const { return Get<ui::TrackBar>("trkbPlaySlider"); }
  ui::Button& btnDummy() const { return Get<ui::Button>("btnDummy"); }
  ui::Timer& SliderTimer() { return sliderTimer_; }
  ui::MainMenu& MainMenu() { return menu_; }

  ui::Action actFileOpen{"Open Flash File"};
  ui::Action actFileClose{"&Close"};
  ui::Action actExit{"&Exit"};
  ui::Action actPause{"&Pause"};
  ui::Action actPlay{"&Play"};
  ui::Action AboutAction{"About"};
  ui::Action actMute{"&Mute"};

  void FormCreate(const std::string& firstArgument);
  void LoadMovie(const std::string& path);
  void actFileOpenExecute();
  void actPlayExecute();
  void actPauseExecute();
  void actFileCloseExecute();
  void actExitExecute();
  void AboutActionExecute();
  void actMuteExecute();
  void trkbPlaySliderClick();
  void SliderTimerTimer();
  void FormResize();

 private:
  void CreateMovieControl();
  void LoadButtonPictures();
  void BuildMenu();
  void BindEvents();

  moviecontrol::TMovieControl movie_;
  ui::Timer sliderTimer_{1000, false};
  ui::ImageList buttonPictures_{18, 18};
  ui::MainMenu menu_;
};
