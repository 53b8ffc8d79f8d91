// What every pane that shows a movie with a position slider does the same
// way: seeking from the slider, the slider following the movie, and the
// hidden button that the resize nudge is posted to.
#pragma once

#include <windows.h>

#include "moviecontrol/MovieControl.h"
#include "ui/Controls.h"

namespace moviecontrol {

// The user set the slider: go to its frame and play on. Nothing when the
// control holds no movie (empty, "none.swf", "nil.swf").
void SeekToSlider(TMovieControl& movie, const ui::TrackBar& slider);

// The slider shows the movie's position; nothing until it is fully loaded.
void FollowWithSlider(const TMovieControl& movie, ui::TrackBar& slider);

// Makes a hidden push button drop its left mouse button messages. A push button
// takes the mouse capture and the focus on a button-down, so a hidden one
// would otherwise swallow the user's next click.
void MakeNudgeTarget(HWND button);

// Posts two button-downs to the hidden button, then a button-down and a
// button-up to the movie control: the old Flash control did not always
// repaint after a resize without them.
void NudgeMovieControl(const ui::Wnd& dummy, const TMovieControl& movie);

}  // namespace moviecontrol
