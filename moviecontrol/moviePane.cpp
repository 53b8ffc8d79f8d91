#include "moviecontrol/moviePane.h"

#include "moviecontrol/sliderMath.h"

namespace moviecontrol {
namespace {

const char* const kPlainProcProperty = "ReelPlainButtonProc";

LRESULT CALLBACK NudgeTargetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto plain = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPlainProcProperty));
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(plain));
      RemovePropA(hwnd, kPlainProcProperty);
      break;
    default:
      break;
  }
  return CallWindowProcA(plain, hwnd, msg, wp, lp);
}

}  // namespace

void SeekToSlider(TMovieControl& movie, const ui::TrackBar& slider) {
  if (CountsAsNoMovie(movie.Movie())) return;
  movie.GotoFrame(SliderToFrame(slider.Position(), slider.Max(), movie.TotalFrames()));
  movie.Play();
}

void FollowWithSlider(const TMovieControl& movie, ui::TrackBar& slider) {
  if (movie.ReadyState() != TMovieControl::kLoaded) return;
  slider.SetPosition(FrameToSlider(movie.CurrentFrame(), movie.TotalFrames(), slider.Max()));
}

void MakeNudgeTarget(HWND button) {
  if (GetPropA(button, kPlainProcProperty)) return;
  const LONG_PTR plain = SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NudgeTargetProc));
  SetPropA(button, kPlainProcProperty, reinterpret_cast<HANDLE>(plain));
}

void NudgeMovieControl(const ui::Wnd& dummy, const TMovieControl& movie) {
  if (!dummy.hwnd() || !movie.hwnd()) return;  // still being built
  dummy.Post(WM_LBUTTONDOWN, 0, 0);
  dummy.Post(WM_LBUTTONDOWN, 0, 0);
  movie.Post(WM_LBUTTONDOWN, 0, 0);
  movie.Post(WM_LBUTTONUP, 0, 0);
}

}  // namespace moviecontrol
