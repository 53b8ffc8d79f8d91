/*
 * Implements the file layer on Windows: WinFile wraps one handle and passes the offset of each
 * read, write and lock through an OVERLAPPED built by At. Failures raise Io errors naming the
 * call, the system error code and the path. The presence lock moves between shared and exclusive
 * by unlocking and locking again, and a replacement is moved over a file only after its handle is
 * closed.
 */
#include <windows.h>

#include <new>

#include "tabledb/osfile.h"
#include "tabledb/tabledb.h"

namespace tabledb {
namespace {

// The default error is read when the call is made, so Fail must come before any other system call
// that could change it.
[[noreturn]] void Fail(const char* call, const std::string& path, DWORD error = GetLastError()) {
  throw Error(ErrorCode::Io, std::string(call) + " failed (error " + std::to_string(error) + "): " + path);
}

// Splits the offset into the two 32-bit halves OVERLAPPED takes: 4294967301, that is 2^32 + 5,
// gives Offset 5 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

class WinFile final : public OsFile {
 public:
  WinFile(std::string path, HANDLE handle) : OsFile(std::move(path)), handle_(handle) {}
  ~WinFile() override { CloseHandle(handle_); }

  uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) Fail("GetFileSizeEx", Path());
    return static_cast<uint64_t>(size.QuadPart);
  }

  void ReadAt(uint64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      OVERLAPPED ov = At(offset);
      // Each call asks for at most 0x40000000 bytes, which fits a DWORD; a read of three times
      // that takes three calls.
      DWORD want = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
      DWORD got = 0;
      if (!ReadFile(handle_, out, want, &got, &ov)) Fail("ReadFile", Path());
      // No bytes back means the file ends before length bytes; raising stops the loop from
      // spinning.
      if (got == 0) Fail("ReadFile", Path(), ERROR_HANDLE_EOF);
      out += got;
      offset += got;
      length -= got;
    }
  }

  void WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    const auto* in = static_cast<const char*>(buffer);
    while (length > 0) {
      OVERLAPPED ov = At(offset);
      DWORD want = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
      DWORD put = 0;
      if (!WriteFile(handle_, in, want, &put, &ov)) Fail("WriteFile", Path());
      in += put;
      offset += put;
      length -= put;
    }
  }

  void Truncate(uint64_t size) override {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends the file at the handle's file pointer, so the pointer is moved
    // to size first.
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) Fail("SetFilePointerEx", Path());
    if (!SetEndOfFile(handle_)) Fail("SetEndOfFile", Path());
  }

  void Sync() override {
    if (!FlushFileBuffers(handle_)) Fail("FlushFileBuffers", Path());
  }

  void LockAppend() override { Lock(kAppendLockOffset, LOCKFILE_EXCLUSIVE_LOCK); }
  void UnlockAppend() override { Unlock(kAppendLockOffset); }
  void HoldPresenceShared() override { Lock(kPresenceLockOffset, 0); }

  // Windows cannot convert a lock in place: let go of the shared hold, try
  // the exclusive one, and take the shared one back if that fails.
  bool TryPresenceExclusive() override {
    // Between this unlock and the relock another handle may take the lock; on failure
    // HoldPresenceShared waits until that handle lets go.
    Unlock(kPresenceLockOffset);
    if (Lock(kPresenceLockOffset, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) return true;
    HoldPresenceShared();
    return false;
  }

  void ReturnPresenceShared() override {
    Unlock(kPresenceLockOffset);
    HoldPresenceShared();
  }

  // Files are opened without delete sharing, so nobody can rename over a
  // file that is open here.
  bool StillAtPath() override { return true; }

 private:
  bool Lock(uint64_t offset, DWORD flags) {
    OVERLAPPED ov = At(offset);
    // Locks one byte at offset; without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is
    // granted.
    if (LockFileEx(handle_, flags, 0, 1, 0, &ov)) return true;
    DWORD error = GetLastError();
    // Only a non-waiting attempt turns a held lock into false, counting ERROR_IO_PENDING the same
    // way; any other error raises Io.
    if ((flags & LOCKFILE_FAIL_IMMEDIATELY) && (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING))
      return false;
    Fail("LockFileEx", Path(), error);
  }

  void Unlock(uint64_t offset) {
    OVERLAPPED ov = At(offset);
    if (!UnlockFileEx(handle_, 0, 1, 0, &ov)) Fail("UnlockFileEx", Path());
  }

  HANDLE handle_;
};

}  // namespace

std::unique_ptr<OsFile> OsFile::OpenSystemFile(const std::string& path, Mode mode) {
  // CREATE_NEW fails on an existing path, reported below as AlreadyExists; OPEN_EXISTING fails on
  // a missing one.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, mode == Mode::CreateNew ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
      throw Error(ErrorCode::AlreadyExists, "file exists: " + path);
    Fail("CreateFileA", path, error);
  }
  return std::make_unique<WinFile>(path, handle);
}

// Windows has no way to ask for zero pages already in place: committed
// pages arrive on first touch.
Block NewBlock(size_t size) {
  if (size < kSystemBlockFrom) return Block(new char[size], BlockRelease{size});
  // Reserves and commits in one call; the memory comes back zeroed, and MEM_RELEASE later frees
  // the whole region at once.
  void* bytes = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!bytes) throw std::bad_alloc();
  return Block(static_cast<char*>(bytes), BlockRelease{size});
}

void BlockRelease::operator()(char* bytes) const {
  if (size < kSystemBlockFrom) delete[] bytes;
  else VirtualFree(bytes, 0, MEM_RELEASE);
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Directories do not count, and a path whose attributes cannot be read counts as absent.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveFile(const std::string& path) {
  if (!DeleteFileA(path.c_str())) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Fail("DeleteFileA", path, error);
  }
}

// Our own handle keeps the file from being replaced, so it goes first; anybody
// who opens the old file in that moment makes the move fail, which is safe.
bool ReplaceOpenFile(std::unique_ptr<OsFile> file, const std::string& replacement) {
  const std::string to = file->Path();
  file.reset();
  // REPLACE_EXISTING lets the move land on the old name; WRITE_THROUGH makes the call return only
  // once the move is flushed.
  return MoveFileExA(replacement.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace tabledb
