/*
 * Builds the detect dialog from a control table, then runs one of two scans when Detect is
 * pressed: page mode fetches the typed address through scanPage and then adds cache rows filtered
 * by that address, cache mode adds rows from a cache walk alone. Rows land in a check-box list
 * view; a click previews the row in the embedded movie player, and menu keys check, reverse, copy
 * or search rows. showDetectDialog runs the dialog modally and collects the checked rows and the
 * chosen category. The mode flags are plain fields read by ApplyModeLayout and
 * ApplyAdvancedLayout, so changing one needs the matching layout call.
 */
#include "discovery/detectFlashfromUrlUnit.h"

#include <algorithm>

#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "common/resourceIds.h"
#include "discovery/browserWindow.h"
#include "discovery/cacheScanner.h"
#include "discovery/pageScanner.h"
#include "forms/appServices.h"
#include "forms/categoryTreeView.h"

using namespace ui;

namespace {

constexpr COLORREF kSearchPanelColour = 0xD8E9EC;
constexpr int kSearchPanelHeight = 70;
constexpr int kSearchGrowth = 30;
constexpr int kSearchGrowLimit = 600;

// Each row gives name, kind, left, top, width, height, caption, flags and an optional parent name;
// the accessors look controls up by these names, so a name here must match its accessor.
const ControlDesign kControls[] = {
    {"Img_url", Kind::Image, 8, 4, 32, 32, "", 0},
    {"Img_cache", Kind::Image, 8, 4, 32, 32, "", kHidden},
    {"lbl_url", Kind::Label, 48, 14, 330, 16, "List all Flash items within this webpage", kBold},
    {"lbl_cache", Kind::Label, 48, 14, 330, 16, "List all Flash items from local cache files", kBold | kHidden},
    {"btnCheckUrl", Kind::FlatButton, 8, 44, 84, 22, "Webpage URL", 0},
    {"edtUrl", Kind::Edit, 96, 44, 284, 22, "", kAnchorRight},
    {"btnDetect", Kind::Button, 386, 43, 70, 24, "Detect!", 0},
    {"lvflashitemslist", Kind::ListView, 8, 74, 448, 214, "",
     kCheckBoxes | kMultiSelect | kRowSelect | kReadOnly | kShowSelAlways | kAnchorRight},
    {"statubar", Kind::Label, 8, 294, 372, 16, "", 0},
    {"Button1", Kind::Button, 8, 316, 120, 25, "Advanced Mode >>", 0},
    {"BitBtn1", Kind::Button, 296, 316, 78, 25, "Save", 0},
    {"BitBtn2", Kind::Button, 378, 316, 78, 25, "Close", kCancel},
    {"grpAdvanceMode", Kind::GroupBox, 8, 348, 448, 150, "Flash Information", kHidden | kAnchorRight},
    {"lblCategory", Kind::Label, 212, 24, 80, 16, "Category:", 0, "grpAdvanceMode"},
    {"tvwclass", Kind::TreeCombo, 212, 42, 226, 22, "", 0, "grpAdvanceMode"},
    {"lblSaveas", Kind::Label, 212, 76, 80, 16, "save as:", 0, "grpAdvanceMode"},
    {"edtSaveas", Kind::Edit, 212, 94, 226, 22, "", kDisabled | kReadOnly, "grpAdvanceMode"},
    {"pnlSearch", Kind::Panel, 0, 296, 464, kSearchPanelHeight, "", kHidden | kBevelNone},
    {"imgClose", Kind::Image, 6, 10, 16, 16, "", 0, "pnlSearch"},
    {"lblSearchFor", Kind::Label, 28, 11, 70, 16, "Search for : ", kTransparent, "pnlSearch"},
    {"edtSearch", Kind::Edit, 100, 8, 200, 22, "", 0, "pnlSearch"},
    {"lblPressEnter", Kind::Label, 306, 11, 150, 16, "(Press Enter to confirm)", kTransparent, "pnlSearch"},
};

// Pictures of the tool bar strip that stand for the two modes.
constexpr int kPagePicture = 1;
constexpr int kCachePicture = 2;

// A case-sensitive suffix test: "movie.SWF" does not end with "swf".
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies the text and a terminating zero into movable global memory for CF_TEXT; once
// SetClipboardData succeeds the clipboard owns the memory, otherwise it is freed here.
void CopyTextToClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    char* bytes = static_cast<char*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), bytes);
    bytes[text.size()] = '\0';
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

