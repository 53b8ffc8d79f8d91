// The main window: category tree, item list, information grid and preview
// pane, with its menus, tool bar, tray icon and F7 hot key. Other processes
// find it by its class name and hand movies over with WM_COPYDATA.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/valueObject.h"
#include "common/contractNames.h"
#include "common/programEnvironment.h"
#include "forms/appServices.h"
#include "moviecontrol/MovieControl.h"
#include "ui/Toolkit.h"

struct TSearchCriteria;

inline constexpr const char* kHotKeyAtomName = "MyHotKey";
inline constexpr UINT kHotKeyVirtualKey = VK_F7;
inline constexpr const char* kTrayHint = "Press F7 to Show/Hide MainForm";

// The registered message "ref1": the catalogue's categories changed.
extern UINT CategoriesChangedMsg;
// Detect dialogs that are open; brought to the front after the main window.
extern std::vector<HWND> ModalFormList;
void deleteFromModalFormList(HWND form);
// Serialises changes of an item's state (the commands and the queue).
extern std::unique_ptr<std::mutex> ItemStateLock;

// Posts "ref1" to every top-level window, with the main window as wParam.
void NotifyCategoriesChanged();

// Home page of the about box: "Homepage" in section "Info" of stash.ini in
// the program's folder; empty when either is missing.
std::string ReadHomePage();

class TMainForm : public ui::Form, public TAppServices {
 public:
  // Creates the window (hidden) and runs FormCreate. `startHidden` is the
  // "-mini" start: minimised into the tray.
  explicit TMainForm(bool startHidden);
  ~TMainForm() override;

  // Part of the main window other units call.
  void RefreshItemList();
  void RefreshCategoryTree();
  void FillItemList();
  // Rows for items just filed that show under the selected node, at the end.
  void AddItemRows(const std::vector<TFlashItemObject>& items);
  void UpdateSelectionView();
  void UpdateActions();
  void ToggleMainWindow();
  void ShowItemInfo(const TFlashItemObject& item);
  // The item of the topmost selected row, read afresh by its id; null when
  // no row is selected or the item is gone.
  std::unique_ptr<TFlashItemObject> SelectedItem() const;
  // The download queue starts its next task here.
  void WakeQueue();

  // What the program's windows ask of the application.
  void FileAddresses(const std::vector<TAddressToFile>& addresses) override;
  void ItemsChanged() override;
  void ShowStatus(const std::string& text) override;
  void ShowOptions() override;
  void ModalOpened(HWND window) override;
  void ModalClosed(HWND window) override;
  ui::PopupMenu& TrayMenu() override { return trayMenu_; }

  // The detect dialog in page or cache mode; the checked addresses are filed
  // under the chosen category.
  void DetectAndQueue(bool cacheMode);
  // The tray items "Enable Shortcut Bar" and "Show Hanging Window".
  void ShowStashBar1Click();
  void ShowMiniWin1Click();

  // The controls by their design names.
  ui::TreeView& tvwclass() const { return Get<ui::TreeView>("tvwclass"); }
  ui::ListView& lvFlashItemsList() const { return Get<ui::ListView>("lvFlashItemsList"); }
  ui::InfoGrid& lvItemInfo() const { return Get<ui::InfoGrid>("lvItemInfo"); }
  ui::FileList& sysFileListView() const { return Get<ui::FileList>("sysFileListView"); }
  ui::FolderTree& sysFolderTree() const { return Get<ui::FolderTree>("sysFolderTree"); }
  ui::PageList& PageList() const { return Get<ui::PageList>("PageList"); }
  ui::StatusBar& StatusBar1() const { return Get<ui::StatusBar>("StatusBar1"); }
  ui::ToolBar& ToolBar1() const { return Get<ui::ToolBar>("ToolBar1"); }
  ui::CheckBox& chk_preview() const { return Get<ui::CheckBox>("chk_preview"); }
  ui::TrackBar& playSlider() const { return Get<ui::TrackBar>("playSlider"); }
  ui::Button& btnDummy() const { return Get<ui::Button>("btnDummy"); }
  moviecontrol::TMovieControl& ShockwaveFlash1() { return movie_; }
  ui::Timer& SliderTimer() { return sliderTimer_; }

