// The main window's preview pane: the movie of the selected item or file,
// the slider that follows and seeks it, the snapshot saved as JPEG, and the
// stand-alone player started on an item's file.
#include <windows.h>

#include <stdexcept>

#include "catalogue/delegate.h"
#include "common/failureLog.h"
#include "mainwindow/itemView.h"
#include "mainwindow/mainUnit.h"
#include "mainwindow/OptionUnit.h"
#include "mainwindow/preview.h"
#include "moviecontrol/jpegWriter.h"
#include "moviecontrol/moviePane.h"
#include "moviecontrol/sliderMath.h"

using namespace ui;

namespace {

// The blank movie shown when nothing is previewed; ClearPreview loads it from the program folder,
// while chk_previewClick passes the bare name.
constexpr const char* kNoMovieFile = "none.swf";
constexpr const char* kSnapshotFilter = "*.jpg (JPEG Image Format)|*.jpg";
constexpr int kSnapshotQuality = 100;

// Reads GetLastError before any other call can overwrite it, so callers that make other calls
// after the failure must restore the code with SetLastError first. For example, call "WriteFile",
// code 112 and path "a.jpg.part" give "WriteFile failed, error 112 (<system text>), a.jpg.part".
[[noreturn]] void RaiseFileError(const char* call, const std::string& path) {
  const DWORD code = GetLastError();
  throw std::runtime_error(std::string(call) + " failed, error " + std::to_string(code) + " (" +
                           failurelog::SystemErrorText(code) + "), " + path);
}

// What the movie control shows, painted into a 32-bit top-down bitmap.
std::string SnapshotJpeg(const moviecontrol::TMovieControl& movie) {
  const RECT client = movie.ClientRect();
  // Both sides are kept at least 1, so a collapsed control still gives a valid 1x1 bitmap rather
  // than a failed CreateDIBSection.
  const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so the first row in memory is the top row, as
  // EncodeJpeg is given it.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  // The memory DC only needs to be compatible with the screen, so the screen DC is released at
  // once.
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Only the DC exists at this point, so it is the only object freed.
  if (!bitmap) {
    DeleteDC(dc);
    throw std::runtime_error("CreateDIBSection failed for a snapshot of " + std::to_string(width) + "x" +
                             std::to_string(height));
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The current frame is rendered into the DIB, and GdiFlush makes sure GDI has finished writing
  // the bits before they are read directly.
  movie.PaintTo(dc, 0, 0);
  GdiFlush();
  std::string jpeg;
  try {
    // The stride is four bytes per 32-bit pixel, so a width of 300 gives 1200 bytes per row.
    jpeg = moviecontrol::EncodeJpeg({static_cast<const uint8_t*>(bits), width, height, width * 4}, kSnapshotQuality);
  } catch (...) {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    throw;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return jpeg;
}

}  // namespace

// Adds ".jpg" only when there is no dot after the last \, / or :. For example, "C:\pics\shot"
// becomes "C:\pics\shot.jpg", "C:\my.pics\shot" also gets ".jpg" because its dot lies before the
// separator, and "shot.png" and "shot." are kept as they are.
std::string SnapshotFileName(const std::string& chosen) {
  const size_t name = chosen.find_last_of("\\/:");
  const size_t dot = chosen.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return chosen + ".jpg";
  return chosen;
}

void WriteFileWhole(const std::string& path, const std::string& bytes) {
  // Written beside the target first, so a failed write leaves no half file.
  const std::string part = path + ".part";
  // CREATE_ALWAYS truncates any ".part" left from an earlier attempt, and share mode 0 keeps
  // others out while the file is written.
  HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseFileError("CreateFileA", part);
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Captured before CloseHandle, which may change the last error.
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  // A write that reports success but writes fewer bytes is reported as ERROR_HANDLE_DISK_FULL; for
  // example, 1000 bytes asked for and 600 written.
  if (!wrote || written != bytes.size()) {
    DeleteFileA(part.c_str());
    SetLastError(wrote ? ERROR_HANDLE_DISK_FULL : writeError);
    RaiseFileError("WriteFile", part);
  }
  // The complete ".part" file replaces any existing file of that name, so the target never holds a
  // partial write.
  if (!MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // The move's error is saved before DeleteFileA and restored afterwards, so the message reports
    // the move failure and names the final path.
    const DWORD moveError = GetLastError();
    DeleteFileA(part.c_str());
    SetLastError(moveError);
    RaiseFileError("MoveFileExA", path);
  }
}

std::string ShortPathOf(const std::string& path) {
  if (path.empty()) return "";
  char shortPath[MAX_PATH] = "";
  // GetShortPathNameA returns 0 for a missing file or an address, and a size of MAX_PATH or more
  // when the buffer is too small; either case gives an empty result.
  const DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return std::string(shortPath, length);
}

// ---- The pane ------------------------------------------------------------------

void TMainForm::CreatePreviewPane() {
  Control& pane = Find("Pnl_player_contain");
  const RECT area = pane.ClientRect();
  const int head = Find("pnl_player_head").Height();
  movie_.name = "ShockwaveFlash1";
  movie_.align = Align::Client;
  // The movie fills the pane below its head panel. For example, a client height of 200 with a
  // 24-pixel head gives 176; a pane shorter than its head gives 0.
  movie_.Create(pane.hwnd(), 0, head, area.right, std::max<int>(area.bottom - head, 0));
  LayoutChildren(pane.hwnd());
  // btnDummy is used again by NudgeMovieControl on every resize of the pane.
  moviecontrol::MakeNudgeTarget(btnDummy().hwnd());

  playSlider().SetEnabled(true);
  panePictures_ = std::make_unique<ImageList>(16, 16);
  // A camera picture for the snapshot button, drawn with GDI; both old objects are selected back
  // and the brush is deleted before the lambda returns.
  const int camera = panePictures_->AddDrawn([](HDC dc, const RECT&) {
    HBRUSH body = CreateSolidBrush(RGB(0x40, 0x48, 0x58));
    HGDIOBJ oldBrush = SelectObject(dc, body);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    RoundRect(dc, 1, 4, 16, 14, 3, 3);
    Rectangle(dc, 5, 2, 11, 5);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, 5, 6, 12, 13);
    SelectObject(dc, body);
    Ellipse(dc, 7, 8, 10, 11);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(body);
  });
  // A loudspeaker; crossed out while muted.
  const auto speaker = [](bool crossed) {
    // Captures `crossed` by value, so each of the two pictures keeps its own form; the pen takes
    // the body colour when not crossed.
    return [crossed](HDC dc, const RECT&) {
      HBRUSH body = CreateSolidBrush(RGB(0x40, 0x48, 0x58));
      HPEN pen = CreatePen(PS_SOLID, 2, crossed ? RGB(0xc0, 0x20, 0x20) : RGB(0x40, 0x48, 0x58));
      HGDIOBJ oldBrush = SelectObject(dc, body);
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
      const POINT cone[] = {{2, 6}, {5, 6}, {9, 2}, {9, 15}, {5, 11}, {2, 11}};
      Polygon(dc, cone, 6);
      SelectObject(dc, pen);
      if (crossed) {
        MoveToEx(dc, 11, 5, nullptr);
        LineTo(dc, 16, 12);
        MoveToEx(dc, 16, 5, nullptr);
        LineTo(dc, 11, 12);
      } else {
        Arc(dc, 6, 4, 14, 13, 11, 3, 11, 14);
      }
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(body);
    };
  };
  // These indices let SetPreviewMuted switch the mute button's picture.
  soundPicture_ = panePictures_->AddDrawn(speaker(false));
  mutedPicture_ = panePictures_->AddDrawn(speaker(true));
  Get<FlatButton>("btnMute").onClick = [this] { btnMuteClick(); };
  // Every focus change reapplies the mute state, because a muted preview is still heard while it
  // has the focus.
  movie_.onFocusChange = [this](bool focused) {
    previewFocused_ = focused;
    SetPreviewMuted(previewMuted_);
  };
  // This must run after both speaker pictures are added, since SetPreviewMuted shows one of them.
  SetPreviewMuted(MutePreviews());
  Get<FlatButton>("btnSaveFile").SetPicture(panePictures_.get(), camera);
  Get<FlatButton>("btnSaveFile").SetHint("Snap shot");
  chk_preview().onClick = [this] { chk_previewClick(); };
  playSlider().onClick = [this] { playSliderClick(); };
  Get<FlatButton>("btnSaveFile").onClick = [this] { btnSaveFileClick(); };
  // The maximise button hands the movie already in the preview to the player, while PlayStandAlone
  // plays the selected item's file.
  Get<FlatButton>("but_maxize_flash").onClick = [this] { actions_.actPlayStandAlone.Execute(); };
  pane.onResize = [this] { Pnl_player_containResize(); };
  sliderTimer_.onTimer = [this] { FrameToSlider(); };
  actions_.PlayStandAlone.onExecute = [this] { PlayStandAloneExecute(); };
  actions_.actPlayStandAlone.onExecute = [this] { actPlayStandAloneExecute(); };
}

void TMainForm::ShowItemPreview(const TFlashItemObject& item, const std::string& sourceUrlText) {
  if (!AppOptions || !AppOptions->b_preview) return;
  // An item whose down_state is 'D' or 'X' plays from its file; any other item plays from its url.
  const bool local = item.down_state == 'D' || item.down_state == 'X';
  const std::string source = local ? item.FilePath() : item.url;
  // A queued row keeps playing when chosen again; a file never equals its address.
  if (movie_.Movie() == sourceUrlText) return;
  // The movie is stopped, replaced and started, and then the slider and its timer are enabled so
  // that FrameToSlider follows the new movie.
  movie_.Stop();
  movie_.SetMovie(source);
  movie_.Play();
  playSlider().SetEnabled(true);
  sliderTimer_.SetEnabled(true);
}

void TMainForm::ShowFilePreview(const std::string& path) {
  // The same path chosen again does not restart the movie.
  if (!AppOptions || !AppOptions->b_preview || path.empty() || movie_.Movie() == path) return;
  movie_.Stop();
  movie_.SetMovie(path);
  movie_.Play();
  playSlider().SetEnabled(true);
  sliderTimer_.SetEnabled(true);
}

void TMainForm::ClearPreview() {
  movie_.SetMovie(ProgramFolder() + kNoMovieFile);
  // The timer is stopped so FrameToSlider no longer moves a slider that is about to be disabled.
  sliderTimer_.SetEnabled(false);
  playSlider().SetEnabled(false);
}

void TMainForm::chk_previewClick() {
  if (!AppOptions) return;
  AppOptions->b_preview = chk_preview().Checked();
  if (AppOptions->b_preview) {
    ListView& list = lvFlashItemsList();
    // Reselecting the selected row runs the selection handler again, which shows that row's
    // preview now that previews are on.
    if (list.Selected() >= 0) lvFlashItemsListSelectItem(list.Selected(), true);
  } else {
    movie_.SetMovie(kNoMovieFile);
  }
  // The options are saved on every toggle.
  OptionsDelegate->SaveOptions(*AppOptions);
}

void TMainForm::btnMuteClick() { SetPreviewMuted(!previewMuted_); }

void TMainForm::SetPreviewMuted(bool muted) {
  previewMuted_ = muted;
  FlatButton& button = Get<FlatButton>("btnMute");
  button.SetPicture(panePictures_.get(), muted ? mutedPicture_ : soundPicture_);
  button.SetHint(muted ? "Sound (plays while the preview has the focus)" : "Mute");
  // Sound plays unless muted, and even when muted it plays while the preview has the focus. For
  // example, muted=true and focused=false gives silence; muted=true and focused=true gives sound.
  movie_.SetAudible(!muted || previewFocused_);
}

void TMainForm::playSliderClick() { moviecontrol::SeekToSlider(movie_, playSlider()); }

void TMainForm::FrameToSlider() {
  // Pending messages are handled before the slider is set from the movie's current frame.
  App().ProcessMessages();
  moviecontrol::FollowWithSlider(movie_, playSlider());
}

void TMainForm::btnSaveFileClick() {
  // Playback pauses so the snapshot shows one settled frame; with no movie, the method returns
  // before taking one.
  movie_.StopPlay();
  if (movie_.Movie().empty()) return;
  const std::string jpeg = SnapshotJpeg(movie_);
  // Playback resumes before the dialog opens, so the image saved is the frame at the click, not
  // the frame when the dialog closes.
  movie_.Play();
  std::string chosen;
  // A cancelled dialog or an empty name drops the snapshot without writing.
  if (!GetDialogs().SaveFile(chosen, kSnapshotFilter, "jpg") || chosen.empty()) return;
  const std::string path = SnapshotFileName(chosen);
  try {
    WriteFileWhole(path, jpeg);
  } catch (const std::exception& error) {
    GetDialogs().ShowError("The snapshot could not be saved.\n" + std::string(error.what()));
    // The error is shown to the user and then rethrown, so it also reaches whatever handler wraps
    // the click.
    throw;
  }
}

void TMainForm::Pnl_player_containResize() {
  // The nudge happens only once btnDummy exists, since a resize can arrive before it does.
  if (TryFind("btnDummy")) moviecontrol::NudgeMovieControl(btnDummy(), movie_);
}

// ---- The player ----------------------------------------------------------------

std::string TMainForm::PlayerPath() const {
  // Without the b_reelviewPath option, reelview.exe in the program folder is used; with the
  // option, str_reelviewPath is used as it stands, possibly empty.
  if (!AppOptions || !AppOptions->b_reelviewPath) return ProgramFolder() + "reelview.exe";
  return AppOptions->str_reelviewPath;
}

// An empty or non-local filePath gives an empty short path, so the player starts with no argument.
void TMainForm::StartPlayer(const std::string& filePath) {
  const std::string player = PlayerPath();
  if (player.empty()) return;  // another player chosen but not named: nothing to start
  // The short form has no blanks, so it needs no quotes; not a local file: none.
  GetDialogs().ShellOpen(player, ShortPathOf(filePath), SW_SHOW);
}

void TMainForm::PlayStandAloneExecute() {
  auto item = SelectedItem();
  if (!item) return;
  const TreeNode node = tvwclass().Selected();
  // Nothing is played under the "Downloading" node or with no node selected.
  if (!node || node.Text() == "Downloading") return;
  const std::string path = item->FilePath();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // Only an existing file that is not a directory is handed to the player.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) StartPlayer(path);
}

void TMainForm::actPlayStandAloneExecute() {
  // The preview stops first, so the same movie is not playing in two places.
  movie_.Stop();
  // The blank movie stands for no movie: the player then starts empty.
  const std::string movie = movie_.Movie();
  StartPlayer(moviecontrol::CountsAsNoMovie(movie) ? "" : movie);
}
