/*
 * Shows a modal dialog that reads a web archive on a worker thread, lists the movies it holds, and
 * extracts the checked ones into a category's folder, filing each file written. Listing and saving
 * are two jobs run the same way: StartWork launches one with a completion callback, and the worker
 * posts progress and done messages to the window. WndProc answers the done message through
 * FinishWork, which joins the thread and hands the result to that callback (ListingDone or
 * SavingDone). stop_ and percent_ are atomics shared with the worker, and work_ passes under
 * mutex_. One job runs at a time, and Busy means a thread is still unjoined.
 */
#include "discovery/detectFromArchiveUnit.h"

#include <shlobj.h>

#include <algorithm>

#include "catalogue/addFlashUrl.h"
#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "forms/appServices.h"
#include "forms/categoryTreeView.h"

using namespace ui;

namespace {

// Posted by the worker: its progress moved, or it ended.
constexpr UINT kProgressMessage = WM_APP + 40;
// WndProc answers this by joining the worker; it is posted only after the result is stored.
constexpr UINT kDoneMessage = WM_APP + 41;

// CreateControls builds these, and the names must match the ones the header's accessors pass to
// Get.
const ControlDesign kControls[] = {
    {"lblArchive", Kind::Label, 8, 12, 56, 16, "Archive:", 0},
    {"edtArchive", Kind::Edit, 64, 8, 440, 22, "", kReadOnly | kAnchorRight},
    {"lvMovies", Kind::ListView, 8, 38, 496, 250, "",
     kCheckBoxes | kMultiSelect | kRowSelect | kReadOnly | kShowSelAlways | kAnchorRight},
    {"pbRead", Kind::ProgressBar, 8, 298, 400, 18, "", kAnchorRight},
    {"btnCancel", Kind::Button, 416, 294, 88, 25, "Cancel", 0},
    {"lblStatus", Kind::Label, 8, 324, 496, 16, "", kAnchorRight},
    {"lblCategory", Kind::Label, 8, 352, 60, 16, "Category:", 0},
    {"tvwclass", Kind::TreeCombo, 72, 348, 240, 22, "", 0},
    {"btnSave", Kind::Button, 336, 347, 80, 25, "Save", kDisabled},
    {"btnClose", Kind::Button, 424, 347, 80, 25, "Close", kCancel},
};

std::string SizeText(uint64_t size) { return std::to_string(size) + " bytes"; }

// A name in `folder` that neither a file there nor one of `taken` (full
// names) has: "a.swf", else "a (2).swf", "a (3).swf", ...
bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder is joined to the name as is, so it must end in a separator. For example, with
// "clip.swf" on disk and folder+"clip (2).swf" in taken (any case), "clip.swf" gives "clip
// (3).swf".
std::string FreeFileName(const std::string& folder, const std::string& name, const std::vector<std::string>& taken) {
  const auto isTaken = [&](const std::string& candidate) {
    const std::string full = ansiLowerCase(folder + candidate);
    return PathExists(folder + candidate) ||
           std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return ansiLowerCase(t) == full; });
  };
  // With no dot, substr(0, npos) keeps the whole name and the extension is empty, so "readme"
  // becomes "readme (2)".
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  std::string candidate = name;
  for (int n = 2; isTaken(candidate); ++n) candidate = stem + " (" + std::to_string(n) + ")" + extension;
  return candidate;
}

}  // namespace

TDetectFromArchive::TDetectFromArchive(TAppServices& app, std::string archivePath)
    : app_(app), archivePath_(std::move(archivePath)) {
  FormArgs args = FormArgs::Dialog(kClassName, "Detect from a Web Archive", 528, 420);
  args.border = Border::Sizeable;
  Create(args);
  CreateControls(kControls);
  lvMovies().AddColumn("Original URL", 380);
  lvMovies().AddColumn("Size", 96);
  edtArchive().SetText(archivePath_);
  tvwclass().dropWidth = 260;
  tvwclass().dropHeight = 120;
  // The root uses the same id ChosenCategory falls back to, so choosing it equals choosing
  // nothing.
  TTreeViewNodes(tvwclass().Tree()).Add(nullptr, "Downloaded", TreePicture::Downloaded, kFallbackCategoryId);
  FillCategoryCombo(tvwclass(), CategoryDelegate->GetCategoryList());
  onShow = [this] { FormShow(); };
  btnCancel().onClick = [this] { btnCancelClick(); };
  btnSave().onClick = [this] { btnSaveClick(); };
  // Close ends the modal loop as a cancel, while Save's success sets mrOk.
  btnClose().modalResult = mrCancel;
  CenterOnScreen();
}