  // The preview pane and the player (previewPane.cpp).
  void ShowItemPreview(const TFlashItemObject& item, const std::string& sourceUrlText);
  void ShowFilePreview(const std::string& path);
  void ClearPreview();
  std::string PlayerPath() const;
  void StartPlayer(const std::string& filePath);
  void chk_previewClick();
  void playSliderClick();
  void FrameToSlider();
  void btnSaveFileClick();
  // The preview sounds while it has the focus, or always once unmuted.
  void btnMuteClick();
  void SetPreviewMuted(bool muted);
  bool PreviewMuted() const { return previewMuted_; }
  void Pnl_player_containResize();
  void PlayStandAloneExecute();
  void actPlayStandAloneExecute();

  ui::TrayIcon& RxTrayIcon() { return trayIcon_; }
  ui::PopupMenu& ItemMenu() { return itemMenu_; }
  ui::PopupMenu& CategoryMenu() { return categoryMenu_; }
  ui::PopupMenu& AddTaskMenu() { return addTaskMenu_; }
  ui::MainMenu& MainMenu1() { return mainMenu_; }
  int HotKeyId() const { return hotKeyId_; }

  // The commands of the menus, tool bar and pop-up menus; an action that
  // has no handler is shown and does nothing.
  struct Actions {
    ui::Action AddFlashItemAction, DetectFlashfromUrl, DetectFlashfromCache, DetectFlashfromArchive,
        StartDownAction, ExitAction,
        DeleteFlashItemAction, ClearFlashItemAction, PlayStandAlone, UpdateItemProperty, AddCategoryAction,
        DeleteCategoryAction, actPlayStandAlone, SearchAction, SetOptions, ShowAbout, ExploreItem,
        UpdateCatProperty, RenameItem;
  };
  Actions& actions() { return actions_; }

  // The library's commands (commands.cpp); search and rename (searchUnit.cpp,
  // renameUnit.cpp). BindCommands hands them to the actions and the tree.
  void BindCommands();
  void SetItemState(TFlashItemObject& item, char state);
  void AddFlashItemActionExecute();
  void StartDownActionExecute();
  void DeleteFlashItemActionExecute();
  void ClearFlashItemActionExecute();
  void UpdateItemPropertyExecute();
  void ExploreItemExecute();
  void AddCategoryActionExecute();
  void DeleteCategoryActionExecute();
  void UpdateCatPropertyExecute();
  bool tvwclassDragOver(ui::Control& source, int x, int y);
  void tvwclassDragDrop(ui::Control& source, int x, int y);
  void SearchActionExecute();
  void FillSearchResults(TSearchCriteria& criteria);
  void Rename1Click();
  // The status bar's first panel once the queue has nothing running.
  void ShowQueueIdle();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateLayout();
  void CreatePreviewPane();
  void CreatePictures();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void BindEvents();
  void FormCreate(bool startHidden);
  void FormDestroy();
  void FormCloseQuery(bool& canClose);
  void checkTimerTimer();

  // A menu entry with its own caption that runs an action and follows its
  // enabled state.
  ui::MenuItem& AddLinked(ui::MenuItem& menu, const std::string& caption, ui::Action& action);
  void SyncLinkedItems();

  // Handlers, named control plus event.
  void tvwclassChange();
  void tvwclassMouseDown(ui::MouseButton button, int x, int y);
  void lvFlashItemsListSelectItem(int row, bool selected);
  void lvFlashItemsListClick();
  void lvFlashItemsListDblClick();
  bool lvFlashItemsListKeyDown(int virtualKey);
  void PageListChange();
  void sysFileListViewClick();
  void pnlinfosResize();
  void helpmanual1Click();
  void ShowAboutExecute();
  void ShowWindow1Click();
  void TrayMenuPopup();
  void ApplicationEvents1Minimize();
  void WMCopyData(const COPYDATASTRUCT* data);

  Actions actions_;
  ui::MainMenu mainMenu_;
  ui::PopupMenu itemMenu_, categoryMenu_, trayMenu_, addTaskMenu_;
  std::vector<std::pair<ui::MenuItem*, ui::Action*>> linked_;
  ui::TrayIcon trayIcon_;
  std::unique_ptr<ui::ImageList> toolPictures_, treePictures_, statePictures_;
  int hotKeyId_ = 0;
  std::string homePage_;
  moviecontrol::TMovieControl movie_;
  ui::Timer sliderTimer_{1000, false};
  std::unique_ptr<ui::ImageList> panePictures_;
  int soundPicture_ = -1, mutedPicture_ = -1;
  bool previewMuted_ = true, previewFocused_ = false;
  // The queue timer and its tick counter (the form's Tag).
  ui::Timer checkTimer_{1000, false};
  int tag_ = 0;
};

// The program's main window while it exists.
extern TMainForm* MainForm;
