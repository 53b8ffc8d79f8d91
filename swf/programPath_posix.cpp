/*
 * Returns the running executable's path from the /proc/self/exe link, or empty when it cannot be
 * read.
 */
#include <unistd.h>

#include "swf/fonts.h"

namespace swf {

std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace swf
