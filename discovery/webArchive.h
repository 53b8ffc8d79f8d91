// The Flash movies saved inside web archives: WARC files (.warc, or .warc.gz
// written a gzip member per record, as wget and Heritrix write them) and HAR
// files (a browser's "Save all as HAR with content"). Archives are streamed,
// never loaded whole: one gzip member, or one HAR entry's content, at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A movie found by its content type or its first bytes (FWS, CWS, ZWS); the
// address it was fetched from and the size of its content.
struct ArchivedMovie {
  std::string url;
  uint64_t size;
};

// Both functions throw std::runtime_error with a clear message on bad input.
std::vector<ArchivedMovie> ListArchivedMovies(const std::string& archivePath);
// Writes the first record holding `movie` (same address and size) to
// `outPath`, whole or not at all.
void ExtractArchivedMovie(const std::string& archivePath, const ArchivedMovie& movie, const std::string& outPath);

// A damaged, truncated or lying archive: the message names the record, and
// the movies read before it are kept.
class TArchiveError : public std::runtime_error {
 public:
  TArchiveError(const std::string& message, std::vector<ArchivedMovie> readBefore)
      : std::runtime_error(message), readBefore_(std::move(readBefore)) {}
  const std::vector<ArchivedMovie>& readBefore() const { return readBefore_; }

 private:
  std::vector<ArchivedMovie> readBefore_;
};

// Told how far reading has come (archive bytes read, of `total`); answers
// false to stop. A stopped listing throws TArchiveStopped.
using TArchiveProgress = std::function<bool(uint64_t done, uint64_t total)>;
class TArchiveStopped : public std::runtime_error {
 public:
  TArchiveStopped() : std::runtime_error("Reading the archive was cancelled") {}
};
std::vector<ArchivedMovie> ListArchivedMovies(const std::string& archivePath, const TArchiveProgress& progress);

// Several movies out of one pass over the archive: each movie of `movies`
// goes to the path at the same index of `outPaths`, each written whole or
// not at all. A movie the archive does not hold raises, after the others are
// written.
void ExtractArchivedMovies(const std::string& archivePath, const std::vector<ArchivedMovie>& movies,
                           const std::vector<std::string>& outPaths, const TArchiveProgress& progress = {});
