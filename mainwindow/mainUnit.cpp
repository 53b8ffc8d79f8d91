// The main window as a container: layout, commands, tray, hot key, messages
// from other processes, creation and destruction. The tree and list routines
// live in treeListUnit.cpp.
#include "mainwindow/mainUnit.h"

#include <algorithm>
#include <array>

#include "catalogue/delegate.h"
#include "common/programEnvironment.h"
#include "common/resourceIds.h"
#include "discovery/detectFlashfromUrlUnit.h"
#include "discovery/detectFromArchiveUnit.h"
#include "downloads/TaskManager.h"
#include "forms/categoryTreeView.h"
#include "mainwindow/OptionUnit.h"
#include "mainwindow/UnitAbout.h"
#include "mainwindow/crashLog.h"
#include "mainwindow/itemView.h"
#include "mainwindow/saveUrlData.h"
#include "overlay/hook_app.h"
#include "overlay/miniwinUnit.h"

using namespace ui;

// Stays zero until FormCreate registers the message. WndProc checks for zero so it cannot mistake
// message 0 for this one.
UINT CategoriesChangedMsg = 0;
// ModalOpened adds handles and ModalClosed removes them. The list is cleared at creation and
// destruction. ToggleMainWindow skips handles that are no longer windows, so a stale entry does no
// harm.
std::vector<HWND> ModalFormList;
// Null before FormCreate and after FormDestroy. Code that locks it must run only while the form is
// set up.
std::unique_ptr<std::mutex> ItemStateLock;
// Set at the very start of the constructor, so code that runs during creation can already reach
// the form. The destructor clears it only if it still points here.
TMainForm* MainForm = nullptr;

namespace {

// The design: the tool bar on top, the status bar below, the two-page list on
// the left, the item list above the information grid and the preview pane.
const ControlDesign kLayout[] = {
    {"ToolBar1", Kind::ToolBar, 0, 0, 755, 44, "", 0, "", Align::Top},
    {"StatusBar1", Kind::StatusBar, 0, 475, 755, 19, "", 0, "", Align::Bottom},
    {"pnlLeft", Kind::Panel, 0, 44, 177, 431, "", kBevelNone, "", Align::Left},
    {"btnPageSystem", Kind::Button, 0, 408, 177, 23, "System Folder", 0, "pnlLeft", Align::Bottom},
    {"btnPageCategory", Kind::Button, 0, 385, 177, 23, "Customized Category", 0, "pnlLeft", Align::Bottom},
    {"PageList", Kind::PageList, 0, 0, 177, 385, "", 0, "pnlLeft", Align::Client},
    {"pageCategory", Kind::Page, 0, 0, 177, 385, "Customized Category", 0, "PageList", Align::Client},
    {"tvwclass", Kind::TreeView, 0, 0, 177, 385, "", kShowSelAlways | kReadOnly, "pageCategory", Align::Client},
    {"pageSystemFolder", Kind::Page, 0, 0, 177, 385, "System Folder", 0, "PageList", Align::Client},
    {"sysFolderTree", Kind::FolderTree, 0, 0, 177, 385, "", kShowSelAlways, "pageSystemFolder", Align::Client},
    {"Splitter1", Kind::Splitter, 177, 44, 4, 431, "", 0, "", Align::Left},
    {"pnlRight", Kind::Panel, 181, 44, 574, 431, "", kBevelNone, "", Align::Client},
    {"pnlList", Kind::Panel, 0, 0, 574, 193, "", kBevelNone, "pnlRight", Align::Top},
    {"lvFlashItemsList", Kind::ListView, 0, 0, 574, 193, "",
     kRowSelect | kMultiSelect | kReadOnly | kShowSelAlways | kDragSource, "pnlList", Align::Client},
    {"sysFileListView", Kind::FileList, 0, 0, 574, 193, "", kHidden | kRowSelect | kReadOnly, "pnlList",
     Align::Client},
    {"Splitter2", Kind::Splitter, 0, 193, 574, 4, "", 0, "pnlRight", Align::Top},
    {"pnlinfos", Kind::Panel, 0, 197, 574, 234, "", kBevelNone, "pnlRight", Align::Client},
    {"lvItemInfo", Kind::InfoGrid, 0, 0, 369, 234, "", kNoHeader | kGridLines | kRowSelect | kReadOnly,
     "pnlinfos", Align::Left},
    {"Splitter3", Kind::Splitter, 369, 0, 4, 234, "", 0, "pnlinfos", Align::Left},
    {"Pnl_player_contain", Kind::Panel, 373, 0, 201, 234, "", kBevelLowered, "pnlinfos", Align::Client},
    {"pnl_player_head", Kind::Panel, 0, 0, 201, 28, "", 0, "Pnl_player_contain", Align::Top},
    {"chk_preview", Kind::CheckBox, 6, 7, 97, 17, "Preview", 0, "pnl_player_head"},
    {"playSlider", Kind::TrackBar, 96, 1, 249, 23, "", 0, "pnl_player_head"},
    {"btnMute", Kind::FlatButton, 346, 4, 24, 20, "", 0, "pnl_player_head"},
    {"btnSaveFile", Kind::FlatButton, 372, 4, 27, 20, "", 0, "pnl_player_head"},
    {"but_maxize_flash", Kind::FlatButton, 408, 4, 43, 20, "Player", 0, "pnl_player_head"},
    {"btnDummy", Kind::Button, 16, 48, 73, 25, "btnDummy", kHidden, "Pnl_player_contain"},
};

// Pixels of this colour are transparent in the picture strips.
constexpr COLORREF kPictureMask = RGB(255, 0, 255);

// Tool bar pictures, in the order of the strip in the resources.
enum ToolPicture { AddTask, DetectPage, DetectCache, Properties, Browse, Download, Remove, Search, Options, Quit };

}  // namespace