// Shows a scan as running, and whatever ends it gives the dialog back
// usable; a page scan takes messages, so the dialog may be closed by then.
class ScanRunning {
 public:
  explicit ScanRunning(TDetectFlashFromUrl& dialog) : dialog_(dialog) {
    dialog.statubar().SetText(" Loading ");
    dialog.statubar().SetVisible(true);
    dialog.btnDetect().SetEnabled(false);
  }
  // cachePass is cleared in every case, but controls are touched only while the window still
  // exists, since a page scan pumps messages and the dialog may have been closed mid-scan.
  ~ScanRunning() {
    dialog_.cachePass = false;
    if (!dialog_.hwnd()) return;
    dialog_.btnDetect().SetEnabled(true);
    dialog_.statubar().SetText("Finished");
  }
  ScanRunning(const ScanRunning&) = delete;
  ScanRunning& operator=(const ScanRunning&) = delete;

 private:
  TDetectFlashFromUrl& dialog_;
};

}  // namespace

// ---- Creation ------------------------------------------------------------------

TDetectFlashFromUrl::TDetectFlashFromUrl() {
  FormArgs args;
  args.className = kClassName;
  args.caption = "Detect all Flash items in a webpage";
  args.width = 480;
  args.height = kSimpleHeight;
  args.position = Position::ScreenCenter;
  args.minimizeBox = false;
  args.maximizeBox = false;
  args.showHints = true;
  Create(args);
  CreateControls(kControls);
  CreatePlayer();
  BuildPopupMenu();
  BindEvents();
  // FormCreate runs last because it fills tvwclass and sizes the form, which need the controls
  // made above.
  FormCreate();
}

TDetectFlashFromUrl::~TDetectFlashFromUrl() = default;

void TDetectFlashFromUrl::CreatePlayer() {
  player_.name = "ShockwaveFlash1";
  // The player is a child of the advanced group box, so it is seen only in advanced mode.
  player_.Create(grpAdvanceMode().hwnd(), 10, 20, 191, 111);

  ListView& list = lvflashitemslist();
  list.AddColumn("Original URL", 300);
  list.AddColumn("Save as", 100);
  btnCheckUrl().SetHint("Click to Refresh Current IE URL");
  tvwclass().dropWidth = 246;
  tvwclass().dropHeight = 120;
  pnlSearch().SetColor(kSearchPanelColour);

  modePictures_ = std::make_unique<ImageList>(32, 32);
  int page = modePictures_->AddResourceBitmap(IDB_TOOLBAR, RGB(255, 0, 255));
  // Both pictures are offsets from the first index the strip loaded at: a first index of 0 gives
  // page 1 and cache 2, and a failed load leaves both negative so neither image gets a picture.
  // cache is computed before page is shifted because it needs the unshifted base.
  int cache = page >= 0 ? page + (kCachePicture - kPagePicture) : -1;
  if (page >= 0) page += kPagePicture;
  // The close picture is drawn as a cross with a 2-pixel pen; the old pen is selected back before
  // the new one is deleted, since a pen still selected into a DC must not be deleted.
  const int close = modePictures_->AddDrawn([](HDC dc, const RECT&) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x80, 0x20, 0x20));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 4, 4, nullptr);
    LineTo(dc, 13, 13);
    MoveToEx(dc, 13, 4, nullptr);
    LineTo(dc, 4, 13);
    SelectObject(dc, old);
    DeleteObject(pen);
  });
  if (page >= 0) Img_url().SetPicture(modePictures_.get(), page);
  if (cache >= 0) Img_cache().SetPicture(modePictures_.get(), cache);
  Get<Image>("imgClose").SetPicture(modePictures_.get(), close);
}

void TDetectFlashFromUrl::BuildPopupMenu() {
  poplv_.Add("Search\tF3", "S1", [this] { S1Click(); });
  poplv_.AddSeparator();
  poplv_.Add("Check/Uncheck seleted Items\tF4", "CheckSelected", [this] { CheckSelectedClick(); });
  poplv_.Add("Reverse in seleted Items\tF5", "ReverseSelected", [this] { ReverseSelectedClick(); });
  poplv_.Add("Reverse in all Items\tF6", "ReverseAll", [this] { ReverseAllClick(); });
  poplv_.AddSeparator();
  poplv_.Add("Copy URL\tCtrl+C", "CopyUrl", [this] { CopyUrlClick(); });
  lvflashitemslist().popupMenu = &poplv_;
}

