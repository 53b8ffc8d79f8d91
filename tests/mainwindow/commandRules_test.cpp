// The commands' portable rules: search match, typed names, category folders,
// the state a drop gives.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/commandRules.h"

namespace {

TFlashItemObject Item(const std::string& file, const std::string& url, const std::string& comment) {
  TFlashItemObject item;
  item.savefilename = file;
  item.url = url;
  item.comment = comment;
  return item;
}

TEST(SearchRules, FieldsAreSearchedTrimmedAndCaseBlindWhereSwitchedOn) {
  // With only the file-name switch on, " MOV " is trimmed and lowered to the needle "mov". Both
  // file names match whatever their case. The third item holds "mov" only in its address and
  // comment, so it is left out.
  TSearchCriteria fileOnly{" MOV ", true, false, false, 0};
  const std::string needle = SearchNeedle(fileOnly);
  EXPECT_EQ(needle, "mov");
  EXPECT_TRUE(ItemMatchesSearch(Item("movie.swf", "http://h/a", ""), needle, fileOnly));
  EXPECT_TRUE(ItemMatchesSearch(Item("Movie2.swf", "", ""), needle, fileOnly));
  EXPECT_FALSE(ItemMatchesSearch(Item("a.swf", "http://h/mov/a.swf", "mov"), needle, fileOnly));

  TSearchCriteria all{"clip", true, true, true, 0};
  EXPECT_TRUE(ItemMatchesSearch(Item("a.swf", "", "  My CLIP "), "clip", all));
  EXPECT_TRUE(ItemMatchesSearch(Item("a.swf", "http://h/Clip/a.swf", ""), "clip", all));
  all.inComment = all.inUrl = false;
  EXPECT_FALSE(ItemMatchesSearch(Item("a.swf", "http://h/clip/a.swf", "clip"), "clip", all));

  // Blanks only find nothing.
  TSearchCriteria blanks{"   ", true, true, true, 0};
  EXPECT_EQ(SearchNeedle(blanks), "");
  // An empty needle matches nothing, even an item whose fields are all blanks.
  EXPECT_FALSE(ItemMatchesSearch(Item(" ", " ", " "), SearchNeedle(blanks), blanks));
  // No more than 100 characters are searched for.
  TSearchCriteria longText{std::string(100, 'a') + "zzz", true, true, true, 0};
  // The needle is cut to 100 characters: 100 'a' plus "zzz" (103 characters) becomes the 100 'a'
  // alone.
  EXPECT_EQ(SearchNeedle(longText), std::string(100, 'a'));
}

TEST(CategoryRules, TheFolderFollowsTheNameAndRelativePathsGetAFixedBase) {
  // A category's folder is the parent's path with the name appended as given; an empty parent path
  // leaves just the name.
  EXPECT_EQ(CategoryPathFor("c:\\my flashes\\", "Cartoons"), "c:\\my flashes\\Cartoons");
  EXPECT_EQ(CategoryPathFor("", "Cartoons"), "Cartoons");

  // A drive letter with a backslash and a double-backslash share path count as absolute. A bare
  // name or a single leading backslash does not.
  EXPECT_TRUE(IsAbsolutePath("c:\\x"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_FALSE(IsAbsolutePath("Cartoons"));
  EXPECT_FALSE(IsAbsolutePath("\\Cartoons"));

  EXPECT_EQ(ResolveAgainst("Cartoons", "c:\\my flashes\\"), "c:\\my flashes\\Cartoons");
  EXPECT_EQ(ResolveAgainst("Cartoons\\Old", "c:\\my flashes"), "c:\\my flashes\\Cartoons\\Old");
  EXPECT_EQ(ResolveAgainst("\\Cartoons", "c:\\my flashes\\"), "c:\\my flashes\\Cartoons");
  EXPECT_EQ(ResolveAgainst("d:\\x", "c:\\my flashes\\"), "d:\\x");
  EXPECT_EQ(ResolveAgainst("d:x", "c:\\my flashes\\"), "d:x");
  EXPECT_EQ(ResolveAgainst("Cartoons", ""), "Cartoons");

  // At most one trailing backslash is added, and an empty path stays empty rather than becoming a
  // lone backslash.
  EXPECT_EQ(WithTrailingBackslash("c:\\a"), "c:\\a\\");
  EXPECT_EQ(WithTrailingBackslash("c:\\a\\"), "c:\\a\\");
  EXPECT_EQ(WithTrailingBackslash(""), "");
}

TEST(DropRules, OnlyTheDeletedNodeMarksDeleted) {
  // Only the text "Deleted", with surrounding blanks ignored but case kept, gives 'X'. Every other
  // node text, including "deleted", gives 'D'.
  EXPECT_EQ(DroppedItemState("Deleted"), 'X');
  EXPECT_EQ(DroppedItemState("  Deleted "), 'X');
  EXPECT_EQ(DroppedItemState("deleted"), 'D');
  EXPECT_EQ(DroppedItemState("Downloading"), 'D');
  EXPECT_EQ(DroppedItemState("Mtv"), 'D');
}

}  // namespace
