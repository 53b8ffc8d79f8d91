// download_bench URL FOLDER: the time our queue takes to download URL into
// FOLDER, from the item being queued to the item being filed as downloaded,
// on a fresh catalogue in FOLDER. Windows only (runs under Wine); the bench
// script sets it beside `curl -s -o` of the same file from the same server:
//   ratio download_loopback_64mib <ours / curl>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/delegate.h"
#include "downloads/TaskManager.h"

namespace {

bool Downloaded(const std::string& url) {
  auto item = FlashItemDelegate->GetFlashItemByUrl(url);
  return item && item->down_state == FlashState::Downloaded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_bench URL FOLDER\n");
    return 2;
  }
  const std::string url = argv[1];
  std::string folder = argv[2];
  if (folder.back() != '\\') folder += '\\';
  ForceDirectories(folder);

  const std::string catalogueFile = folder + "reelkeep.dat";
  DeleteFileA(catalogueFile.c_str());
  DeleteFileA((folder + "bench.swf").c_str());
  TCatalogue catalogue(catalogueFile, CataloguePassword());
  StartDelegates(catalogue, [](const std::string&, const std::string&) {});
  AppOptions = std::make_unique<TOptionsObject>();
  TheTaskManager = std::make_unique<TTaskManager>();

  const auto start = std::chrono::steady_clock::now();
  auto item = FlashItemDelegate->NewFlashItem();
  item->url = url;
  item->savepath = folder;
  item->savefilename = "bench.swf";
  item->down_state = FlashState::Queued;
  item->category_id = 2;
  FlashItemDelegate->AddFlashItem(*item);
  FlashItemList = &FlashItemDelegate->GetFlashItemList();
  TheTaskManager->StartNext();
  // The queue's end step runs on this thread: keep its messages flowing.
  while (TheTaskManager->Busy()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool ok = Downloaded(url);

  TheTaskManager.reset();
  AppOptions.reset();
  StopDelegates();
  if (!ok) {
    std::fprintf(stderr, "download_bench: the download did not complete\n");
    return 1;
  }
  std::printf("download_loopback_64mib_ours_seconds %.4f\n", seconds);
  return 0;
}
