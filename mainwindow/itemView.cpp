/*
 * Decides which tree node lists each item by the item's download state, and maps items to row
 * pictures, row texts and info-grid rows. ItemsForNode applies ItemShowsUnderNode to the whole
 * list. The other functions read one item's fields and hold no state.
 */
#include "mainwindow/itemView.h"

#include "common/ansiText.h"

bool ItemShowsUnderNode(const TFlashItemObject& item, const std::string& nodeText, int32_t nodeId) {
  // The node text is passed through NodeKey before it is compared with the fixed keys
  // "downloading" and "deleted".
  const std::string key = NodeKey(nodeText);
  switch (item.down_state) {
    case FlashState::Queued:
    case FlashState::Manual:
    case FlashState::Failed:
      return key == "downloading";
    case FlashState::Downloaded:
      // For a downloaded item only the id matters and the node text is ignored. The 32-bit node id
      // is widened to compare it with the 64-bit category id.
      return item.category_id == static_cast<int64_t>(nodeId);
    case FlashState::Deleted:
      return key == "deleted";
    default:
      // Items in any other state show under no node.
      return false;
  }
}

std::vector<const TFlashItemObject*> ItemsForNode(const TFlashItemList& items, const std::string& nodeText,
                                                  int32_t nodeId) {
  // The result borrows pointers from the list's elements. They stay valid only while those
  // elements live, and callers must not keep them past a list reload.
  std::vector<const TFlashItemObject*> shown;
  for (const auto& item : items)
    if (ItemShowsUnderNode(*item, nodeText, nodeId)) shown.push_back(item.get());
  return shown;
}

int ItemStatePicture(char downState) {
  switch (downState) {
    case FlashState::Manual: return 0;
    case FlashState::Queued: return 1;
    case FlashState::Failed:
    case FlashState::Deleted: return 2;
    case FlashState::Downloaded: return 3;
    // A return of -1 tells the caller to draw no picture.
    default: return -1;
  }
}

std::array<std::string, 4> ItemRowTexts(const TFlashItemObject& item) {
  // Index 2 is kProcessColumn. It starts empty and is filled later from the download progress
  // messages that WndProc passes to ShowDownloadProgress.
  return {item.savefilename, item.category_name, "", item.url};
}

std::vector<std::pair<std::string, std::string>> ItemInfoRows(const TFlashItemObject& item) {
  return {{"Source URL", item.url},
          {"Save as", item.savefilename},
          {"Category", item.category_name},
          {"Path", item.savepath},
          {"Comment", item.comment}};
}
