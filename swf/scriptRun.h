// Plays a movie headless, as swfrun and the script corpus test do: a number
// of ticks on the movie's own clock, never the wall's, collecting trace lines.
// Its sound is mixed (and dropped) on that clock too, so what scripts learn
// of their sounds (positions, completions) comes as it would when heard.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "swf/swfDocument.h"

namespace swf {

// Plays `ticks` frames of `movie` (stopping after the frame that calls
// fscommand("quit")) and hands each trace() line to `trace`. Returns the
// ticks played.
int RunMovie(const std::shared_ptr<const Document>& movie, int ticks,
             const std::function<void(const std::string&)>& trace);

}  // namespace swf