std::string ReadHomePage() {
  char text[1024] = "";
  // A value longer than the buffer is cut short. A missing file, section or key gives the empty
  // default.
  GetPrivateProfileStringA("Info", "Homepage", "", text, sizeof text, (ProgramFolder() + "stash.ini").c_str());
  return text;
}

void NotifyCategoriesChanged() {
  // The wParam carries the sender's handle so that WndProc can ignore its own broadcast. It is
  // null when no main form exists. PostMessage queues the message and does not wait for the
  // receivers.
  PostMessageA(HWND_BROADCAST, CategoriesChangedMsg, reinterpret_cast<WPARAM>(MainForm ? MainForm->hwnd() : nullptr),
               0);
}

void deleteFromModalFormList(HWND form) {
  // Marks the routine so that a crash entry written after this names it.
  ExceptionPlace = "deleteFromModalFormList";
  // Removes every copy of the handle. An unknown handle leaves the list unchanged.
  std::erase(ModalFormList, form);
}

// ---- Creation -------------------------------------------------------------------

TMainForm::TMainForm(bool startHidden) {
  MainForm = this;
  FormArgs args;
  args.className = kMainWindowClass;
  args.caption = "Reelkeep";
  args.width = 763;
  args.height = 521;
  args.position = Position::ScreenCenter;
  args.appWindow = true;
  // The window must exist before the controls. App() is told about the main form right after.
  Create(args);
  App().SetMainForm(this);
  // The order matters. CreatePictures and BindEvents look up controls built by CreateLayout. The
  // menus and tool bar refer to the actions, so CreateActions comes before them. BindCommands runs
  // after CreateActions so its handlers are not overwritten by the empty ones there. FormCreate
  // runs last because it uses all of these.
  CreateLayout();
  CreatePictures();
  CreateActions();
  CreatePreviewPane();
  CreateMenus();
  CreateToolBar();
  BindEvents();
  BindCommands();
  FormCreate(startHidden);
}

