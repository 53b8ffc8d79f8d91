/*
 * Opens every file through the system layer and, when a wrapper is set, returns what that wrapper
 * makes of the opened file.
 */
#include "tabledb/osfile.h"

#include <utility>

namespace tabledb {
namespace {

OsFile::Wrapper& CurrentWrapper() {
  static OsFile::Wrapper wrapper;
  return wrapper;
}

}  // namespace

std::unique_ptr<OsFile> OsFile::Open(const std::string& path, Mode mode) {
  std::unique_ptr<OsFile> file = OpenSystemFile(path, mode);
  return CurrentWrapper() ? CurrentWrapper()(std::move(file)) : std::move(file);
}

void OsFile::SetWrapper(Wrapper wrapper) { CurrentWrapper() = std::move(wrapper); }

}  // namespace tabledb
