// The catalogue's records: one member per column they carry, named like the
// column. A record handed out by the store belongs to whoever received it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Letters of flash_item.down_state. An empty state reads back as '\0' and
// belongs to no view.
namespace FlashState {
constexpr char Queued = 'N';      // the queue will download it
constexpr char Manual = 'P';      // shown in the queue, started only by the user
constexpr char Downloaded = 'D';  // in the library
constexpr char Deleted = 'X';     // shown only in the "Deleted" view
constexpr char Failed = 'F';      // shown in the queue with the failure icon
}  // namespace FlashState

class TCategoryObject {
 public:
  // The catalogue keeps this many characters of a name and of a path.
  static constexpr size_t kNameMax = 64;
  static constexpr size_t kPathMax = 64;

  bool operator==(const TCategoryObject&) const = default;

  int64_t id = 0;
  int64_t parent_id = 0;  // 0 = top level
  int32_t level = 0;
  std::string name;
  std::string path;  // folder of the category's movies, with trailing backslash
  std::string comment;
};

class TFlashItemObject {
 public:
  // The catalogue keeps this many characters of a file name.
  static constexpr size_t kSaveFileNameMax = 100;

  bool operator==(const TFlashItemObject&) const = default;

  // Copies every member, id included (a download works on its own copy).
  void CopyFrom(const TFlashItemObject& other) { *this = other; }

  // Where the item's file lives: a savefilename holding ':' is a full path
  // already, anything else goes under savepath.
  std::string FilePath() const;

  int64_t id = 0;
  int64_t category_id = 0;
  char down_state = '\0';
  std::string down_class;
  std::string url;
  std::string category_name;
  std::string savepath;
  std::string savefilename;
  char startmode = '\0';
  std::string comment;
  bool down_immediate_flag = false;
  int32_t ext_int_1 = 0;  // the resume position: read it through the two below

  // Where an interrupted download goes on, in bytes; 0 = from the start.
  int32_t ResumePosition() const { return ext_int_1; }
  void SetResumePosition(int32_t position) { ext_int_1 = position; }
};

class TOptionsObject {
 public:
  // The player path is a short text: longer values are cut on the way in and out.
  static constexpr size_t kReelviewPathMax = 250;

  bool operator==(const TOptionsObject&) const = default;

  bool b_downok_remind = false;
  bool b_start_minimize = false;
  bool b_pause_movie = false;
  bool b_auto_start = false;
  bool b_pop_task_added = false;
  bool b_pop_task_finished = false;
  bool b_pop_task_failed = false;
  bool b_xpstyle = false;
  bool b_show_stashbar = false;
  bool b_show_miniwin = false;
  bool b_preview = false;
  bool b_reelviewPath = false;
  std::string str_reelviewPath;
  std::string ext_str_1;
  std::string ext_str_2;
  std::string ext_str_3;
  std::string ext_str_4;
  int64_t ext_int_1 = 0;  // the detect dialog's size: read it through the two below
  int64_t ext_int_2 = 0;
  int64_t ext_int_3 = 0;
  int64_t ext_int_4 = 0;
  bool ext_bool_1 = false;
  bool ext_bool_2 = false;
  bool ext_bool_3 = false;
  bool ext_bool_4 = false;
  bool ext_bool_5 = false;
  bool ext_bool_6 = false;
  bool ext_bool_7 = false;
  bool ext_bool_8 = false;
  bool ext_bool_9 = false;
  bool ext_bool_10 = false;

  // The detect dialog's size as the user left it; 0 = as designed.
  int64_t DetectDialogWidth() const { return ext_int_1; }
  int64_t DetectDialogHeight() const { return ext_int_2; }
  void SetDetectDialogSize(int64_t width, int64_t height) {
    ext_int_1 = width;
    ext_int_2 = height;
  }
};
