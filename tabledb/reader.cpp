#include "tabledb/reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace tabledb {

using journal::RecordSpan;

namespace {

// Below these a second thread costs more than it saves.
constexpr size_t kReadSharedFrom = 1 << 20;  // bytes
constexpr size_t kDecipherSharedFrom = 4096;  // records

// The tail in pieces small enough to stay in the processor's cache, each
// read into a buffer of the reader's own and copied into place. Reading
// straight into place costs more than the copy: each fresh page would be
// touched twice, by the system and then by our checks, and the checks would
// wait on memory for every record instead of finding it at hand. One reader
// takes pieces from the front, another from the back, so that neither waits
// on the other however the system shares the processor between them.
class Pieces {
 public:
  static constexpr size_t kPiece = 256 << 10;  // bytes

  Pieces(OsFile& file, uint64_t offset, char* into, size_t length)
      : file_(file), offset_(offset), into_(into), length_(length), back_((length + kPiece - 1) / kPiece) {}

  std::unique_ptr<char[]> NewBuffer() const { return std::make_unique_for_overwrite<char[]>(std::min(kPiece, length_)); }

  // Reads the first piece not read yet; how many bytes from the front on are
  // in, 0 when every piece is taken.
  size_t ReadFront(char* buffer) {
    const size_t piece = Take(true);
    return piece == kNone ? 0 : Read(piece, buffer);
  }
  // Reads the last piece not read yet; false when every piece is taken.
  bool ReadBack(char* buffer) {
    const size_t piece = Take(false);
    return piece != kNone && Read(piece, buffer) > 0;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  size_t Take(bool fromFront) {
    std::lock_guard<std::mutex> guard(lock_);
    if (front_ == back_) return kNone;
    return fromFront ? front_++ : --back_;
  }

  size_t Read(size_t piece, char* buffer) {
    const size_t at = piece * kPiece, count = std::min(kPiece, length_ - at);
    file_.ReadAt(offset_ + at, buffer, count);
    std::memcpy(into_ + at, buffer, count);
    return at + count;
  }

  OsFile& file_;
  uint64_t offset_;
  char* into_;
  size_t length_;
  std::mutex lock_;
  size_t front_ = 0, back_;  // the pieces not taken yet
};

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

// The record cipher, asked for once by whichever thread comes to it first
// while the other waits. On a busy processor the second thread may start
// late; the first then derives the key itself instead of waiting for it.
class Key {
 public:
  explicit Key(const std::function<const RecordCipher*()>& cipher) : cipher_(cipher) {}

  const RecordCipher* Get() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!asked_) {
      asked_ = true;
      try {
        value_ = cipher_();
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return value_;
  }

 private:
  const std::function<const RecordCipher*()>& cipher_;
  std::mutex lock_;
  bool asked_ = false;
  const RecordCipher* value_ = nullptr;
  std::exception_ptr failure_;
};

// Records are independent of each other: many are shared between two
// threads, which take them a batch at a time until none are left.
void DecipherAll(char* bytes, uint64_t base, const std::vector<RecordSpan>& records, const journal::Header& header,
                 const RecordCipher* cipher) {
  constexpr size_t kBatch = 256;  // records
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t from; (from = next.fetch_add(kBatch)) < records.size();)
      for (size_t i = from; i < std::min(from + kBatch, records.size()); ++i)
        journal::Decipher(bytes, base, records[i], header, cipher);
  };
  if (records.size() < kDecipherSharedFrom) return work();
  std::jthread other(work);
  work();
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
  Key key(cipher);
  Pieces pieces(file, from, bytes, length);
  const auto readAndCheck = [&] {
    const auto buffer = pieces.NewBuffer();
    while (const size_t arrived = pieces.ReadFront(buffer.get())) checker.Advance(arrived);
  };
  if (length < kReadSharedFrom) {
    recordCipher = key.Get();
    readAndCheck();
  } else {
    // The other thread derives the key, then reads from the back, while this
    // one reads and checks from the front; what the other read is checked
    // once both are done.
    std::exception_ptr failure;
    {
      std::jthread other([&] {
        try {
          key.Get();
          const auto buffer = pieces.NewBuffer();
          while (pieces.ReadBack(buffer.get())) {
          }
        } catch (...) {
          failure = std::current_exception();
        }
      });
      readAndCheck();
      recordCipher = key.Get();
    }
    if (failure) std::rethrow_exception(failure);
    checker.Advance(length);
  }
  tail.scanned = checker.Finish(length);
  if (recordCipher) DecipherAll(bytes, from, tail.records, header, recordCipher);
  return tail;
}

}  // namespace tabledb