TMainForm::~TMainForm() {
  FormDestroy();
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateLayout() {
  CreateControls(kLayout);
  StatusBar1().SetPanels({378, 50});
  ToolBar1().SetButtonSize(50, 38);
  ToolBar1().SetShowCaptions(false);

  auto& pages = PageList();
  pages.onChange = [this] { PageListChange(); };
  // Index 0 is pageCategory and 1 is pageSystemFolder, the order in which kLayout adds them to
  // PageList. The lambdas keep a reference to a control the form owns.
  Get<Button>("btnPageCategory").onClick = [&pages] { pages.SetActivePage(0); };
  Get<Button>("btnPageSystem").onClick = [&pages] { pages.SetActivePage(1); };

  tvwclass().SetIndent(19);
  TTreeViewNodes nodes(tvwclass());
  AddDesignedCategoryNodes(nodes);

  auto& list = lvFlashItemsList();
  // The columns are added in kItemListColumns order, so kProcessColumn (2) and kSourceUrlColumn
  // (3) match their captions.
  for (const ListColumn& column : kItemListColumns) list.AddColumn(column.caption, column.width);
  lvItemInfo().SetColumns("Items", 100, "Values", 260);

  auto& files = sysFileListView();
  // The file list shows only files matching *.swf. The folder tree is linked to it so that
  // choosing a folder changes its contents.
  files.mask = "*.swf";
  files.parentCaption = " Parent";
  sysFolderTree().SetFileList(&files);
}

void TMainForm::CreatePictures() {
  // The form keeps ownership of each image list. The controls receive only raw pointers, which
  // stay valid as long as the form.
  toolPictures_ = std::make_unique<ImageList>(32, 32);
  toolPictures_->AddResourceBitmap(IDB_TOOLBAR, kPictureMask);
  ToolBar1().SetImageList(toolPictures_.get());

  treePictures_ = std::make_unique<ImageList>(16, 16);
  treePictures_->AddResourceBitmap(IDB_TREE, kPictureMask);
  tvwclass().SetImageList(treePictures_.get());

  statePictures_ = std::make_unique<ImageList>(16, 16);
  statePictures_->AddResourceBitmap(IDB_STATES, kPictureMask);
  lvFlashItemsList().SetImageList(statePictures_.get());
}

void TMainForm::CreateActions() {
  // Holds a reference to the action being set up. An empty run leaves the action visible but doing
  // nothing until BindCommands gives it a handler.
  struct Design {
    Action& action;
    const char* caption;
    const char* hint;
    std::function<void()> run;
  };
  Actions& a = actions_;
  const Design designs[] = {
      {a.AddFlashItemAction, "Add Task from a URL", "Add a task", {}},
      {a.DetectFlashfromUrl, "Detect from a URL", "Detect from webpage", [this] { DetectAndQueue(false); }},
      {a.DetectFlashfromCache, "Detect from Cache", "Detect from cache", [this] { DetectAndQueue(true); }},
      {a.DetectFlashfromArchive, "Detect from a Web Archive...", "Detect from a web archive (WARC or HAR)",
       [this] { detectFromArchive(*this); }},
      {a.StartDownAction, "Download", "Download this Item", {}},
      {a.ExitAction, "&Exit", "Exit", [this] { Close(); }},
      {a.DeleteFlashItemAction, "Delete this Flash Item", "Delete", {}},
      {a.ClearFlashItemAction, "Clear Flash Items", "", {}},
      {a.PlayStandAlone, "Play stand-alone", "", {}},
      {a.UpdateItemProperty, "View Property", "Properties", {}},
      {a.AddCategoryAction, "Add a New Category", "", {}},
      {a.DeleteCategoryAction, "Delete category", "", {}},
      {a.actPlayStandAlone, "Flash Player", "", {}},
      {a.SearchAction, "search for ...", "Search in Download Log", {}},
      {a.SetOptions, "Options", "Options", [] { SetOptionsExecute(); }},
      {a.ShowAbout, "About", "", [this] { ShowAboutExecute(); }},
      {a.ExploreItem, "Browse its folder", "Browse its folder", {}},
      {a.UpdateCatProperty, "&Property", "", {}},
      {a.RenameItem, "Rename", "", {}},
  };
  for (const Design& d : designs) {
    d.action.SetCaption(d.caption);
    d.action.SetHint(d.hint);
    d.action.onExecute = d.run;
  }
  a.SearchAction.SetShortcut('F', true);
  // Registers the search shortcut with the form, so it works without the menu being open.
  AddShortcut(a.SearchAction);
}

MenuItem& TMainForm::AddLinked(MenuItem& menu, const std::string& caption, Action& action) {
  // The lambda holds the action by reference. The actions are members of the form, so the
  // reference lives as long as the menu.
  MenuItem& item = menu.Add(caption, [&action] { action.Execute(); });
  // Records the pair so SyncLinkedItems can copy the action's enabled state onto this entry.
  linked_.push_back({&item, &action});
  return item;
}

void TMainForm::SyncLinkedItems() {
  // Linked entries show each action's enabled state only as it was at the last call.
  for (auto& [item, action] : linked_) item->SetEnabled(action->Enabled());
}

void TMainForm::CreateMenus() {
  Actions& a = actions_;
  MenuItem& task = mainMenu_.Add("Task ");
  task.Add(a.AddFlashItemAction);
  task.Add(a.DetectFlashfromUrl);
  task.Add(a.DetectFlashfromCache);
  task.Add(a.DetectFlashfromArchive);
  task.AddSeparator();
  task.Add(a.StartDownAction);
  task.AddSeparator();
  task.Add(a.ExitAction);

  MenuItem& edit = mainMenu_.Add("Edit ");
  edit.Add(a.DeleteFlashItemAction);
  edit.Add(a.ClearFlashItemAction);
  edit.Add(a.PlayStandAlone);
  edit.Add(a.UpdateItemProperty);
  edit.AddSeparator();
  edit.Add(a.AddCategoryAction);
  edit.Add(a.DeleteCategoryAction);

  MenuItem& tools = mainMenu_.Add("Tools ");
  tools.Add(a.actPlayStandAlone);
  tools.AddSeparator();
  tools.Add(a.SearchAction);
  tools.AddSeparator();
  tools.Add(a.SetOptions);

  MenuItem& help = mainMenu_.Add("Help ");
  // Named entries like this one can be looked up by name, the way TrayMenuPopup does with Find.
  help.Add("Help manual", "helpmanual1", [this] { helpmanual1Click(); });
  help.AddSeparator();
  help.Add(a.ShowAbout);
  SetMenu(&mainMenu_);

  AddLinked(itemMenu_, "Add a Flash Item", a.AddFlashItemAction);
  AddLinked(itemMenu_, "Delete this Flash Item", a.DeleteFlashItemAction);
  AddLinked(itemMenu_, "Clear Flash Items", a.ClearFlashItemAction);
  AddLinked(itemMenu_, "Download", a.StartDownAction);
  AddLinked(itemMenu_, "Play stand-alone", a.PlayStandAlone);
  AddLinked(itemMenu_, "Property", a.UpdateItemProperty);
  itemMenu_.AddSeparator();
  AddLinked(itemMenu_, "Rename", a.RenameItem);
  lvFlashItemsList().popupMenu = &itemMenu_;

  AddLinked(categoryMenu_, "Add a New Category", a.AddCategoryAction);
  AddLinked(categoryMenu_, "Delete This Category", a.DeleteCategoryAction);
  categoryMenu_.AddSeparator();
  AddLinked(categoryMenu_, "&Property", a.UpdateCatProperty);
  tvwclass().popupMenu = &categoryMenu_;

  // The names "EnableShortcutBar1" and "ShowHangingWindow1" are what TrayMenuPopup passes to Find
  // and then dereferences. Renaming either entry breaks that lookup.
  trayMenu_.Add("Show/Hide Reelkeep (F7)", "ShowWindow1", [this] { ShowWindow1Click(); }).SetDefault(true);
  AddLinked(trayMenu_, "Find in Current IE Window", a.DetectFlashfromUrl);
  AddLinked(trayMenu_, "Detect from Cache", a.DetectFlashfromCache);
  AddLinked(trayMenu_, "Detect from a Web Archive...", a.DetectFlashfromArchive);
  trayMenu_.AddSeparator();
  trayMenu_.Add("Enable Shortcut Bar", "EnableShortcutBar1", [this] { ShowStashBar1Click(); });
  trayMenu_.Add("Show Hanging Window", "ShowHangingWindow1", [this] { ShowMiniWin1Click(); });
  // Refreshes the two check marks each time the tray menu opens.
  trayMenu_.onPopup = [this] { TrayMenuPopup(); };
  AddLinked(trayMenu_, "Options", a.SetOptions);
  trayMenu_.AddSeparator();
  AddLinked(trayMenu_, "&Exit", a.ExitAction);

  AddLinked(addTaskMenu_, "Add a task", a.AddFlashItemAction);
  AddLinked(addTaskMenu_, "Detect from webpage", a.DetectFlashfromUrl);
  AddLinked(addTaskMenu_, "Detect from Cache", a.DetectFlashfromCache);
}

void TMainForm::CreateToolBar() {
  Actions& a = actions_;
  ToolBar& bar = ToolBar1();
  // The add-task button carries addTaskMenu_ as its drop-down. The ToolPicture values index the
  // tool bar picture strip in order.
  bar.AddButton(a.AddFlashItemAction, AddTask, &addTaskMenu_);
  bar.AddButton(a.DetectFlashfromUrl, DetectPage);
  bar.AddButton(a.DetectFlashfromCache, DetectCache);
  bar.AddSeparator();
  bar.AddButton(a.UpdateItemProperty, Properties);
  bar.AddButton(a.ExploreItem, Browse);
  bar.AddButton(a.StartDownAction, Download);
  bar.AddButton(a.DeleteFlashItemAction, Remove);
  bar.AddSeparator();
  bar.AddButton(a.SearchAction, Search);
  bar.AddButton(a.SetOptions, Options);
  bar.AddButton(a.ExitAction, Quit);
}

void TMainForm::BindEvents() {
  // Bound before FormCreate, so the tree selection made there already calls tvwclassChange.
  tvwclass().onSelChanged = [this](TreeNode) { tvwclassChange(); };
  tvwclass().onMouseDown = [this](MouseButton b, int x, int y) { tvwclassMouseDown(b, x, y); };
  auto& list = lvFlashItemsList();
  list.onSelectItem = [this](int row, bool selected) { lvFlashItemsListSelectItem(row, selected); };
  list.onClick = [this] { lvFlashItemsListClick(); };
  list.onDblClick = [this] { lvFlashItemsListDblClick(); };
  list.onKeyDown = [this](int key) { return lvFlashItemsListKeyDown(key); };
  sysFileListView().onClick = [this] { sysFileListViewClick(); };
  Get<Panel>("pnlinfos").onResize = [this] { pnlinfosResize(); };

  trayIcon_.SetHint(kTrayHint);
  trayIcon_.popupMenu = &trayMenu_;
  // A click on the tray icon does the same as F7 and the "Show/Hide" tray entry.
  trayIcon_.onClick = [this] { ToggleMainWindow(); };

  onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  // Showing the main window shows the hanging window (0 x 0 while its option is off).
  onShow = [] {
    if (MiniForm) MiniForm->ShowOnTop();
  };
  App().onMinimize = [this] { ApplicationEvents1Minimize(); };
}

void TMainForm::FormCreate(bool startHidden) {
  // LoadOptions can return null, which the next line handles.
  AppOptions = OptionsDelegate->LoadOptions();
  // A catalogue without its options row still runs, on the defaults.
  if (!AppOptions) AppOptions = std::make_unique<TOptionsObject>();

  chk_preview().SetChecked(AppOptions->b_preview);
  SetXpMenus(AppOptions->b_xpstyle);

  tvwclass().FullExpand();
  RefreshItemList();
  RefreshCategoryTree();
  // With more than two nodes, the node after the first is selected. That selection fills the list
  // through onSelChanged.
  if (tvwclass().Count() > 2) tvwclass().Select(tvwclass().First().Next());

  // Created before UpdateActions and before the task manager, which both come after this point.
  ItemStateLock = std::make_unique<std::mutex>();
  UpdateActions();

  // On the "-mini" start the window is never shown here, but the tray icon is shown in both cases.
  App().showMainForm = !startHidden;
  if (!startHidden) {
    ShowMaximized();
    Realign();
  }
  trayIcon_.Show();

  // The same id is used later to unregister the hot key in FormDestroy.
  hotKeyId_ = static_cast<int>(GlobalAddAtomA(kHotKeyAtomName)) - 0xC000;
  RegisterHotKey(hwnd(), hotKeyId_, 0, kHotKeyVirtualKey);  // another holder of F7 is not reported

  ModalFormList.clear();
  // The hooks let the queue show status text and reload the item list. The last hook is left
  // empty.
  TheTaskManager = std::make_unique<TTaskManager>(TQueueHooks{
      hwnd(), [this](const std::string& text) { ShowStatus(text); },
      [this] { RefreshItemList(); }, {}});
  checkTimer_.onTimer = [this] { checkTimerTimer(); };
  // Enabled only now, after the task manager exists, because each tick drives the queue.
  checkTimer_.SetEnabled(true);
  // Until this runs, WndProc never treats any message as a category change.
  CategoriesChangedMsg = RegisterWindowMessageA(kCategoriesChangedMessage);

  // Creates or opens the named manual-reset event, signals it, and closes the handle at once. A
  // process waiting on the event can then go on, and the event lasts only while some process still
  // holds it open.
  if (HANDLE creating = CreateEventA(nullptr, TRUE, FALSE, kCreatingEventName)) {
    SetEvent(creating);
    CloseHandle(creating);
  }
  // Starts any queued task at startup.
  WakeQueue();
  homePage_ = ReadHomePage();
}

void TMainForm::FormCloseQuery(bool& canClose) {
  // Asks "Some jobs are running, quit anyway?" and stops the job on Yes.
  canClose = ConfirmQuitWhileDownloading();
}

void TMainForm::checkTimerTimer() {
  // Passes the form's tick counter to the queue. The status panel is then updated once the queue
  // is idle.
  QueueTimerTick(tag_);
  ShowQueueIdle();
}

void TMainForm::FormDestroy() {
  // Options are saved before they are released. If loading failed, the defaults created in
  // FormCreate are saved.
  if (AppOptions) OptionsDelegate->SaveOptions(*AppOptions);
  AppOptions.reset();
  ItemStateLock.reset();
  ModalFormList.clear();
  // The timer is stopped before the task manager is released, so no tick reaches a queue that is
  // gone.
  checkTimer_.SetEnabled(false);
  TheTaskManager.reset();
  UnregisterHotKey(hwnd(), hotKeyId_);
  trayIcon_.Hide();
}

void TMainForm::WakeQueue() {
  // Does nothing before FormCreate or after FormDestroy, when no task manager exists.
  if (TheTaskManager) TheTaskManager->StartNext();
}

// ---- Shell ---------------------------------------------------------------------

void TMainForm::ToggleMainWindow() {
  // Works as a toggle. A window that is not minimised gets minimised. Otherwise it is restored and
  // brought forward.
  if (!App().Minimized()) {
    App().Minimize();
    return;
  }
  App().Restore();
  App().BringToFront();
  // Each open detect dialog is raised above the restored main window. The one opened last ends on
  // top.
  for (HWND form : ModalFormList) {
    if (!IsWindow(form)) continue;
    BringWindowToTop(form);
    SetForegroundWindow(form);
  }
}

void TMainForm::ShowWindow1Click() { ToggleMainWindow(); }

// The two settings the tray menu switches are shown as the options hold them.
void TMainForm::TrayMenuPopup() {
  // Without options the check marks keep their last state.
  if (!AppOptions) return;
  trayMenu_.Find("EnableShortcutBar1")->SetChecked(AppOptions->b_show_stashbar);
  trayMenu_.Find("ShowHangingWindow1")->SetChecked(AppOptions->b_show_miniwin);
}

void TMainForm::ShowStashBar1Click() {
  // Flips the stored setting by passing the opposite of its current value.
  if (AppOptions) SetShortcutBarEnabled(!AppOptions->b_show_stashbar);
}

void TMainForm::ShowMiniWin1Click() {
  if (AppOptions) SetHangingWindowShown(!AppOptions->b_show_miniwin);
}

// ---- The services the program's windows ask for -----------------------------

void TMainForm::FileAddresses(const std::vector<TAddressToFile>& addresses) {
  const TFiledItems filed = FileFlashUrls(addresses);
  // If nothing was stored, the view is left alone and the queue is not woken.
  if (filed.stored.empty()) return;
  // The listed items took the new ones at their end, so the view adds their
  // rows; only replaced rows, whose old row must leave the view, call for a
  // new listing.
  if (filed.replacedAny || !FlashItemList)
    RefreshItemList();
  else
    AddItemRows(filed.stored);
  // Wakes the queue so newly filed tasks can start.
  WakeQueue();
}

void TMainForm::ItemsChanged() { RefreshItemList(); }

void TMainForm::ShowStatus(const std::string& text) { StatusBar1().SetPanelText(0, text); }

void TMainForm::ShowOptions() { SetOptionsExecute(); }

void TMainForm::ModalOpened(HWND window) { ModalFormList.push_back(window); }

void TMainForm::ModalClosed(HWND window) { deleteFromModalFormList(window); }

void TMainForm::DetectAndQueue(bool cacheMode) {
  std::vector<std::string> urls, names;
  // The fallback category is used if the dialog does not change categoryId.
  int32_t categoryId = kFallbackCategoryId;
  if (!showDetectDialog(*this, cacheMode, urls, names, categoryId)) return;
  std::vector<TAddressToFile> addresses;
  // Each checked address is filed under the one chosen category, with an empty third field.
  for (const std::string& url : urls) addresses.push_back({url, categoryId, ""});
  FileAddresses(addresses);
}

void TMainForm::ApplicationEvents1Minimize() {
  // The application hides the task-bar window itself; nothing more to do.
}

void TMainForm::helpmanual1Click() {
  // Opens the path stored under the program text "helppath", maximised.
  GetDialogs().ShellOpen(ReadProgramText("helppath"), "", SW_SHOWMAXIMIZED);
}

void TMainForm::ShowAboutExecute() {
  TfrmAbout about;
  // ShowModal blocks until the about box closes, and the dialog is destroyed when this function
  // returns.
  about.ShowModal();
}

void TMainForm::WMCopyData(const COPYDATASTRUCT* data) {
  if (!data) return;
  // Another process's bytes: decoded within cbData only; a bad record is dropped.
  if (auto record = DecodeSaveUrlData(data->lpData, data->cbData))
    FileAddresses({{record->url, record->categoryId, ""}});
}

LRESULT TMainForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_HOTKEY:
      // For WM_HOTKEY the high word of lParam holds the virtual key. Only F7 toggles the window,
      // and every hot key message is consumed either way.
      if (HIWORD(lp) == kHotKeyVirtualKey) ToggleMainWindow();
      return 0;
    case WM_COPYDATA:
      WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lp));
      return 0;
    // The progress message's wParam and lParam go unchanged to ShowDownloadProgress, which updates
    // the Process column.
    case WM_DOWNLOAD_PROGRESS:
      ShowDownloadProgress(lvFlashItemsList(), kProcessColumn, wp, lp);
      return 0;
    default:
      break;
  }
  // The category message is checked after the switch because its number is set at run time and
  // cannot be a case label. The base handler still runs for it. The form's own broadcast, which
  // carries its own handle in wParam, does not rebuild the tree.
  const LRESULT result = Form::WndProc(msg, wp, lp);
  if (msg == CategoriesChangedMsg && CategoriesChangedMsg != 0 && reinterpret_cast<HWND>(wp) != hwnd())
    RefreshCategoryTree();
  return result;
}
