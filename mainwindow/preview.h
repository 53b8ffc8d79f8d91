// File rules of the preview pane's snapshot and player start.
#pragma once

#include <string>

// The snapshot's file: a name typed without an extension gets ".jpg".
std::string SnapshotFileName(const std::string& chosen);

// Writes `bytes` as the whole file at `path`, through a ".part" file beside
// it, so that a failed write leaves nothing half-written. Raises
// std::runtime_error naming the failed call, the error and the path.
void WriteFileWhole(const std::string& path, const std::string& bytes);

// The short (8.3) form of an existing file's path; empty for anything else
// (an address, a missing file).
std::string ShortPathOf(const std::string& path);
