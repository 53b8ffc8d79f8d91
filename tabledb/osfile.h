// The operating-system side of the table store: one open database file with
// positioned reads and writes, sync, and the two byte-range locks the journal
// rules rely on. Failures raise tabledb::Error(Io) naming the call, the error
// number and the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tabledb {

class OsFile {
 public:
  enum class Mode { OpenExisting, CreateNew };

  // Opens read/write. CreateNew fails with AlreadyExists if the file exists.
  static std::unique_ptr<OsFile> Open(const std::string& path, Mode mode);
  virtual ~OsFile() = default;

  // Every file opened from now on is handed to `wrapper`, and the store uses
  // what it returns; an empty one stops this. Tests put failing writes and
  // syncs between the store and the system this way.
  using Wrapper = std::function<std::unique_ptr<OsFile>(std::unique_ptr<OsFile>)>;
  static void SetWrapper(Wrapper wrapper);

  virtual uint64_t Size() = 0;
  virtual void ReadAt(uint64_t offset, void* buffer, size_t length) = 0;  // exactly length bytes
  virtual void WriteAt(uint64_t offset, const void* buffer, size_t length) = 0;
  virtual void Truncate(uint64_t size) = 0;
  virtual void Sync() = 0;  // the data written so far is on disk when it returns

  // Serialises appends between processes (blocking, exclusive).
  virtual void LockAppend() = 0;
  virtual void UnlockAppend() = 0;

  // Every open handle holds the presence lock shared. Compaction needs it
  // exclusively: TryPresenceExclusive does not wait, and on failure the
  // shared hold is kept.
  virtual void HoldPresenceShared() = 0;
  virtual bool TryPresenceExclusive() = 0;
  virtual void ReturnPresenceShared() = 0;

  // False when the path now names another file than this handle (it was
  // replaced after this handle was opened).
  virtual bool StillAtPath() = 0;

  const std::string& Path() const { return path_; }

 protected:
  explicit OsFile(std::string path) : path_(std::move(path)) {}
  // The system's own file, without the wrapper.
  static std::unique_ptr<OsFile> OpenSystemFile(const std::string& path, Mode mode);
  // Locks live far past any data, so they never cover real bytes.
  static constexpr uint64_t kAppendLockOffset = uint64_t{1} << 62;
  static constexpr uint64_t kPresenceLockOffset = kAppendLockOffset + 1;

 private:
  std::string path_;
};

// Memory for a block that is written whole at once (a journal read at open).
// A large one comes from the system in one call, page-aligned, and goes back
// to it whole when freed; where the system can (Linux), it is made of large
// pages and they are put in place at once: filling 20 MB page by page would
// cost a page fault every 4 KiB.
constexpr size_t kSystemBlockFrom = 1 << 20;  // bytes
struct BlockRelease {
  size_t size;
  void operator()(char* bytes) const;
};
using Block = std::unique_ptr<char[], BlockRelease>;
Block NewBlock(size_t size);

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);  // no error if already gone
// Puts the complete file `replacement` in the place of the open `file` in one
// step and closes the handle. False, leaving the old file in place, if the
// system refused (on Windows: somebody else opened it meanwhile).
bool ReplaceOpenFile(std::unique_ptr<OsFile> file, const std::string& replacement);

// Scoped append lock.
class AppendLock {
 public:
  explicit AppendLock(OsFile& file) : file_(file) { file_.LockAppend(); }
  ~AppendLock() { file_.UnlockAppend(); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  OsFile& file_;
};

}  // namespace tabledb
