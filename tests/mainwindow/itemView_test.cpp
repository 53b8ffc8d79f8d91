// Which items each node of the tree shows, and how a row shows one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/itemView.h"

namespace {

TFlashItemList Items() {
  struct Row {
    int64_t id, category;
    char state;
  };
  // Ten items cover every state letter the view knows, plus the unknown 'Q' and '\0', and a
  // category 99 that no node has.
  const Row rows[] = {{1, 4, 'D'}, {2, 1, 'N'}, {3, 2, 'D'}, {4, 4, 'X'}, {5, 5, 'P'},
                      {6, 4, 'F'}, {7, 0, 'D'}, {8, 99, 'D'}, {9, 4, '\0'}, {10, 2, 'Q'}};
  TFlashItemList list;
  for (const Row& r : rows) {
    auto item = std::make_unique<TFlashItemObject>();
    item->id = r.id;
    item->category_id = r.category;
    item->down_state = r.state;
    list.push_back(std::move(item));
  }
  return list;
}

std::vector<int64_t> Ids(const std::vector<const TFlashItemObject*>& items) {
  std::vector<int64_t> ids;
  for (const auto* item : items) ids.push_back(item->id);
  return ids;
}

TEST(ItemView, EachNodeShowsItsItemsInListOrder) {
  const TFlashItemList items = Items();
  struct Case {
    std::string text;
    int32_t id;
    std::vector<int64_t> shown;
  };
  // The node is picked by its text: " DOWNLOADING " with id 77 still gets the queue, so case and
  // surrounding spaces are ignored there. Downloading takes N, P and F from any category and
  // leaves out '\0' and 'Q'. Deleted takes the X item even though it is filed in category 4. Mtv
  // shows item 1 only, because its X, F and '\0' items go elsewhere or nowhere.
  const Case cases[] = {
      {"Downloading", 1, {2, 5, 6}},  // queue, manual start, failed
      {" DOWNLOADING ", 77, {2, 5, 6}},
      {"Downloaded", 2, {3}},  // only items filed in "Downloaded" itself
      {"Mtv", 4, {1}},
      {"Deleted", 3, {4}},
      {"Reelkeep", 0, {7}},  // the root: downloaded items of category 0
      {"Fun", 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Ids keeps the order ItemsForNode returns, so the comparison also checks that list order is
    // kept.
    EXPECT_EQ(Ids(ItemsForNode(items, c.text, c.id)), c.shown);
  }
}

TEST(ItemView, RowsShowTheStatePictureAndTheFourColumns) {
  // F and X share picture 2, and any letter other than P, N, F, X or D gives -1.
  EXPECT_EQ(ItemStatePicture('P'), 0);
  EXPECT_EQ(ItemStatePicture('N'), 1);
  EXPECT_EQ(ItemStatePicture('F'), 2);
  EXPECT_EQ(ItemStatePicture('X'), 2);
  EXPECT_EQ(ItemStatePicture('D'), 3);
  EXPECT_EQ(ItemStatePicture('Q'), -1);
  EXPECT_EQ(ItemStatePicture('\0'), -1);

  TFlashItemObject item;
  item.savefilename = "a.swf";
  item.category_name = "Mtv";
  item.url = "http://h/a.swf";
  item.savepath = "c:\\m\\";
  item.comment = "note";
  // The third column, Process, stays empty; the save path and comment appear only in the
  // information rows.
  EXPECT_EQ(ItemRowTexts(item), (std::array<std::string, 4>{"a.swf", "Mtv", "", "http://h/a.swf"}));
  const auto info = ItemInfoRows(item);
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], (std::pair<std::string, std::string>{"Source URL", "http://h/a.swf"}));
  EXPECT_EQ(info[4], (std::pair<std::string, std::string>{"Comment", "note"}));
  // The first caption carries two leading spaces.
  EXPECT_STREQ(kItemListColumns[0].caption, "  Filename");
}

}  // namespace
