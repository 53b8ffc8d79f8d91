// Which flash items show under which node of the category tree, and how a
// row of the item list and the information grid show an item.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/delegate.h"

// "Downloading" shows the queue, the manual-start and the failed items;
// "Deleted" the deleted ones; any other node (the root with data 0 included)
// the downloaded items whose category is exactly the node's id.
bool ItemShowsUnderNode(const TFlashItemObject& item, const std::string& nodeText, int32_t nodeId);

// The items of a node, in list order.
std::vector<const TFlashItemObject*> ItemsForNode(const TFlashItemList& items, const std::string& nodeText,
                                                  int32_t nodeId);

// Picture of a row by state: P 0, N 1, F and X 2, D 3; -1 for no picture.
int ItemStatePicture(char downState);

// The item list's columns, left to right.
struct ListColumn {
  const char* caption;
  int width;
};
inline constexpr std::array<ListColumn, 4> kItemListColumns = {
    {{"  Filename", 150}, {"Category", 100}, {"Process", 355}, {"Source Url", 200}}};
inline constexpr int kProcessColumn = 2;
inline constexpr int kSourceUrlColumn = 3;

// The texts of an item's row, one per column ("Process" starts empty).
std::array<std::string, 4> ItemRowTexts(const TFlashItemObject& item);

// The information grid's rows: field caption and value, in order.
std::vector<std::pair<std::string, std::string>> ItemInfoRows(const TFlashItemObject& item);
