// The one options row.
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using OptionsStore = CatalogueTest;

TEST_F(OptionsStore, SaveWritesOnlyItsColumnsAndTheVersionStays) {
  auto changed = options.Load();
  ASSERT_NE(changed, nullptr);
  // Every carried member flipped.
  changed->b_downok_remind = !changed->b_downok_remind;
  changed->b_start_minimize = !changed->b_start_minimize;
  changed->b_pause_movie = !changed->b_pause_movie;
  changed->b_auto_start = !changed->b_auto_start;
  changed->b_pop_task_added = !changed->b_pop_task_added;
  changed->b_pop_task_finished = !changed->b_pop_task_finished;
  changed->b_pop_task_failed = !changed->b_pop_task_failed;
  changed->b_xpstyle = !changed->b_xpstyle;
  changed->b_show_stashbar = !changed->b_show_stashbar;
  changed->b_show_miniwin = !changed->b_show_miniwin;
  changed->b_preview = !changed->b_preview;
  changed->b_reelviewPath = !changed->b_reelviewPath;
  changed->str_reelviewPath = "c:\\players\\flashplayer.exe";
  changed->ext_int_1 = 640;
  changed->ext_int_2 = 480;
  TOptionsObject carried = *changed;
  // Members the store does not carry.
  changed->ext_str_1 = "not stored";
  changed->ext_int_3 = 7;
  changed->ext_bool_10 = true;

  EXPECT_TRUE(options.Save(*changed));
  EXPECT_EQ(*options.Load(), carried);

  auto raw = OpenRawTable("options");
  EXPECT_EQ(raw->RecordCount(), 1u);
  EXPECT_EQ(raw->FieldByName("version").AsString(), "5.0");
  EXPECT_EQ(raw->FieldByName("ext_str_1").AsString(), "");
  EXPECT_EQ(raw->FieldByName("ext_int_3").AsInteger(), 0);
  EXPECT_FALSE(raw->FieldByName("ext_bool_10").AsBoolean());
}

TEST_F(OptionsStore, PlayerPathIsAShortText) {
  TOptionsObject o = *options.Load();
  o.str_reelviewPath = std::string(254, 'p');
  options.Save(o);
  EXPECT_EQ(options.Load()->str_reelviewPath, std::string(250, 'p'));
  EXPECT_EQ(OpenRawTable("options")->FieldByName("str_reelviewPath").AsString().size(), 250u);
}

TEST_F(OptionsStore, SizesOutsideThirtyTwoBitsAreRefused) {
  TOptionsObject o = *options.Load();
  o.ext_int_2 = 2147483648LL;
  o.b_auto_start = true;
  EXPECT_THROW(options.Save(o), std::out_of_range);
  EXPECT_FALSE(options.Load()->b_auto_start);
}

TEST_F(OptionsStore, EmptyTableLoadsNothingAndSaveWritesNothing) {
  {
    auto raw = OpenRawTable("options");
    raw->Delete();
  }
  EXPECT_EQ(options.Load(), nullptr);
  EXPECT_TRUE(options.Save(TOptionsObject{}));
  EXPECT_EQ(options.Load(), nullptr);
}

}  // namespace
