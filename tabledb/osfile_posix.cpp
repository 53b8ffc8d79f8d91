#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tabledb/osfile.h"
#include "tabledb/tabledb.h"

namespace tabledb {
namespace {

[[noreturn]] void Fail(const char* call, const std::string& path, int error = errno) {
  throw Error(ErrorCode::Io, std::string(call) + " failed (errno " + std::to_string(error) + ": " +
                                 std::strerror(error) + "): " + path);
}

class PosixFile final : public OsFile {
 public:
  PosixFile(std::string path, int fd) : OsFile(std::move(path)), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  uint64_t Size() override {
    struct stat st{};
    if (::fstat(fd_, &st) != 0) Fail("fstat", Path());
    return static_cast<uint64_t>(st.st_size);
  }

  void ReadAt(uint64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail("pread", Path());
      if (got == 0) Fail("pread", Path(), EIO);  // short file: the size changed under us
      out += got;
      offset += static_cast<uint64_t>(got);
      length -= static_cast<size_t>(got);
    }
  }

  void WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    const auto* in = static_cast<const char*>(buffer);
    while (length > 0) {
      ssize_t put = ::pwrite(fd_, in, length, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail("pwrite", Path());
      in += put;
      offset += static_cast<uint64_t>(put);
      length -= static_cast<size_t>(put);
    }
  }

  void Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("ftruncate", Path());
  }

  void Sync() override {
    if (::fdatasync(fd_) != 0) Fail("fdatasync", Path());
  }

  void LockAppend() override { Lock(F_WRLCK, kAppendLockOffset, true); }
  void UnlockAppend() override { Lock(F_UNLCK, kAppendLockOffset, true); }
  void HoldPresenceShared() override { Lock(F_RDLCK, kPresenceLockOffset, true); }
  // Open-file-description locks convert shared to exclusive in place.
  bool TryPresenceExclusive() override { return Lock(F_WRLCK, kPresenceLockOffset, false); }
  void ReturnPresenceShared() override { Lock(F_RDLCK, kPresenceLockOffset, true); }

  bool StillAtPath() override {
    struct stat mine{}, named{};
    if (::fstat(fd_, &mine) != 0) Fail("fstat", Path());
    if (::stat(Path().c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  }

 private:
  // Open-file-description locks: owned by this handle, not the process, so
  // two handles in one process exclude each other like two processes do.
  bool Lock(short type, uint64_t offset, bool wait) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    for (;;) {
      if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
      if (errno == EINTR) continue;
      if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
      Fail("fcntl lock", Path());
    }
  }

  int fd_;
};

}  // namespace

std::unique_ptr<OsFile> OsFile::OpenSystemFile(const std::string& path, Mode mode) {
  int flags = O_RDWR | O_CLOEXEC;
  if (mode == Mode::CreateNew) flags |= O_CREAT | O_EXCL;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST) throw Error(ErrorCode::AlreadyExists, "file exists: " + path);
    Fail("open", path);
  }
  return std::make_unique<PosixFile>(path, fd);
}

namespace {
constexpr size_t kLargePage = 2 << 20;  // bytes; what the kernel maps in one entry
}  // namespace

Block NewBlock(size_t size) {
  if (size < kSystemBlockFrom) return Block(new char[size], BlockRelease{size});
  // A large page more than asked, so that the block can start on a large-page
  // boundary; the slack either side goes straight back.
  const size_t span = size + kLargePage;
  void* reserved = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(reserved);
  char* const bytes = start + (kLargePage - reinterpret_cast<uintptr_t>(start) % kLargePage) % kLargePage;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  char* const end = bytes + (size + page - 1) / page * page;
  if (bytes > start) ::munmap(start, bytes - start);
  if (start + span > end) ::munmap(end, start + span - end);
  // Large pages are a wish, not a need. Then every page is put in place in
  // one call: touched one by one, each would cost a fault, and under a
  // hypervisor that shadows the page tables a trip to the host as well. A
  // kernel older than 5.14 has no such call and puts them in place as they
  // are first touched.
  ::madvise(bytes, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  ::madvise(bytes, size, MADV_POPULATE_WRITE);
#endif
  return Block(bytes, BlockRelease{size});
}

void BlockRelease::operator()(char* bytes) const {
  if (size < kSystemBlockFrom) delete[] bytes;
  else ::munmap(bytes, size);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("unlink", path);
}

// Renamed while still open and locked, so no other process can open the old
// file in between and go on writing to it after it is gone.
bool ReplaceOpenFile(std::unique_ptr<OsFile> file, const std::string& replacement) {
  const std::string to = file->Path();
  const bool replaced = ::rename(replacement.c_str(), to.c_str()) == 0;
  file.reset();
  if (!replaced) return false;
  // Make the rename itself durable.
  const size_t slash = to.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace tabledb
