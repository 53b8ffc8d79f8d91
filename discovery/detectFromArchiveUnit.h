// The web-archive dialog: lists the movies a WARC or HAR file holds, read on
// a worker thread with a progress bar and Cancel, and files the checked ones
// into a category straight from the archive, as downloaded items.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/webArchive.h"
#include "ui/Toolkit.h"

class TAppServices;

class TDetectFromArchive : public ui::Form {
 public:
  static constexpr const char* kClassName = "TDetectFromArchive";
  // The file dialog's choices.
  static constexpr const char* kFilter =
      "Web archives (*.warc;*.warc.gz;*.har)|*.warc;*.warc.gz;*.har|All files (*.*)|*.*";

  // Creates the window (hidden); reading starts when it is shown. What it
  // files, `app` shows.
  TDetectFromArchive(TAppServices& app, std::string archivePath);
  ~TDetectFromArchive() override;

  ui::Edit& edtArchive() const { return Get<ui::Edit>("edtArchive"); }
  ui::ListView& lvMovies() const { return Get<ui::ListView>("lvMovies"); }
  ui::ProgressBar& pbRead() const { return Get<ui::ProgressBar>("pbRead"); }
  ui::Label& lblStatus() const { return Get<ui::Label>("lblStatus"); }
  ui::Button& btnCancel() const { return Get<ui::Button>("btnCancel"); }
  ui::TreeComboBox& tvwclass() const { return Get<ui::TreeComboBox>("tvwclass"); }
  ui::Button& btnSave() const { return Get<ui::Button>("btnSave"); }
  ui::Button& btnClose() const { return Get<ui::Button>("btnClose"); }

  // The movies listed, in archive order; a row's index is its movie's.
  const std::vector<ArchivedMovie>& Movies() const { return movies_; }
  // True while the worker reads or writes.
  bool Busy() const { return worker_.joinable(); }

  void btnCancelClick();
  void btnSaveClick();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // What a worker hands back: the movies or the message of its failure.
  struct TWork {
    std::vector<ArchivedMovie> movies;
    std::string error;
    bool stopped = false;
  };
  using TJob = std::function<void(TWork& work, const TArchiveProgress& progress)>;

  void FormShow();
  void StartWork(const TJob& job, std::function<void(TWork&)> done);
  void FinishWork();
  void SetBusy(bool busy);
  void ListingDone(TWork& work);
  void SavingDone(TWork& work, const std::vector<size_t>& rows, const std::vector<std::string>& paths);
  int32_t ChosenCategory() const;

  TAppServices& app_;
  std::string archivePath_;
  std::vector<ArchivedMovie> movies_;
  bool listed_ = false;

  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<int> percent_{-1};
  std::mutex mutex_;
  TWork work_;  // under mutex_ until the worker is joined
  std::function<void(TWork&)> done_;
};

// The menu command: asks for the archive with the file dialog, then shows
// the dialog modally. Filed items belong to the chosen category.
void detectFromArchive(TAppServices& app);
