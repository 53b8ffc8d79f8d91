/*
 * Gives an item's file path, joining savepath and savefilename unless the name holds a colon.
 */
#include "catalogue/valueObject.h"

std::string TFlashItemObject::FilePath() const {
  if (savefilename.find(':') != std::string::npos) return savefilename;
  return savepath + savefilename;
}
