// The main window's preview pane on a private catalogue: which movie it
// shows for which row, the slider both ways, the snapshot as a real JPEG,
// and the player started through the shell.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "mainwindow/OptionUnit.h"
#include "mainwindow/mainUnit.h"
#include "mainwindow/preview.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/swf/swfBuilder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/PumpUntil.h"

using moviecontrol::TMovieControl;
using testsupport::PumpUntil;

namespace {

// Records the save dialog and the shell starts; the save dialog answers `saveAs`.
class PaneDialogs : public RecordingDialogs {
 public:
  // Each save dialog is logged as "filter|default extension". An empty saveAs answers like a
  // cancel; otherwise the dialog returns that path.
  bool SaveFile(std::string& path, const std::string& filter, const std::string& defaultExt,
                const std::string&) override {
    saveDialogs.push_back(filter + "|" + defaultExt);
    if (saveAs.empty()) return false;
    path = saveAs;
    return true;
  }
  bool ShellOpen(const std::string& file, const std::string& parameters, int show) override {
    opened.push_back(file + "|" + parameters + "|" + std::to_string(show));
    return true;
  }
  // Errors are collected instead of shown, so tests can read them.
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::string saveAs;
  std::vector<std::string> saveDialogs, opened, errors;
};

struct DecodedJpeg {
  int width = 0, height = 0;
  std::set<int> colours;  // a coarse 4-bit-per-channel histogram
};

DecodedJpeg DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // RGB output gives three bytes per pixel, matching the row buffer sized width * 3.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  DecodedJpeg decoded{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  std::vector<unsigned char> row(info.output_width * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    // Each pixel keeps the top four bits of each channel, packed into 12 bits: pure red (255, 0,
    // 0) gives 15 << 8, that is 0xF00.
    for (size_t x = 0; x < row.size(); x += 3) decoded.colours.insert(row[x] >> 4 << 8 | row[x + 1] >> 4 << 4 | row[x + 2] >> 4);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return decoded;
}

class PreviewPane : public DelegatesTest {
 protected:
  // There are four items. One is a manual-start item served over HTTP as a 12-frame movie. Two are
  // downloaded files: one of 41 frames in Mtv, and one of 10 frames in Game whose name is a full
  // path and whose folder leads nowhere. The last is a downloaded item in Fun whose file was never
  // written.
  void SetUp() override {
    DelegatesTest::SetUp();
    ui::SetDialogs(&pane);
    server.Serve("/web/queued.swf", testsupport::HttpReply::Page(Movie(12), "application/x-shockwave-flash"));
    movieFile = dir.file("mtv.swf");
    testsupport::WriteFileBytes(movieFile, Movie(41));
    // Waiting for a manual start, so that the queue leaves it alone.
    AddItem(server.Url("/web/queued.swf"), 'P', 2, "queued.swf");
    AddItem("http://h/mtv.swf", 'D', 4, "mtv.swf", Folder());
    fullPathFile = dir.file("elsewhere.swf");
    testsupport::WriteFileBytes(fullPathFile, Movie(10));
    AddItem("http://h/full.swf", 'D', 5, fullPathFile, "c:\\nowhere\\");
    AddItem("http://h/missing.swf", 'D', 6, "missing.swf", Folder());
  }
  void TearDown() override {
    form.reset();
    // onException is cleared because one test installs a handler that captures its locals.
    ui::App().onException = nullptr;
    ui::SetDialogs(nullptr);
    DelegatesTest::TearDown();
  }

  // The temporary folder with its trailing separator, as a category path.
  std::string Folder() const {
    // dir.file("x") without its last character leaves the folder with its trailing separator:
    // "...\d\x" gives "...\d\".
    const std::string file = dir.file("x");
    return file.substr(0, file.size() - 1);
  }

  void Open(bool preview = true) {
    // The setting is stored and saved before the window is made, so the window starts with this
    // preview choice.
    AppOptions->b_preview = preview;
    OptionsDelegate->SaveOptions(*AppOptions);
    form = std::make_unique<TMainForm>(false);
    // Counting ready-state changes tells whether the control loaded a movie again.
    form->ShockwaveFlash1().onReadyStateChange = [this] { ++readyChanges; };
  }

  static std::string Movie(int frames) {
    moviecontroltest::MoviePlan shape;
    shape.frameCount = static_cast<uint16_t>(frames);
    // Frame 0 places one red 60 by 40 rectangle, giving every movie a colour besides the stage for
    // the snapshot check.
    shape.frameTags[0] = {moviecontroltest::RectShape(1, 0, 0, 60, 40, 0xff0000), moviecontroltest::Place(1, 1, 0, 0)};
    return moviecontroltest::MakeSwf(shape);
  }