void TDetectFlashFromUrl::BindEvents() {
  onShow = [this] { FormShow(); };
  onResize = [this] { FormResize(); };
  onClose = [this](CloseAction&) { FormClose(); };
  Img_url().onClick = [this] { Img_urlClick(); };
  Img_cache().onClick = [this] { Img_cacheClick(); };
  btnCheckUrl().onClick = [this] { btnCheckUrlClick(); };
  Button1().onClick = [this] { Button1Click(); };
  btnDetect().onClick = [this] { btnDetectClick(); };
  BitBtn1().onClick = [this] { BitBtn1Click(); };
  // Close needs no click handler: its modal result ends the modal loop, and showDetectDialog sees
  // mrCancel.
  BitBtn2().modalResult = mrCancel;
  ListView& list = lvflashitemslist();
  list.onClick = [this] { lvflashitemslistClick(); };
  list.onDblClick = [this] { lvflashitemslistDblClick(); };
  // Key handlers return true when they consumed the key.
  list.onKeyDown = [this](int key) { return lvflashitemslistKeyDown(key); };
  // Enter in the address field does not start a scan.
  edtUrl().onKeyDown = [](int) { return false; };
  edtSearch().onKeyDown = [this](int key) { return edtSearchKeyDown(key); };
  Get<Image>("imgClose").onClick = [this] { imgCloseClick(); };
}

void TDetectFlashFromUrl::FormCreate() {
  // The form starts at the simple height; saved options below may then replace the size.
  SetBounds(Left(), Top(), Width(), kSimpleHeight);
  // The drop-down's design: the one node the categories go under.
  TTreeViewNodes(tvwclass().Tree()).Add(nullptr, "Downloaded", TreePicture::Downloaded, 2);
  FillCategoryCombo(tvwclass(), CategoryDelegate->GetCategoryList());
  // A saved width of zero means no size was stored, so the design size stands; a saved width with
  // a zero height keeps the current height.
  if (AppOptions && AppOptions->DetectDialogWidth() != 0) {
    const int64_t height = AppOptions->DetectDialogHeight();
    SetBounds(Left(), Top(), static_cast<int>(AppOptions->DetectDialogWidth()),
              height != 0 ? static_cast<int>(height) : Height());
  }
  CenterOnScreen();
}

// ---- Layout --------------------------------------------------------------------

void TDetectFlashFromUrl::FormShow() {
  ApplyModeLayout();
  // Only page mode reads the browser; no browser, or about:blank, leaves the field as
  // ApplyModeLayout cleared it.
  if (!cacheMode) {
    std::string address;
    getBrowserAddress(address);
    if (!address.empty() && address != "about:blank") edtUrl().SetText(address);
    edtUrl().Focus();
    edtUrl().SelectAll();
  }
  // Runs after the mode layout so the height matches advancedMode when the dialog first shows.
  ApplyAdvancedLayout();
}

void TDetectFlashFromUrl::ApplyModeLayout() {
  Edit& url = edtUrl();
  const RECT bounds = url.Bounds();
  const int right = bounds.right;
  // In cache mode the field shows a placeholder and stretches left over the hidden button: a right
  // edge of 380 gives width 372 from x 8, against 284 from x 96 in page mode.
  if (cacheMode) {
    SetText("Detect from cache");
    url.SetText(" << Local Cache >>");
    url.SetEnabled(false);
    url.SetBounds(8, bounds.top, right - 8, bounds.bottom - bounds.top);
  } else {
    SetText("Detect from Webpage");
    url.SetText("");
    url.SetEnabled(true);
    url.SetBounds(96, bounds.top, right - 96, bounds.bottom - bounds.top);
  }
  btnCheckUrl().SetVisible(!cacheMode);
  Img_url().SetVisible(!cacheMode);
  lbl_url().SetVisible(!cacheMode);
  Img_cache().SetVisible(cacheMode);
  lbl_cache().SetVisible(cacheMode);
}

void TDetectFlashFromUrl::ApplyAdvancedLayout() {
  SetBounds(Left(), Top(), Width(), advancedMode ? kAdvancedHeight : kSimpleHeight);
  Button1().SetText(advancedMode ? "Advanced Mode <<" : "Advanced Mode >>");
  grpAdvanceMode().SetVisible(advancedMode);
}

void TDetectFlashFromUrl::FormResize() {
  Panel& panel = pnlSearch();
  // Resize can arrive before the panel exists or while it is hidden; then it is left alone.
  if (!panel.hwnd() || !panel.Visible()) return;
  // Placed by the outer height, as designed: its lower part runs under the
  // frame, so what shows is the strip with the search field.
  panel.SetBounds(0, Height() - kSearchPanelHeight, Width(), kSearchPanelHeight);
}

// The size is saved on every close, Cancel included.
void TDetectFlashFromUrl::FormClose() {
  if (!AppOptions) return;
  AppOptions->SetDetectDialogSize(Width(), Height());
  OptionsDelegate->SaveOptions(*AppOptions);
}

