// What the interpreter asks of the player that runs it. Clips are the
// host's own Object subclasses; a null clip means "no valid target" and the
// host ignores the request. Nothing here reaches files or the network: the
// host decides, and the player refuses what a movie would fetch.
#pragma once

#include <string>

#include "avm1/value.h"

namespace avm1 {

class Marker;

class Host {
 public:
  virtual ~Host() = default;

  // A trace() line, already converted as Flash Player prints it.
  virtual void Trace(const std::string& line) = 0;
  // The player's clock in ms since the movie started (getTimer, timers).
  virtual double NowMs() = 0;
  // What `new Date()` reads, in ms since 1970 UTC: by default a fixed start
  // plus the player's clock, so a movie's runs repeat.
  virtual double DateNowMs() { return 1767225600000.0 + NowMs(); }  // 2026-01-01

  // getURL("FSCommand:cmd", args) and fscommand(cmd, args).
  virtual void Fscommand(const std::string& /*command*/, const std::string& /*args*/) {}
  // Every other getURL / loadMovie / loadVariables; `method` 0 none, 1 GET, 2 POST.
  virtual void GetUrl(const std::string& /*url*/, const std::string& /*window*/, int /*method*/,
                      bool /*loadTarget*/, bool /*loadVariables*/) {}

  // _root is Level(0); null where the level is empty.
  virtual Object* Level(int /*n*/) { return nullptr; }

  // Frame actions on a clip; frames are 0-based.
  virtual void GotoFrame(Object* /*clip*/, int /*frame*/, bool /*play*/) {}
  virtual void GotoLabel(Object* /*clip*/, const std::string& /*label*/, bool /*play*/) {}
  virtual void NextFrame(Object* /*clip*/) {}
  virtual void PrevFrame(Object* /*clip*/) {}
  virtual void Play(Object* /*clip*/) {}
  virtual void Stop(Object* /*clip*/) {}
  virtual bool FrameLoaded(Object* /*clip*/, int /*frame*/) { return true; }
  // The Call action: runs a frame's actions of `clip` now (frame as the script gave it).
  virtual void CallFrame(Object* /*clip*/, const Value& /*frame*/) {}
  virtual void ToggleQuality() {}
  virtual void StopSounds() {}

  // duplicateMovieClip / removeMovieClip / startDrag / stopDrag.
  virtual void CloneSprite(Object* /*clip*/, const std::string& /*name*/, int /*depth*/) {}
  virtual void RemoveSprite(Object* /*clip*/) {}
  // `rect` is left, top, right, bottom, or null when unconstrained.
  virtual void StartDrag(Object* /*clip*/, bool /*lockCenter*/, const double* /*rect*/) {}
  virtual void StopDrag() {}

  // False once a clip has left the display list: a frame script running on
  // it stops at its next call or timeline action.
  virtual bool Alive(Object* /*clip*/) { return true; }

  // Marks the script objects the display list holds (clips, their handlers).
  virtual void MarkRoots(Marker&) {}
};

}  // namespace avm1
