// wininet_floor URL FILE: the time the plainest WinInet client takes to fetch
// URL into FILE (one request, reads of 1 MiB, each written at once). It is the
// floor any downloader on WinInet has on this machine; the bench script sets
// our queue beside it:
//   ratio download_vs_wininet_floor <ours / floor>
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "common/InternetHandle.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wininet_floor URL FILE\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  TInternetHandle session(InternetOpenA("wininet_floor", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  TInternetHandle request(
      session ? InternetOpenUrlA(session.get(), argv[1], nullptr, 0, INTERNET_FLAG_RELOAD, 0) : nullptr);
  HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!request || file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "wininet_floor: cannot fetch %s into %s (error %lu)\n", argv[1], argv[2], GetLastError());
    return 1;
  }
  std::vector<char> piece(1024 * 1024);
  DWORD got = 0, written = 0;
  while (InternetReadFile(request.get(), piece.data(), static_cast<DWORD>(piece.size()), &got) && got > 0)
    WriteFile(file, piece.data(), got, &written, nullptr);
  CloseHandle(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("wininet_floor_seconds %.4f\n", seconds);
  return 0;
}
