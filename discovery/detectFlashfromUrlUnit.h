// The detect dialog: lists the movies of a web page and its frames (page
// mode) or of the browser cache (cache mode) as rows with check boxes,
// previews the clicked one, and hands the checked addresses and a category
// back to the main window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/detectRows.h"
#include "discovery/httpPageClient.h"
#include "moviecontrol/MovieControl.h"
#include "ui/Toolkit.h"

class TAppServices;

class TDetectFlashFromUrl : public ui::Form {
 public:
  static constexpr const char* kClassName = "TDetectFlashFromUrl";
  static constexpr int kSimpleHeight = 400;
  static constexpr int kAdvancedHeight = 550;

  // Creates the window (hidden) and runs FormCreate.
  TDetectFlashFromUrl();
  ~TDetectFlashFromUrl() override;

  bool cacheMode = false;     // the mode, flipped by the mode pictures
  bool advancedMode = false;  // the advanced panel is shown
  bool cachePass = false;     // a cache-mode walk runs
  bool checkToggle = false;   // what "Check/Uncheck seleted Items" applies next

  ui::Image& Img_url() const { return Get<ui::Image>("Img_url"); }
  ui::Image& Img_cache() const { return Get<ui::Image>("Img_cache"); }
  ui::Label& lbl_url() const { return Get<ui::Label>("lbl_url"); }
  ui::Label& lbl_cache() const { return Get<ui::Label>("lbl_cache"); }
  ui::FlatButton& btnCheckUrl() const { return Get<ui::FlatButton>("btnCheckUrl"); }
  ui::Edit& edtUrl() const { return Get<ui::Edit>("edtUrl"); }
  ui::Button& btnDetect() const { return Get<ui::Button>("btnDetect"); }
  ui::ListView& lvflashitemslist() const { return Get<ui::ListView>("lvflashitemslist"); }
  ui::Label& statubar() const { return Get<ui::Label>("statubar"); }
  ui::Button& BitBtn1() const { return Get<ui::Button>("BitBtn1"); }
  ui::Button& BitBtn2() const { return Get<ui::Button>("BitBtn2"); }
  ui::Button& Button1() const { return Get<ui::Button>("Button1"); }
  ui::GroupBox& grpAdvanceMode() const { return Get<ui::GroupBox>("grpAdvanceMode"); }
  ui::TreeComboBox& tvwclass() const { return Get<ui::TreeComboBox>("tvwclass"); }
  ui::Edit& edtSaveas() const { return Get<ui::Edit>("edtSaveas"); }
  ui::Panel& pnlSearch() const { return Get<ui::Panel>("pnlSearch"); }
  ui::Edit& edtSearch() const { return Get<ui::Edit>("edtSearch"); }
  moviecontrol::TMovieControl& ShockwaveFlash1() { return player_; }
  ui::PopupMenu& Poplv() { return poplv_; }
  THttpPageClient HttpCli_detect;

  // Handlers, named control plus event.
  void FormShow();
  void FormResize();
  void FormClose();
  void Img_urlClick();
  void Img_cacheClick();
  void btnCheckUrlClick();
  void Button1Click();
  void btnDetectClick();
  void BitBtn1Click();
  void lvflashitemslistClick();
  void lvflashitemslistDblClick();
  bool lvflashitemslistKeyDown(int virtualKey);
  bool edtSearchKeyDown(int virtualKey);
  void S1Click();                  // "Search"
  void CheckSelectedClick();       // "Check/Uncheck seleted Items"
  void ReverseSelectedClick();     // "Reverse in seleted Items"
  void ReverseAllClick();          // "Reverse in all Items"
  void CopyUrlClick();             // "Copy URL"
  void imgCloseClick();

 private:
  void FormCreate();
  void CreatePlayer();
  void BuildPopupMenu();
  void BindEvents();
  void ApplyModeLayout();
  void ApplyAdvancedLayout();
  void AddRow(const TDetectRow& row);
  bool Listed(const std::string& caption) const;
  void PreviewRow(int row);
  void ScanPageMode();
  void ScanCacheMode();
  // The cache rows for `address` (a filter in page mode), cachePass saying which pass.
  void AddCacheRows(const std::string& address);
  bool StopRequested() const;

  moviecontrol::TMovieControl player_;
  ui::PopupMenu poplv_;
  std::unique_ptr<ui::ImageList> modePictures_;
};

// Shows the dialog modally in page or cache mode, known to `app` as open
// meanwhile. True when it closed with "Save": `urls` then holds the checked
// rows' addresses in row order, `names` one (always empty) category-name slot
// per address, and `categoryId` the category chosen in the drop-down, when
// one is chosen.
bool showDetectDialog(TAppServices& app, bool cacheMode, std::vector<std::string>& urls,
                      std::vector<std::string>& names, int32_t& categoryId);