// Both pictures flip the mode; only the picture of the current mode is visible, so a click on it
// switches to the other mode.
void TDetectFlashFromUrl::Img_urlClick() {
  cacheMode = !cacheMode;
  ApplyModeLayout();
}

void TDetectFlashFromUrl::Img_cacheClick() {
  cacheMode = !cacheMode;
  ApplyModeLayout();
}

void TDetectFlashFromUrl::btnCheckUrlClick() {
  std::string address;
  getBrowserAddress(address);
  edtUrl().SetText(address);
}

void TDetectFlashFromUrl::Button1Click() {
  advancedMode = !advancedMode;
  ApplyAdvancedLayout();
}

// ---- Scans ---------------------------------------------------------------------

bool TDetectFlashFromUrl::StopRequested() const { return !hwnd() || modalResult() != mrNone; }

// Column 0 holds the address and column 1 the save-as name; Listed, Copy URL, the preview and
// showDetectDialog all read column 0 back.
void TDetectFlashFromUrl::AddRow(const TDetectRow& row) {
  ListView& list = lvflashitemslist();
  const int index = list.AddItem(row.caption);
  list.SetText(index, 1, row.saveAs);
}

// An exact, linear match on column 0, so each check costs one pass over the rows.
bool TDetectFlashFromUrl::Listed(const std::string& caption) const {
  const ListView& list = lvflashitemslist();
  for (int row = 0; row < list.Count(); ++row)
    if (list.Text(row) == caption) return true;
  return false;
}

void TDetectFlashFromUrl::btnDetectClick() {
  lvflashitemslist().Clear();
  if (cacheMode)
    ScanCacheMode();
  else
    ScanPageMode();
}

// ScanRunning is built first so that, when it goes out of scope after the walk, it clears
// cachePass and re-enables Detect.
void TDetectFlashFromUrl::ScanCacheMode() {
  ScanRunning running(*this);
  cachePass = true;
  AddCacheRows(edtUrl().Text());
}

void TDetectFlashFromUrl::AddCacheRows(const std::string& address) {
  scanCacheRows(address, cachePass, [this](const std::string& caption) { return Listed(caption); },
                [this](const TDetectRow& row) { AddRow(row); });
}

void TDetectFlashFromUrl::ScanPageMode() {
  const std::string typed = edtUrl().Text();
  // A drive letter form such as "c:\x" is taken as a local path and ignored without a message; the
  // list stays as btnDetectClick cleared it.
  if (typed.size() >= 2 && typed[1] == ':') return;  // a local path
  lvflashitemslist().Clear();
  const std::string address = TrimText(typed);
  edtUrl().SetText(address);
  if (EndsWith(address, "swf")) {
    AddRow(detectRowFor(address));
    return;
  }
  {
    ScanRunning running(*this);
    // scanPage hands movies to the callback in batches and polls StopRequested to end early.
    scanPage(
        address, HttpCli_detect,
        [this](const std::vector<std::string>& movies) {
          for (const std::string& movie : movies) AddRow(detectRowFor(movie));
        },
        [this] { return StopRequested(); });
    // If the dialog was closed or given a result during the page scan, the cache pass is skipped;
    // ScanRunning's destructor still tidies what exists.
    if (StopRequested()) return;
    // cachePass stays false so AddCacheRows runs the page-mode pass, with the address as its
    // filter.
    cachePass = false;
    AddCacheRows(address);
  }
  // Runs after ScanRunning's scope has ended, and only in advanced mode, where the player is
  // visible.
  if (advancedMode && lvflashitemslist().Count() > 0) PreviewRow(0);
}

// ---- The list ------------------------------------------------------------------

void TDetectFlashFromUrl::PreviewRow(int row) {
  const std::string caption = lvflashitemslist().Text(row);
  // The movie already loaded is not restarted, so repeated clicks on one row do not replay it.
  if (player_.Movie() == caption) return;
  player_.Stop();
  player_.SetMovie(caption);
  player_.Play();
}

void TDetectFlashFromUrl::lvflashitemslistClick() {
  ListView& list = lvflashitemslist();
  const int row = list.Selected();
  if (row < 0) return;
  PreviewRow(row);
  edtSaveas().SetText(list.Text(row, 1));
  // No tooltip with the full address: adding one to a list view empties it
  // under Wine.
}

void TDetectFlashFromUrl::lvflashitemslistDblClick() {
  ListView& list = lvflashitemslist();
  const int row = list.Selected();
  if (row >= 0) list.SetChecked(row, !list.Checked(row));
}

