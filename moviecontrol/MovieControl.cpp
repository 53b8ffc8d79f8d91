#include "moviecontrol/MovieControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include <windowsx.h>

#include "moviecontrol/MovieLoader.h"

namespace moviecontrol {
namespace {

// Posted by the worker to the control: wParam is the id of the finished load.
constexpr UINT kLoadFinished = WM_APP + 0x231;

constexpr int kDefaultFramesPerSecond = 12;  // for a movie that gives a rate of 0
// Frame ticks the movie waits for a stream that is heard at the same frame
// all along before it goes on without it.
constexpr int kMaxHeldTicks = 50;
UINT FrameIntervalMs(const SwfMovie& movie) {
  const double fps = movie.frameRate > 0 ? movie.FramesPerSecond() : kDefaultFramesPerSecond;
  return static_cast<UINT>(std::clamp(std::lround(1000.0 / fps), 10L, 60000L));
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

}  // namespace

// One background load. The worker fills `result` and posts kLoadFinished;
// the control takes the result only while this is still its current job.
struct TMovieControl::LoadJob {
  unsigned id = 0;
  std::string source;
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  std::shared_ptr<const swf::Document> result;
};

TMovieControl::TMovieControl() = default;

TMovieControl::~TMovieControl() {
  StopSound();
  CancelLoad();
}

void TMovieControl::Create(HWND parent, int left, int top, int width, int height) {
  ClassArgs cls;
  cls.className = kClassName;
  cls.background = nullptr;  // every pixel is painted in WM_PAINT
  CreateOwn(cls, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, "", left, top, width, height, parent);
  if (!movie_.empty()) StartLoad();
}

void TMovieControl::SetMovie(const std::string& source) {
  StopSound();
  CancelLoad();
  movie_ = source;
  doc_.reset();
  player_.reset();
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

int TMovieControl::TotalFrames() const { return Ready() ? doc_->header.PlayableFrames() : 0; }

const SwfMovie* TMovieControl::Loaded() const { return Ready() ? &doc_->header : nullptr; }

int TMovieControl::CurrentFrame() const { return state_ == kLoaded ? frame_ : 0; }

void TMovieControl::Play() {
  playing_ = true;
  if (sound_) sound_->mixer().SetPaused(false);
  ArmTimer();
}

void TMovieControl::Stop() { StopPlay(); }

void TMovieControl::StopPlay() {
  playing_ = false;
  if (sound_) sound_->mixer().SetPaused(true);
  ArmTimer();
}

// A jump plays no sounds of the frames passed; the stream goes on from the new frame.
void TMovieControl::GotoFrame(int frame) {
  if (!Ready()) return;
  if (sound_) sound_->BeginSeek();
  player_->GotoFrame(std::clamp(frame, 1, TotalFrames()));
  if (sound_) sound_->EndSeek(player_->CurrentFrame() - 1);
  Changed();
}

void TMovieControl::Changed() {
  frame_ = player_->CurrentFrame();
  ++version_;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TMovieControl::SetAudible(bool audible) {
  if (audible == audible_) return;
  audible_ = audible;
  if (audible_) StartSound();
  else StopSound();
}

void TMovieControl::StartSound() {
  if (!audible_ || sound_ || !Ready()) return;
  sound_ = std::make_unique<sound::MovieSound>(doc_);
  sound::Mixer* mixer = &sound_->mixer();
  if (!output_.Open([mixer](int16_t* out, size_t frames) { mixer->Mix(out, frames); })) {
    sound_.reset();  // no sound device: the movie plays on silently
    return;
  }
  sound_->SetLatency(sound::WaveOutput::LatencyFrames());
  mixer->SetPaused(!playing_);
  player_->SetFrameListener(sound_.get());
  player_->SetScriptSounds(sound_.get());
  sound_->EndSeek(std::max(frame_, 1) - 1);
}

void TMovieControl::StopSound() {
  output_.Close();
  if (player_) {
    player_->SetFrameListener(nullptr);
    player_->SetScriptSounds(nullptr);
  }
  sound_.reset();
}

int TMovieControl::HeardFrame() const {
  const std::optional<int> heard = sound_ ? sound_->StreamFrame() : std::nullopt;
  return heard ? *heard + 1 : 0;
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
    // The whole movie is decoded here, off the window's thread.
    std::shared_ptr<const swf::Document> movie;
    if (auto bytes = FetchMovieBytes(job->source, job->cancelled)) movie = swf::LoadDocument(std::move(*bytes));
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
  std::shared_ptr<const swf::Document> result;
  {
    std::lock_guard<std::mutex> guard(job_->lock);
    result = job_->result;
  }
  job_.reset();
  if (result && result->header.ok()) {
    doc_ = result;
    player_ = std::make_unique<swf::Player>(doc_);
    player_->Tick();  // frame 1
    frame_ = 1;
    ++version_;
    StartSound();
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

// Every timeline ticks here, drawn or not, so sounds start on time in a
// hidden window too. While the stream plays, the movie goes to the frame
// being heard: it waits when ahead and skips the frames' drawing when
// behind, ticking through them.
void TMovieControl::Advance() {
  if (!Ready() || !playing_) return;
  const int heard = HeardFrame();
  // A device that has stopped taking sound must not stop the movie with it.
  heldTicks_ = heard > 0 && heard == lastHeard_ ? heldTicks_ + 1 : 0;
  lastHeard_ = heard;
  if (heard > 0 && heard <= frame_ && heldTicks_ < kMaxHeldTicks) return;
  // Behind the stream, the movie ticks through the frames it missed and
  // draws only the last; a script stopping the main timeline ends the catch-up.
  const int behind = heard > frame_ ? heard - frame_ : 1;
  for (int i = 0; i < behind; ++i) {
    player_->Tick();
    if (!player_->Playing()) break;
  }
  if (sound_) sound_->DeliverFinished();
  Changed();
}

// The stage point under a point of the control: the "show all" placement
// the renderer draws with, undone.
bool TMovieControl::StagePoint(LPARAM lp, double& x, double& y) const {
  const RECT box = ClientRect();
  const double width = box.right - box.left, height = box.bottom - box.top;
  const SwfRect& frame = doc_->header.frameSize;
  const double stageW = frame.Width() / 20.0, stageH = frame.Height() / 20.0;
  if (width <= 0 || height <= 0 || stageW <= 0 || stageH <= 0) return false;
  const double scale = std::min(width / stageW, height / stageH);
  x = (GET_X_LPARAM(lp) - (width - stageW * scale) / 2) / scale + frame.xMin / 20.0;
  y = (GET_Y_LPARAM(lp) - (height - stageH * scale) / 2) / scale + frame.yMin / 20.0;
  return true;
}

// Pointer and keys go to the movie's buttons, clips and listeners.
bool TMovieControl::Input(UINT msg, WPARAM wp, LPARAM lp) {
  if (!Ready()) return false;
  double x = 0, y = 0;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!StagePoint(lp, x, y)) return false;
      player_->MouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (!StagePoint(lp, x, y)) return false;
      if (msg == WM_LBUTTONDOWN) SetCapture(hwnd_);
      else ReleaseCapture();
      player_->MouseMove(x, y);
      player_->MouseButton(msg == WM_LBUTTONDOWN);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const int ascii = static_cast<int>(MapVirtualKeyA(static_cast<UINT>(wp), MAPVK_VK_TO_CHAR) & 0x7fff);
      const bool shifted = GetKeyState(VK_SHIFT) < 0;
      const int typed = ascii >= 'A' && ascii <= 'Z' && !shifted ? ascii - 'A' + 'a' : ascii;
      if (msg == WM_KEYDOWN) player_->KeyDown(static_cast<int>(wp), typed);
      else player_->KeyUp(static_cast<int>(wp), typed);
      break;
    }
    case WM_SETCURSOR:
      if (LOWORD(lp) != HTCLIENT || player_->CursorShape() != swf::Cursor::Hand) return false;
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      return true;
    default:
      return false;
  }
  Changed();
  return true;
}

void TMovieControl::ArmTimer() {
  if (!hwnd_) return;
  if (Ready() && playing_) {
    SetTimer(hwnd_, kFrameTimer, FrameIntervalMs(doc_->header), nullptr);
  } else {
    KillTimer(hwnd_, kFrameTimer);
  }
}

void TMovieControl::Render(HDC dc, const RECT& box) const {
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return;
  if (!Ready()) {
    Fill(dc, box, GetSysColor(COLOR_WINDOW));
    return;
  }
  // A control larger than the renderer draws is drawn smaller and stretched.
  const int drawWidth = std::min(width, swf::kMaxPictureSide), drawHeight = std::min(height, swf::kMaxPictureSide);
  if (version_ != picturedVersion_ || picture_.width != drawWidth || picture_.height != drawHeight) {
    picture_.width = drawWidth;
    picture_.height = drawHeight;
    player_->Render(picture_, swf::Quality::High);
    // The stage is opaque, so premultiplied RGBA is plain RGB here; GDI wants BGRA.
    bgra_.resize(static_cast<size_t>(drawWidth) * drawHeight);
    const uint8_t* p = picture_.rgba.data();
    for (uint32_t& out : bgra_) {
      out = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16 |
            0xff000000u;
      p += 4;
    }
    picturedVersion_ = version_;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = drawWidth;
  info.bmiHeader.biHeight = -drawHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  if (drawWidth == width && drawHeight == height) {
    SetDIBitsToDevice(dc, box.left, box.top, width, height, 0, 0, 0, height, bgra_.data(), &info, DIB_RGB_COLORS);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, box.left, box.top, width, height, 0, 0, drawWidth, drawHeight, bgra_.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
  }
}

LRESULT TMovieControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd_, &paint);
      // The frame is drawn off screen by the renderer and put on screen in
      // one blit, so nothing flickers.
      Render(dc, ClientRect());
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
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (onFocusChange) onFocusChange(msg == WM_SETFOCUS);
      break;
    case WM_LBUTTONDOWN:
      // A real click takes the focus; a posted nudge (no button held) does not.
      if (GetKeyState(VK_LBUTTON) < 0) SetFocus(hwnd_);
      if (Input(msg, wp, lp)) return 0;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (Input(msg, wp, lp)) return 0;
      break;
    case WM_SETCURSOR:
      if (Input(msg, wp, lp)) return TRUE;
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

void TMovieControl::OnDestroyed() {
  StopSound();
  CancelLoad();
}

}  // namespace moviecontrol
