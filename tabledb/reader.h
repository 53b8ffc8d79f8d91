// Reading the journal of an open file into memory: the bytes from where the
// store has read so far to the end, framed, checked and deciphered.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tabledb/journal.h"
#include "tabledb/osfile.h"

namespace tabledb {

struct JournalTail {
  Block bytes;                               // the tail as read, its good records deciphered
  std::vector<journal::RecordSpan> records;  // the good records, in file order
  journal::ScanResult scanned;               // where the good records end, and why
};

// Reads the file from `from` to `size`. A record whose checksum fails, and
// every one after it, is left out; `scanned` then says whether that was the
// last record (a write that never finished) or damage.
//
// `cipher` gives the record cipher (none for a file that is not
// enciphered); it is asked once. A large tail is read by two threads, and
// the second one asks for the cipher while the first reads and checks, so
// that deriving the key costs no time of its own; should the second start
// late, the first asks itself once it has read its part. Whatever it throws
// is thrown before any damage is reported, as though it had been asked
// first.
JournalTail ReadJournalTail(OsFile& file, uint64_t from, uint64_t size, const journal::Header& header,
                            const std::function<const RecordCipher*()>& cipher);

}  // namespace tabledb
