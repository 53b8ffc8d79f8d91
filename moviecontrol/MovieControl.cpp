#include "moviecontrol/MovieControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "moviecontrol/MovieLoader.h"

namespace moviecontrol {
namespace {

// Posted by the worker to the control: wParam is the id of the finished load.
constexpr UINT kLoadFinished = WM_APP + 0x231;

constexpr int kDefaultFramesPerSecond = 12;  // for a movie that gives a rate of 0
constexpr COLORREF kLetterbox = RGB(0x58, 0x58, 0x58);

COLORREF FromRgb(uint32_t rgb) { return RGB(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff); }

COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
  auto channel = [&](int shift) {
    const int x = a >> shift & 0xff, y = b >> shift & 0xff;
    return (x * (100 - percentOfB) + y * percentOfB) / 100;
  };
  return RGB(channel(0), channel(8), channel(16));
}

// Dark text on light backgrounds, light text on dark ones.
COLORREF TextColourOn(COLORREF background) {
  const int luma = (299 * GetRValue(background) + 587 * GetGValue(background) + 114 * GetBValue(background)) / 1000;
  return luma > 140 ? RGB(0x20, 0x20, 0x20) : RGB(0xf0, 0xf0, 0xf0);
}

UINT FrameIntervalMs(const SwfMovie& movie) {
  const double fps = movie.frameRate > 0 ? movie.FramesPerSecond() : kDefaultFramesPerSecond;
  return static_cast<UINT>(std::clamp(std::lround(1000.0 / fps), 10L, 60000L));
}

// The stage scaled into `box` with its proportions kept, centred.
RECT ShowAll(const SwfRect& stage, const RECT& box) {
  const long boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  if (stage.Width() <= 0 || stage.Height() <= 0 || boxWidth <= 0 || boxHeight <= 0) return box;
  long width = boxWidth;
  long height = static_cast<long>(std::lround(static_cast<double>(boxWidth) * stage.Height() / stage.Width()));
  if (height > boxHeight) {
    height = boxHeight;
    width = static_cast<long>(std::lround(static_cast<double>(boxHeight) * stage.Width() / stage.Height()));
  }
  const long left = box.left + (boxWidth - width) / 2, top = box.top + (boxHeight - height) / 2;
  return RECT{left, top, left + width, top + height};
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// "frame n / total" in a small rounded box at the bottom of the stage, over a
// thin bar that shows how far the movie has come.
void DrawPosition(HDC dc, const RECT& stage, COLORREF background, int frame, int total) {
  const COLORREF ink = TextColourOn(background);
  const long stageWidth = stage.right - stage.left;
  RECT bar{stage.left, stage.bottom - 3, stage.left + stageWidth * frame / std::max(total, 1), stage.bottom};
  Fill(dc, bar, Mix(background, ink, 45));

  const std::string text = "frame " + std::to_string(frame) + " / " + std::to_string(total);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  const long boxWidth = size.cx + 14, boxHeight = size.cy + 6;
  const long left = stage.left + (stageWidth - boxWidth) / 2;
  const long top = std::max(stage.top, stage.bottom - 9 - boxHeight);
  HBRUSH brush = CreateSolidBrush(Mix(background, ink, 14));
  HPEN pen = CreatePen(PS_SOLID, 1, Mix(background, ink, 35));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RoundRect(dc, left, top, left + boxWidth, top + boxHeight, 8, 8);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  TextOutA(dc, left + 7, top + 3, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace

// One background load. The worker fills `result` and posts kLoadFinished;
// the control takes the result only while this is still its current job.
struct TMovieControl::LoadJob {
  unsigned id = 0;
  std::string source;
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  std::optional<SwfMovie> result;
};

TMovieControl::TMovieControl() = default;

TMovieControl::~TMovieControl() { CancelLoad(); }

void TMovieControl::Create(HWND parent, int left, int top, int width, int height) {
  ClassArgs cls;
  cls.className = kClassName;
  cls.background = nullptr;  // every pixel is painted in WM_PAINT
  CreateOwn(cls, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, "", left, top, width, height, parent);
  if (!movie_.empty()) StartLoad();
}

void TMovieControl::SetMovie(const std::string& source) {
  CancelLoad();
  movie_ = source;
  swf_ = SwfMovie{};
  frame_ = 0;
  playing_ = true;
  ArmTimer();
  if (movie_.empty()) {
    SetState(kEmpty);
  } else {
    StartLoad();
  }
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

int TMovieControl::TotalFrames() const { return state_ == kLoaded ? swf_.PlayableFrames() : 0; }

int TMovieControl::CurrentFrame() const { return state_ == kLoaded ? frame_ : 0; }

void TMovieControl::Play() {
  playing_ = true;
  ArmTimer();
}

void TMovieControl::Stop() { StopPlay(); }

void TMovieControl::StopPlay() {
  playing_ = false;
  ArmTimer();
}

void TMovieControl::GotoFrame(int frame) {
  if (state_ != kLoaded) return;
  frame_ = std::clamp(frame, 1, TotalFrames());
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TMovieControl::PaintTo(HDC dc, int x, int y) const {
  RECT client = ClientRect();
  OffsetRect(&client, x, y);
  Render(dc, client);
}

void TMovieControl::StartLoad() {
  if (!hwnd_) return;  // Create starts it
  auto job = std::make_shared<LoadJob>();
  job->id = ++nextJobId_;
  job->source = movie_;
  job_ = job;
  SetState(kLoading);
  const HWND target = hwnd_;
  std::thread([job, target] {
    SwfMovie movie;
    if (auto bytes = FetchMovieBytes(job->source, job->cancelled)) movie = swf::ParseSwf(*bytes);
    {
      std::lock_guard<std::mutex> guard(job->lock);
      job->result = movie;
    }
    if (!job->cancelled) PostMessageA(target, kLoadFinished, job->id, 0);
  }).detach();
}

void TMovieControl::CancelLoad() {
  if (job_) job_->cancelled = true;
  job_.reset();
}

void TMovieControl::FinishLoad(unsigned id) {
  if (!job_ || job_->id != id) return;  // a load that was replaced meanwhile
  std::optional<SwfMovie> result;
  {
    std::lock_guard<std::mutex> guard(job_->lock);
    result = job_->result;
  }
  job_.reset();
  if (result && result->ok()) {
    swf_ = *result;
    frame_ = 1;
    SetState(kLoaded);
  } else {
    SetState(kEmpty);
  }
  ArmTimer();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TMovieControl::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  if (onReadyStateChange) onReadyStateChange();
}

void TMovieControl::Advance() {
  if (state_ != kLoaded || !playing_) return;
  frame_ = frame_ >= TotalFrames() ? 1 : frame_ + 1;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TMovieControl::ArmTimer() {
  if (!hwnd_) return;
  if (state_ == kLoaded && playing_) {
    SetTimer(hwnd_, kFrameTimer, FrameIntervalMs(swf_), nullptr);
  } else {
    KillTimer(hwnd_, kFrameTimer);
  }
}

void TMovieControl::Render(HDC dc, const RECT& box) const {
  if (state_ != kLoaded) {
    Fill(dc, box, GetSysColor(COLOR_WINDOW));
    return;
  }
  const COLORREF background = swf_.hasBackground ? FromRgb(swf_.background) : RGB(0xff, 0xff, 0xff);
  const RECT stage = ShowAll(swf_.frameSize, box);
  Fill(dc, box, kLetterbox);
  Fill(dc, stage, background);
  DrawPosition(dc, stage, background, frame_, TotalFrames());
}

LRESULT TMovieControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd_, &paint);
      const RECT client = ClientRect();
      // Drawn off screen first, so the moving indicator does not flicker.
      HDC buffer = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
      HGDIOBJ old = SelectObject(buffer, bitmap);
      Render(buffer, client);
      BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
      SelectObject(buffer, old);
      DeleteObject(bitmap);
      DeleteDC(buffer);
      EndPaint(hwnd_, &paint);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    case WM_TIMER:
      if (wp == kFrameTimer) {
        Advance();
        return 0;
      }
      break;
    case kLoadFinished:
      FinishLoad(static_cast<unsigned>(wp));
      return 0;
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

void TMovieControl::OnDestroyed() { CancelLoad(); }

}  // namespace moviecontrol