bool TDetectFlashFromUrl::lvflashitemslistKeyDown(int virtualKey) {
  switch (virtualKey) {
    case VK_F3: S1Click(); return true;
    case VK_F4: CheckSelectedClick(); return true;
    case VK_F5: ReverseSelectedClick(); return true;
    case VK_F6: ReverseAllClick(); return true;
    case 'C':
      // GetKeyState is negative while Ctrl is held; a plain C is left to the list.
      if (GetKeyState(VK_CONTROL) >= 0) return false;
      CopyUrlClick();
      return true;
    default:
      return false;
  }
}

void TDetectFlashFromUrl::CheckSelectedClick() {
  // The toggle flips before use, whatever the rows' current states: the first use checks the
  // selected rows, the next unchecks them.
  checkToggle = !checkToggle;
  ListView& list = lvflashitemslist();
  for (int row : list.SelectedRows()) list.SetChecked(row, checkToggle);
}

void TDetectFlashFromUrl::ReverseSelectedClick() {
  ListView& list = lvflashitemslist();
  for (int row : list.SelectedRows()) list.SetChecked(row, !list.Checked(row));
}

void TDetectFlashFromUrl::ReverseAllClick() {
  ListView& list = lvflashitemslist();
  for (int row = 0; row < list.Count(); ++row) list.SetChecked(row, !list.Checked(row));
}

void TDetectFlashFromUrl::CopyUrlClick() {
  ListView& list = lvflashitemslist();
  const int row = list.Selected();
  if (row >= 0) CopyTextToClipboard(hwnd(), list.Text(row));
}

// ---- Search --------------------------------------------------------------------

void TDetectFlashFromUrl::S1Click() {
  Panel& panel = pnlSearch();
  if (panel.Visible()) return;
  panel.SetVisible(true);
  panel.SetBounds(0, Height() - kSearchPanelHeight, Width(), kSearchPanelHeight);
  BringWindowToTop(panel.hwnd());
  // Grows the form by 30 only while it is under 600 high, so repeated opening cannot grow it
  // without end: 580 becomes 610, and a later opening leaves it.
  if (Height() < kSearchGrowLimit) SetBounds(Left(), Top(), Width(), Height() + kSearchGrowth);
  // Re-places the panel against the new height.
  FormResize();
  edtSearch().Focus();
}

bool TDetectFlashFromUrl::edtSearchKeyDown(int virtualKey) {
  if (virtualKey != VK_RETURN) return false;
  const std::string wanted = edtSearch().Text();
  ListView& list = lvflashitemslist();
  list.BeginUpdate();
  // Walks from the end so that deleting a row does not shift rows still to visit. The match is a
  // case-sensitive substring test, an empty search deletes every row, and deleted rows return only
  // with a new scan.
  for (int row = list.Count() - 1; row >= 0; --row)
    if (wanted.empty() || list.Text(row).find(wanted) == std::string::npos) list.Delete(row);
  list.EndUpdate();
  return true;
}

void TDetectFlashFromUrl::imgCloseClick() { pnlSearch().SetVisible(false); }

// ---- The dialog as the main window uses it --------------------------------------

void TDetectFlashFromUrl::BitBtn1Click() {
  ListView& list = lvflashitemslist();
  int checked = 0;
  for (int row = 0; row < list.Count(); ++row) checked += list.Checked(row) ? 1 : 0;
  // Saving with no row checked asks first; a No keeps the dialog open.
  if (checked == 0 && !GetDialogs().AskYesNo("no item has been checked, give up?", "confirm")) return;
  SetModalResult(mrOk);
}

bool showDetectDialog(TAppServices& app, bool cacheMode, std::vector<std::string>& urls,
                      std::vector<std::string>& names, int32_t& categoryId) {
  auto dialog = std::make_unique<TDetectFlashFromUrl>();
  // Set before ShowModalFor, because FormShow reads cacheMode to choose the layout and whether to
  // read the browser.
  if (cacheMode) dialog->cacheMode = true;
  if (AppOptions) SetXpMenus(AppOptions->b_xpstyle);
  if (ShowModalFor(app, *dialog) != mrOk) return false;
  urls.clear();
  names.clear();
  const ListView& list = dialog->lvflashitemslist();
  for (int row = 0; row < list.Count(); ++row) {
    if (!list.Checked(row)) continue;
    urls.push_back(list.Text(row));
    names.push_back("");  // the category-name slot; nobody fills it
  }
  // The node's data holds the category id; with no node selected, categoryId is left as the caller
  // passed it.
  if (const TreeNode node = dialog->tvwclass().Selected()) categoryId = static_cast<int32_t>(node.Data());
  return true;
}
