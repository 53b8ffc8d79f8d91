/*
 * Creates a uniquely named folder under the system temp directory and removes it with everything
 * in it on destruction, ignoring errors. It also reads and writes whole files as raw bytes.
 */
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<unsigned> serial{0};
  // The clock stamp is read once; the process-wide serial changes each attempt, giving names like
  // "reelkeep-test-<stamp>-0", "-1", and so on.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "reelkeep-test-" << stamp << "-" << serial++;
    auto candidate = std::filesystem::temp_directory_path() / name.str();
    // create_directory returns false when the name already exists, which moves on to the next
    // serial, up to 100 tries.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string ReadFileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + fileName);
  // Opened at the end, so tellg gives the file size; an empty file gives an empty string.
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + fileName);
  return bytes;
}

void WriteFileBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  // The open is checked but the write result is not.
  if (!out) throw std::runtime_error("cannot write " + fileName);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