  static void AddItem(const std::string& url, char state, int64_t category, const std::string& fileName,
                      const std::string& folder = "") {
    auto item = FlashItemDelegate->NewFlashItem();
    item->url = url;
    item->down_state = state;
    item->category_id = category;
    item->savefilename = fileName;
    item->category_name = CategoryDelegate->GetCategory(category)->name;
    item->savepath = folder.empty() ? CategoryDelegate->GetCategory(category)->path : folder;
    FlashItemDelegate->AddFlashItem(*item);
  }

  void SelectNode(const std::string& text) {
    form->tvwclass().Select(form->tvwclass().Find([&](ui::TreeNode n) { return n.Text() == text; }));
  }

  bool Loaded() {
    // PumpUntil processes messages while it waits; false means the movie never reached kLoaded.
    return PumpUntil([&] { return form->ShockwaveFlash1().ReadyState() == TMovieControl::kLoaded; });
  }

  void ReleaseSlider(int value) {
    ui::TrackBar& slider = form->playSlider();
    slider.SetPosition(value);
    // TB_ENDTRACK goes to the slider's parent, as when the user lets go of the thumb, so the seek
    // happens on release.
    SendMessageA(GetParent(slider.hwnd()), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                 reinterpret_cast<LPARAM>(slider.hwnd()));
  }

  PaneDialogs pane;
  testsupport::HttpServer server;
  std::string movieFile, fullPathFile;
  std::unique_ptr<TMainForm> form;
  int readyChanges = 0;
};

TEST_F(PreviewPane, ShowsAQueuedItemFromItsAddressAndADownloadedOneFromItsFile) {
  Open();
  TMovieControl& movie = form->ShockwaveFlash1();
  // The queued row is previewed straight from its address and fetched once.
  EXPECT_EQ(movie.Movie(), server.Url("/web/queued.swf"));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(server.RequestCount("/web/queued.swf"), 1);
  // With a movie loaded, the slider and its timer are on.
  EXPECT_TRUE(form->SliderTimer().Enabled());
  EXPECT_TRUE(form->playSlider().Enabled());

  // The same queued row again: the movie is not fetched again.
  const int changes = readyChanges;
  // Selecting the same row again changes neither the request count nor the ready state.
  form->lvFlashItemsList().Select(0, false);
  form->lvFlashItemsList().Select(0);
  ui::App().ProcessMessages();
  EXPECT_EQ(server.RequestCount("/web/queued.swf"), 1);
  EXPECT_EQ(readyChanges, changes);

  SelectNode("Mtv");
  // A downloaded row is previewed from its folder plus its file name.
  EXPECT_EQ(movie.Movie(), movieFile);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(movie.TotalFrames(), 41);
  // A downloaded row is loaded again each time: its file never equals its address.
  const int before = readyChanges;
  form->lvFlashItemsList().Select(0, false);
  form->lvFlashItemsList().Select(0);
  EXPECT_GT(readyChanges, before);

  // A full path in the file name is the file, whatever the folder says.
  SelectNode("Game");
  EXPECT_EQ(movie.Movie(), fullPathFile);

  // Nothing listed: the blank movie the build puts beside the program.
  SelectNode("Deleted");
  // With nothing listed, the control gets none.swf from the program folder, and the slider and its
  // timer are off; the blank movie has one frame.
  EXPECT_EQ(movie.Movie(), ProgramFolder() + "none.swf");
  EXPECT_FALSE(form->SliderTimer().Enabled());
  EXPECT_FALSE(form->playSlider().Enabled());
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(movie.TotalFrames(), 1);
}

TEST_F(PreviewPane, TheCheckBoxSwitchesThePreviewAndKeepsTheChoice) {
  Open();
  TMovieControl& movie = form->ShockwaveFlash1();
  EXPECT_TRUE(form->chk_preview().Checked());
  form->chk_preview().Click();
  // With the preview off, the control gets the bare name none.swf, not the program-folder path
  // used for an empty view, and the choice is saved at once.
  EXPECT_EQ(movie.Movie(), "none.swf");
  EXPECT_FALSE(OptionsDelegate->LoadOptions()->b_preview);
  SelectNode("Mtv");
  EXPECT_EQ(movie.Movie(), "none.swf");  // no preview while switched off

  form->chk_preview().Click();
  // Switching back on shows the row now selected, Mtv's file, and saves true.
  EXPECT_EQ(movie.Movie(), movieFile);
  EXPECT_TRUE(OptionsDelegate->LoadOptions()->b_preview);
}

