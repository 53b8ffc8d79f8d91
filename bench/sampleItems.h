// The flash items the catalogue benchmarks file: as the program files them,
// told apart by their urls, spread over the three sample categories.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/valueObject.h"

inline TFlashItemObject SampleItem(int64_t id) {
  TFlashItemObject f;
  f.id = id;
  f.category_id = 4 + id % 3;
  f.down_state = FlashState::Downloaded;
  f.url = "http://www.example-movies.com/flash/" + std::to_string(id * 7919 % 100003) + "/movie" +
          std::to_string(id) + ".swf";
  f.category_name = "Mtv";
  f.savepath = "c:\\my flashes\\Mtv\\";
  f.savefilename = "movie" + std::to_string(id) + ".swf";
  f.comment = "found on a music page";
  f.down_immediate_flag = id % 2 == 0;
  return f;
}