// Closing while the worker runs cancels it; the files it wrote are filed.
TDetectFromArchive::~TDetectFromArchive() {
  // The thread must be joined before its member is destroyed. FinishWork also runs the pending
  // completion, so an interrupted save still files what reached disk.
  stop_ = true;
  FinishWork();
}

void TDetectFromArchive::FormShow() {
  // listed_ keeps a second showing from reading the archive again.
  if (listed_ || Busy()) return;
  lblStatus().SetText("Reading the archive...");
  // The job captures a copy of the path and not this, so the worker touches no dialog state. A
  // TArchiveError keeps the movies read before the damage along with its message.
  StartWork([path = archivePath_](TWork& work, const TArchiveProgress& progress) {
    try {
      work.movies = ListArchivedMovies(path, progress);
    } catch (const TArchiveError& error) {
      work.movies = error.readBefore();
      work.error = error.what();
    }
  }, [this](TWork& work) { ListingDone(work); });
}

// ---- The worker ------------------------------------------------------------------

void TDetectFromArchive::StartWork(const TJob& job, std::function<void(TWork&)> done) {
  stop_ = false;
  // -1 is never a real percent, so the first progress call always posts.
  percent_ = -1;
  done_ = std::move(done);
  SetBusy(true);
  // The handle is read on the UI thread and captured, so the worker only posts to it.
  const HWND window = hwnd();
  worker_ = std::thread([this, job, window] {
    TWork work;
    const TArchiveProgress progress = [this, window](uint64_t done, uint64_t total) {
      // A total of 0 counts as done; for example, 512 of 2048 gives 25.
      const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
      // A message is posted only when the percent changes, so a long read posts about a hundred
      // messages, not one per callback.
      if (percent_.exchange(percent) != percent) PostMessageA(window, kProgressMessage, 0, 0);
      // Returning false after Cancel or the destructor sets stop_ is how the job learns to stop; a
      // job that stops by throwing TArchiveStopped is marked stopped.
      return !stop_;
    };
    try {
      job(work, progress);
    } catch (const TArchiveStopped&) {
      work.stopped = true;
    } catch (const std::exception& error) {
      work.error = error.what();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = std::move(work);
    }
    PostMessageA(window, kDoneMessage, 0, 0);
  });
}

LRESULT TDetectFromArchive::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kProgressMessage) {
    // Progress that arrives after the join is dropped; max covers the initial -1.
    if (Busy()) pbRead().SetPosition(std::max(0, percent_.load()));
    return 0;
  }
  if (msg == kDoneMessage) {
    FinishWork();
    return 0;
  }
  return Form::WndProc(msg, wp, lp);
}

void TDetectFromArchive::FinishWork() {
  // A second call, such as the destructor after the done message was handled, does nothing.
  if (!worker_.joinable()) return;
  worker_.join();
  TWork work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work = std::move(work_);
  }
  SetBusy(false);
  // done_ is moved out first, so the callback may start another job and set done_ anew.
  const auto done = std::move(done_);
  if (done) done(work);
}

void TDetectFromArchive::SetBusy(bool busy) {
  pbRead().SetPosition(0);
  btnCancel().SetEnabled(busy);
  // Save stays disabled while a job runs and whenever nothing was listed.
  btnSave().SetEnabled(!busy && !movies_.empty());
  lvMovies().SetEnabled(!busy);
  tvwclass().SetEnabled(!busy);
}

// Only the flag is set; the worker sees it at its next progress call.
void TDetectFromArchive::btnCancelClick() { stop_ = true; }

// ---- Listing -------------------------------------------------------------------