TEST_F(PreviewPane, TheSliderSeeksAndFollowsTheMovie) {
  Open();
  SelectNode("Mtv");  // 41 frames
  ASSERT_TRUE(Loaded());
  TMovieControl& movie = form->ShockwaveFlash1();
  // The slider runs from 0 to 100, so 50 maps to half of 41 frames; after the seek the movie keeps
  // playing.
  ReleaseSlider(50);
  EXPECT_EQ(movie.CurrentFrame(), 20);  // 20.5 goes to the even neighbour
  EXPECT_TRUE(movie.Playing());

  SelectNode("Game");  // 10 frames
  ASSERT_TRUE(Loaded());
  ReleaseSlider(75);
  EXPECT_EQ(movie.CurrentFrame(), 8);  // 7.5 goes to 8

  // Stopping first holds frame 5 still for the tick.
  movie.Stop();
  movie.GotoFrame(5);
  form->SliderTimer().Tick();
  // The timer maps back the other way: frame 5 of 10 is 5 * 100 / 10 = 50.
  EXPECT_EQ(form->playSlider().Position(), 50);

  // The blank movie: the slider does nothing.
  SelectNode("Deleted");
  ASSERT_TRUE(Loaded());
  ReleaseSlider(100);
  // The one-frame blank movie stays on frame 1 whatever the slider says.
  EXPECT_EQ(movie.CurrentFrame(), 1);
}

TEST_F(PreviewPane, SnapshotIsAJpegOfThePaneAndNeedsAMovie) {
  Open(false);  // nothing was ever loaded
  ASSERT_TRUE(form->ShockwaveFlash1().Movie().empty());
  form->Find("btnSaveFile").onClick();
  // With no movie loaded, the button opens no save dialog.
  EXPECT_TRUE(pane.saveDialogs.empty());

  form->chk_preview().Click();
  SelectNode("Mtv");
  ASSERT_TRUE(Loaded());
  // A name without an extension gets ".jpg", as the file read back shows.
  pane.saveAs = dir.file("shot");
  form->Find("btnSaveFile").onClick();
  EXPECT_EQ(pane.saveDialogs, std::vector<std::string>{"*.jpg (JPEG Image Format)|*.jpg|jpg"});
  // Taking the snapshot leaves the movie playing.
  EXPECT_TRUE(form->ShockwaveFlash1().Playing());
  const std::string bytes = testsupport::ReadFileBytes(dir.file("shot.jpg"));
  ASSERT_GT(bytes.size(), 100u);
  const DecodedJpeg picture = DecodeJpeg(bytes);
  const RECT client = form->ShockwaveFlash1().ClientRect();
  // The picture has the movie control's client size.
  EXPECT_EQ(picture.width, client.right);
  EXPECT_EQ(picture.height, client.bottom);
  EXPECT_GE(picture.colours.size(), 2u);  // the stage and the movie's red square

  // A name with its own extension keeps it.
  pane.saveAs = dir.file("shot.jpeg");
  form->Find("btnSaveFile").onClick();
  EXPECT_EQ(DecodeJpeg(testsupport::ReadFileBytes(dir.file("shot.jpeg"))).width, client.right);
}

