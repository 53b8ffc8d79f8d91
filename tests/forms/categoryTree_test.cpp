// Building the category branch of a tree from the category list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/categoryTree.h"

namespace {

// Each category's path is built from its name, so "Fun" gets "c:\Fun\"; parent 0 marks a category
// with no parent category.
std::unique_ptr<TCategoryObject> Category(int64_t id, int64_t parent, const std::string& name) {
  auto c = std::make_unique<TCategoryObject>();
  c->id = id;
  c->parent_id = parent;
  c->name = name;
  c->path = "c:\\" + name + "\\";
  return c;
}

// The catalogue's default rows: the system categories and three of the user's.
TCategoryList DefaultCategories() {
  TCategoryList list;
  // Ids 1 to 3 carry the system names; the tests expect them to land on the built-in nodes rather
  // than on new ones.
  list.push_back(Category(1, 0, "Downloading"));
  list.push_back(Category(2, 0, "Downloaded"));
  list.push_back(Category(3, 0, "Deleted"));
  list.push_back(Category(4, 0, "Mtv"));
  list.push_back(Category(5, 0, "Game"));
  list.push_back(Category(6, 0, "Fun"));
  return list;
}

// The tree as lines "depth text data picture", in tree order.
std::vector<std::string> Shape(const TMemoryTree& tree) {
  std::vector<std::string> lines;
  // Walks in the tree's own Next order and counts depth by climbing Parent until null, so a
  // top-level node has depth 0 and "    Mtv 4 4" sits two levels down, under Reelkeep and
  // Downloaded.
  for (NodeRef node = tree.First(); node; node = tree.Next(node)) {
    int depth = 0;
    for (NodeRef up = tree.Parent(node); up; up = tree.Parent(up)) ++depth;
    const auto& n = TMemoryTree::At(node);
    lines.push_back(std::string(depth * 2, ' ') + n.text + " " + std::to_string(n.data) + " " +
                    std::to_string(n.picture));
  }
  return lines;
}

class CategoryTree : public ::testing::Test {
 protected:
  // Every test starts from the designed nodes, which each fill must find and reuse.
  void SetUp() override { AddDesignedCategoryNodes(tree); }
  TMemoryTree tree;
};

TEST_F(CategoryTree, TheDefaultCatalogueGivesTheThreeBuiltInNodesAndItsCategories) {
  FillCategoryTree(tree, DefaultCategories());
  // User categories with parent 0 go under Downloaded with picture 4, while the built-in nodes
  // keep pictures 0 to 3.
  EXPECT_EQ(Shape(tree), (std::vector<std::string>{"Reelkeep 0 0", "  Downloading 1 1", "  Downloaded 2 2",
                                                   "    Mtv 4 4", "    Game 5 4", "    Fun 6 4",
                                                   "  Deleted 3 3"}));
  EXPECT_TRUE(TMemoryTree::At(FindNodeById(tree, 4)).expanded);
}

TEST_F(CategoryTree, RefillingReplacesTheBranchAndLeavesNoDuplicates) {
  FillCategoryTree(tree, DefaultCategories());
  TCategoryList changed = DefaultCategories();
  changed.push_back(Category(7, 4, "Clips"));
  changed.push_back(Category(8, 7, "Old"));
  changed.push_back(Category(9, 55, "Orphan"));
  FillCategoryTree(tree, changed);
  // Filling twice over a filled tree shows that a refill clears the old branch; Orphan, whose
  // parent 55 is not in the list, ends up at the top level after the root.
  FillCategoryTree(tree, changed);
  EXPECT_EQ(Shape(tree),
            (std::vector<std::string>{"Reelkeep 0 0", "  Downloading 1 1", "  Downloaded 2 2", "    Mtv 4 4",
                                      "      Clips 7 4", "        Old 8 4", "    Game 5 4", "    Fun 6 4",
                                      "  Deleted 3 3", "Orphan 9 4"}));
  // Back to the defaults, Clips, Old and Orphan go away and the seven designed and default lines
  // remain.
  FillCategoryTree(tree, DefaultCategories());
  EXPECT_EQ(Shape(tree).size(), 7u);
}

TEST_F(CategoryTree, SystemNamesInAnyCaseAndBlanksNeverBecomeNodes) {
  TCategoryList list = DefaultCategories();
  // Padded and upper-case system names are still dropped; "Downloads" is not a system name and
  // gets its own node.
  list.push_back(Category(7, 0, "  DOWNLOADED "));
  list.push_back(Category(8, 0, "deleted"));
  list.push_back(Category(9, 0, "Downloads"));
  FillCategoryTree(tree, list);
  EXPECT_EQ(FindNodeById(tree, 7), nullptr);
  EXPECT_EQ(FindNodeById(tree, 8), nullptr);
  EXPECT_NE(FindNodeById(tree, 9), nullptr);
}

TEST_F(CategoryTree, AChildListedBeforeItsParentGoesToTheTopLevel) {
  TCategoryList list;
  list.push_back(Category(8, 9, "Child"));
  // Child names parent 9, which is only listed after it, so Child goes to the top level right
  // after the root, while a negative parent is placed as parent 0 is, under Downloaded.
  list.push_back(Category(9, 0, "Parent"));
  list.push_back(Category(10, -3, "Negative parent"));
  FillCategoryTree(tree, list);
  EXPECT_EQ(tree.Parent(FindNodeById(tree, 8)), nullptr);
  EXPECT_EQ(tree.NextSibling(tree.First()), FindNodeById(tree, 8));
  EXPECT_EQ(tree.Text(tree.Parent(FindNodeById(tree, 10))), "Downloaded");
}

TEST_F(CategoryTree, BuiltInNodesGetTheSystemIdsByTheirText) {
  // Setting every designed node to 77 first shows that the fill takes the ids from the node texts
  // rather than keeping the old data.
  for (NodeRef node = tree.First(); node; node = tree.Next(node)) tree.SetData(node, 77);
  FillCategoryTree(tree, {});
  // Lookups by text ignore surrounding spaces and tabs as well as case.
  EXPECT_EQ(tree.Data(FindNodeByText(tree, " DOWNLOADING")), 1);
  EXPECT_EQ(tree.Data(FindNodeByText(tree, "downloaded")), 2);
  EXPECT_EQ(tree.Data(FindNodeByText(tree, "Deleted\t")), 3);
  EXPECT_EQ(FindNodeByText(tree, "nothing"), nullptr);
}

TEST(FindNode, ComparesAccentedCapitalsAsTheSystemDoes) {
  TMemoryTree tree;
  tree.Add(nullptr, "\xC9t\xC9", 4, 12);  // "ÉTÉ" in the Western code page
  EXPECT_NE(FindNodeByText(tree, " \xE9t\xE9 "), nullptr);
}

TEST(CategoryCombo, OneDesignedNodeTakesTheCategoriesBelowIt) {
  TMemoryTree combo;
  // Only one designed node: ids 1 and 3 get no node, Downloaded takes id 2 but keeps its picture
  // 0, and Lost, whose parent 42 is not listed, goes to the top level; the second fill must leave
  // no duplicates.
  combo.Add(nullptr, "Downloaded", 0, 0);
  TCategoryList list = DefaultCategories();
  list.push_back(Category(7, 5, "Arcade"));
  list.push_back(Category(8, 42, "Lost"));
  FillCategoryCombo(combo, list);
  FillCategoryCombo(combo, list);
  EXPECT_EQ(Shape(combo), (std::vector<std::string>{"Downloaded 2 0", "  Mtv 4 4", "  Game 5 4",
                                                    "    Arcade 7 4", "  Fun 6 4", "Lost 8 4"}));
}

}  // namespace