void TDetectFromArchive::ListingDone(TWork& work) {
  listed_ = true;
  movies_ = std::move(work.movies);
  ListView& list = lvMovies();
  list.BeginUpdate();
  list.Clear();
  // Row i shows movies_[i], and btnSaveClick relies on that when it indexes movies_ by row.
  for (const ArchivedMovie& movie : movies_) list.SetText(list.AddItem(movie.url), 1, SizeText(movie.size));
  list.EndUpdate();
  btnSave().SetEnabled(!movies_.empty());
  if (work.stopped) {
    lblStatus().SetText("Reading was cancelled.");
    return;
  }
  // This yields, for example, "1 movie in the archive." or "3 movies in the archive, read up to
  // the damage."
  lblStatus().SetText(std::to_string(movies_.size()) + (movies_.size() == 1 ? " movie" : " movies") +
                      " in the archive" + (work.error.empty() ? "." : ", read up to the damage."));
  if (!work.error.empty()) GetDialogs().ShowError(work.error);
}

// ---- Saving --------------------------------------------------------------------

int32_t TDetectFromArchive::ChosenCategory() const {
  const TreeNode node = tvwclass().Selected();
  // A node's data holds its category id.
  return node ? static_cast<int32_t>(node.Data()) : kFallbackCategoryId;
}

void TDetectFromArchive::btnSaveClick() {
  std::vector<size_t> rows;
  for (int row = 0; row < lvMovies().Count(); ++row)
    if (lvMovies().Checked(row)) rows.push_back(static_cast<size_t>(row));
  if (rows.empty()) {
    GetDialogs().ShowMessage("Check the movies to save first.");
    return;
  }
  const TCategoryObject category = FilingCategory(ChosenCategory());
  // The category's folder may not be made yet; a failure shows when writing.
  SHCreateDirectoryExA(nullptr, category.path.c_str(), nullptr);
  std::vector<ArchivedMovie> wanted;
  std::vector<std::string> paths;
  for (size_t row : rows) {
    wanted.push_back(movies_[row]);
    // Two movies of one name in one save each get a file of their own.
    paths.push_back(category.path + FreeFileName(category.path, FileNameFromUrl(movies_[row].url), paths));
  }
  lblStatus().SetText("Saving " + std::to_string(rows.size()) + (rows.size() == 1 ? " movie..." : " movies..."));
  // The worker gets its own copies of the movies and target paths; the completion keeps rows and
  // paths to match files back to movies.
  StartWork([path = archivePath_, wanted, paths](TWork&, const TArchiveProgress& progress) {
    ExtractArchivedMovies(path, wanted, paths, progress);
  }, [this, rows, paths](TWork& work) { SavingDone(work, rows, paths); });
}

void TDetectFromArchive::SavingDone(TWork& work, const std::vector<size_t>& rows,
                                    const std::vector<std::string>& paths) {
  // Every file written is filed, whatever stopped the others.
  int filed = 0;
  // The category combo is disabled while busy, so this is the same choice the save began with.
  const int32_t categoryId = ChosenCategory();
  for (size_t i = 0; i < rows.size(); ++i) {
    // What is on disk decides the filing, not the job's outcome.
    if (!PathExists(paths[i])) continue;
    FileDownloadedFile(movies_[rows[i]].url, categoryId, paths[i]);
    ++filed;
  }
  // One notice covers all filed items.
  if (filed > 0) app_.ItemsChanged();
  if (work.stopped) {
    lblStatus().SetText("Saving was cancelled; " + std::to_string(filed) + " saved.");
    return;
  }
  if (!work.error.empty()) {
    lblStatus().SetText(std::to_string(filed) + " of " + std::to_string(rows.size()) + " saved.");
    GetDialogs().ShowError(work.error);
    return;
  }
  SetModalResult(mrOk);
}

void detectFromArchive(TAppServices& app) {
  std::string path;
  // Cancelling the file dialog creates no window. The dialog lives on the stack, so its destructor
  // joins any worker left.
  if (!GetDialogs().OpenFile(path, TDetectFromArchive::kFilter, "Open a Web Archive")) return;
  TDetectFromArchive dialog(app, path);
  ShowModalFor(app, dialog);
}