TEST_F(PreviewPane, ASnapshotThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  Open();
  SelectNode("Mtv");
  ASSERT_TRUE(Loaded());
  std::vector<std::string> crashes;
  // Exceptions the application reports are captured here instead of raised.
  ui::App().onException = [&](const ui::ExceptionInfo& info) { crashes.push_back(info.message); };
  pane.saveAs = dir.file("no-such-folder\\shot.jpg");
  static_cast<ui::FlatButton&>(form->Find("btnSaveFile")).Click();
  // An unwritable path gives one error dialog naming the folder and one reported exception whose
  // message names CreateFileA; the missing folder is not created.
  ASSERT_EQ(pane.errors.size(), 1u);
  EXPECT_NE(pane.errors[0].find("no-such-folder"), std::string::npos);
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_NE(crashes[0].find("CreateFileA"), std::string::npos);
  EXPECT_EQ(GetFileAttributesA(dir.file("no-such-folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PreviewPane, PlayStandAloneStartsThePlayerOnTheShortPathOfADownloadedFile) {
  Open();
  // In the queue: nothing.
  form->PlayStandAloneExecute();
  EXPECT_TRUE(pane.opened.empty());

  SelectNode("Mtv");
  form->PlayStandAloneExecute();
  ASSERT_EQ(pane.opened.size(), 1u);
  // The default player is reelview.exe beside the program. It is given the file's short path and
  // show 5, SW_SHOW.
  EXPECT_EQ(pane.opened[0], ProgramFolder() + "reelview.exe|" + ShortPathOf(movieFile) + "|5");
  // This check keeps the comparison above from passing on two empty short paths.
  EXPECT_FALSE(ShortPathOf(movieFile).empty());

  // A file that is not on disk: nothing.
  SelectNode("Fun");
  // missing.swf was never written, so nothing starts.
  form->PlayStandAloneExecute();
  EXPECT_EQ(pane.opened.size(), 1u);

  // Another player: that one; named by nobody: nothing starts.
  SelectNode("Mtv");
  // With b_reelviewPath set, the named player is started instead. Once the name is emptied,
  // nothing starts, not even the default.
  AppOptions->b_reelviewPath = true;
  AppOptions->str_reelviewPath = "c:\\players\\other.exe";
  form->PlayStandAloneExecute();
  ASSERT_EQ(pane.opened.size(), 2u);
  EXPECT_EQ(pane.opened[1], "c:\\players\\other.exe|" + ShortPathOf(movieFile) + "|5");
  AppOptions->str_reelviewPath.clear();
  form->PlayStandAloneExecute();
  EXPECT_EQ(pane.opened.size(), 2u);
}

TEST_F(PreviewPane, ThePlayerButtonPausesThePaneAndOpensItsMovie) {
  Open();
  SelectNode("Mtv");
  ASSERT_TRUE(Loaded());
  // The button pauses the pane before starting the player on the same file.
  static_cast<ui::FlatButton&>(form->Find("but_maxize_flash")).Click();
  EXPECT_FALSE(form->ShockwaveFlash1().Playing());
  ASSERT_EQ(pane.opened.size(), 1u);
  EXPECT_EQ(pane.opened[0], ProgramFolder() + "reelview.exe|" + ShortPathOf(movieFile) + "|5");

  // An address or the blank movie: the player starts without a movie.
  SelectNode("Downloading");
  // actPlayStandAlone, unlike PlayStandAloneExecute, still starts the player, with empty
  // parameters, for an address or for the blank movie.
  form->actions().actPlayStandAlone.Execute();
  SelectNode("Deleted");
  form->actions().actPlayStandAlone.Execute();
  ASSERT_EQ(pane.opened.size(), 3u);
  EXPECT_EQ(pane.opened[1], ProgramFolder() + "reelview.exe||5");
  EXPECT_EQ(pane.opened[2], ProgramFolder() + "reelview.exe||5");
}

TEST_F(PreviewPane, TheHiddenButtonNeverKeepsTheMouseAfterAResize) {
  Open();
  HWND dummy = form->btnDummy().hwnd();
  // The button exists but stays hidden.
  EXPECT_FALSE(IsWindowVisible(dummy));
  ui::Control& pane = form->Find("Pnl_player_contain");
  pane.SetBounds(pane.Left(), pane.Top(), pane.Width() + 40, pane.Height() - 10);
  // The resize handler runs after the new bounds are set, and queued messages are handled before
  // the checks.
  form->Pnl_player_containResize();
  ui::App().ProcessMessages();
  // Neither the mouse capture nor the focus ends up on the hidden button.
  EXPECT_NE(GetCapture(), dummy);
  EXPECT_NE(GetFocus(), dummy);
  // The movie control still fills the pane below its head.
  EXPECT_EQ(form->ShockwaveFlash1().Width(), pane.ClientRect().right);
  // The control starts below the head panel and takes the rest of the pane's client area.
  EXPECT_EQ(form->ShockwaveFlash1().Top(), form->Find("pnl_player_head").Height());
  EXPECT_EQ(form->ShockwaveFlash1().Height(), pane.ClientRect().bottom - form->Find("pnl_player_head").Height());
}

}  // namespace

// A list of previews never sounds at once: the pane is silent until it has
// the focus or its mute button is released, and the options keep the default.
TEST_F(PreviewPane, ThePaneSoundsOnlyWithTheFocusOrWhenUnmuted) {
  // The mute default is a stored option; it is read here and written back at the end, so other
  // tests see it unchanged.
  const bool kept = MutePreviews();
  SetMutePreviews(true);
  Open();
  TMovieControl& movie = form->ShockwaveFlash1();
  ASSERT_TRUE(Loaded());
  // While muted, the control sounds only when it has the focus.
  EXPECT_TRUE(form->PreviewMuted());
  EXPECT_FALSE(movie.Audible());
  SetFocus(movie.hwnd());
  EXPECT_TRUE(movie.Audible());
  SetFocus(form->lvFlashItemsList().hwnd());
  EXPECT_FALSE(movie.Audible());

  // The mute button toggles the pane's own state without any focus, and a second press silences it
  // again.
  form->Get<ui::FlatButton>("btnMute").Click();
  EXPECT_FALSE(form->PreviewMuted());
  EXPECT_TRUE(movie.Audible());
  form->Get<ui::FlatButton>("btnMute").Click();
  EXPECT_FALSE(movie.Audible());
  SetMutePreviews(kept);
}

TEST_F(PreviewPane, WithPreviewsUnmutedInTheOptionsThePaneSoundsAtOnce) {
  const bool kept = MutePreviews();
  // With previews unmuted in the options, the pane is audible from the start, with no focus
  // needed.
  SetMutePreviews(false);
  Open();
  EXPECT_FALSE(form->PreviewMuted());
  EXPECT_TRUE(form->ShockwaveFlash1().Audible());
  SetMutePreviews(kept);
}
