#include "tabledb/reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>

namespace tabledb {

using journal::RecordSpan;

namespace {

// Below these a second thread costs more than it saves.
constexpr size_t kReadSharedFrom = 1 << 20;  // bytes
constexpr size_t kDecipherSharedFrom = 4096;  // records

// Reads `length` bytes at `offset` into `into` a piece at a time, through a
// buffer small enough to stay in the processor's cache, and tells
// `arrived(count)` how many bytes are in after each piece. Reading straight
// into `into` costs more than the extra copy: each fresh page would be
// touched twice, by the system and then by our checks, and the checks would
// wait on memory for every record instead of finding it at hand.
template <class Arrived>
void ReadInPieces(OsFile& file, uint64_t offset, char* into, size_t length, Arrived arrived) {
  constexpr size_t kPiece = 256 << 10;
  const auto piece = std::make_unique_for_overwrite<char[]>(std::min(kPiece, length));
  for (size_t done = 0; done < length;) {
    const size_t count = std::min(kPiece, length - done);
    file.ReadAt(offset + done, piece.get(), count);
    std::memcpy(into + done, piece.get(), count);
    done += count;
    arrived(done);
  }
}

// Lists the records of the bytes read so far and checks their checksums
// while they are at hand. The first record whose checksum fails ends the
// list: it and every record after it are left out.
class Checker {
 public:
  Checker(const char* bytes, uint64_t base, const journal::Header& header, std::vector<RecordSpan>& records)
      : bytes_(bytes), header_(header), scanner_(base), base_(base), records_(records) {}

  void Advance(size_t arrived) {
    if (failed_) return;
    scanner_.Advance(std::string_view(bytes_, arrived), records_);
    for (; good_ < records_.size(); ++good_) {
      if (!journal::ChecksumHolds(bytes_, records_[good_], header_)) {
        failed_ = true;
        return;
      }
    }
  }

  // Once every byte is in.
  journal::ScanResult Finish(size_t length) {
    const std::string_view bytes(bytes_, length);
    if (!failed_) return scanner_.Finish(bytes);
    const journal::ScanResult cut = journal::CutAtBadChecksum(bytes, base_, records_[good_]);
    records_.resize(good_);
    return cut;
  }

 private:
  const char* bytes_;
  const journal::Header& header_;
  journal::Scanner scanner_;
  uint64_t base_;
  std::vector<RecordSpan>& records_;
  size_t good_ = 0;
  bool failed_ = false;
};

// Records are independent of each other: many are shared between two threads.
void DecipherAll(char* bytes, uint64_t base, const std::vector<RecordSpan>& records, const journal::Header& header,
                 const RecordCipher* cipher) {
  const auto work = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) journal::Decipher(bytes, base, records[i], header, cipher);
  };
  if (records.size() < kDecipherSharedFrom) return work(0, records.size());
  const size_t half = records.size() / 2;
  std::jthread other([&] { work(half, records.size()); });
  work(0, half);
}

}  // namespace

JournalTail ReadJournalTail(OsFile& file, uint64_t from, uint64_t size, const journal::Header& header,
                            const std::function<const RecordCipher*()>& cipher) {
  const size_t length = size - from;
  JournalTail tail{NewBlock(length), {}, {}};
  char* bytes = tail.bytes.get();
  tail.records.reserve(length / 64);
  Checker checker(bytes, from, header, tail.records);
  const RecordCipher* recordCipher = nullptr;
  if (length < kReadSharedFrom) {
    recordCipher = cipher();
    ReadInPieces(file, from, bytes, length, [&](size_t arrived) { checker.Advance(arrived); });
  } else {
    // The other thread reads the later half and then derives the key, while
    // this one reads and checks the earlier half; the later half is checked
    // once both are in.
    const size_t half = length / 2;
    std::exception_ptr failure;
    {
      std::jthread other([&] {
        try {
          ReadInPieces(file, from + half, bytes + half, length - half, [](size_t) {});
          recordCipher = cipher();
        } catch (...) {
          failure = std::current_exception();
        }
      });
      ReadInPieces(file, from, bytes, half, [&](size_t arrived) { checker.Advance(arrived); });
    }
    if (failure) std::rethrow_exception(failure);
    checker.Advance(length);
  }
  tail.scanned = checker.Finish(length);
  if (recordCipher) DecipherAll(bytes, from, tail.records, header, recordCipher);
  return tail;
}

}  // namespace tabledb
