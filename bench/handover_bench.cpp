// handover_bench: what one address handed over with WM_COPYDATA costs the
// main window of a 100,000-item catalogue, with the category it goes to shown
// in the list, beyond what the message itself costs. A filed address joins
// the download queue; the shown category's rows, a third of the catalogue,
// are not read or listed again for it. The main window is made in this
// process as reelkeep.exe makes it; a hand-over is answered when SendMessage
// returns, so it is timed from the sender's side.
//
// Prints "handover_100k_ms <median per address beyond the message>" and the
// two figures it comes from.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sampleItems.h"
#include "catalogue/catalogue.h"
#include "catalogue/delegate.h"
#include "forms/windowUtil.h"
#include "mainwindow/mainUnit.h"
#include "mainwindow/saveUrlData.h"
#include "ui/Application.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 100000;
constexpr int kHandOvers = 30;
constexpr int32_t kShownCategory = 4;  // "Mtv", a third of the sample items

// Every item is written durably; under Wine the rows go to a memory file
// system when there is one, as the native benchmarks do.
fs::path ScratchFolder() {
  const fs::path shm = "Z:\\dev\\shm";
  const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  return base / ("reelkeep-handover-" + std::to_string(GetCurrentProcessId()));
}

void BuildCatalogue(const std::string& fileName) {
  TCatalogue catalogue(fileName, CataloguePassword());
  for (int64_t id = 1; id <= kItems; ++id) catalogue.AddItem(SampleItem(id), TCatalogue::Stored::Keep);
}

LRESULT Send(HWND window, const std::string& bytes) {
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = const_cast<char*>(bytes.data());
  return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Milliseconds each `send(n)` took, n = 0.. kHandOvers - 1, with what the
// window posted itself handled in between, as its message loop would.
template <typename SendOne>
std::vector<double> Time(SendOne send) {
  std::vector<double> ms;
  for (int n = 0; n < kHandOvers; ++n) {
    const auto start = std::chrono::steady_clock::now();
    send(n);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ui::App().HandleMessage(msg);
  }
  return ms;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const fs::path folder = ScratchFolder();
  fs::create_directories(folder);
  const std::string fileName = (folder / "reelkeep.dat").string();
  BuildCatalogue(fileName);
  double handOver = 0, message = 0;
  size_t listed = 0;
  int filed = 0;
  {
    TCatalogue catalogue(fileName, CataloguePassword());
    StartDelegates(catalogue, [](const std::string&, const std::string&) {});
    AppOptions = OptionsDelegate->LoadOptions();
    WindowUtil = std::make_unique<TWindowUtil>();
    {
      TMainForm form(false);
      ui::TreeView& tree = form.tvwclass();
      tree.Select(tree.Find([](ui::TreeNode node) { return node.Data() == kShownCategory; }));
      listed = static_cast<size_t>(form.lvFlashItemsList().Count());
      // A record the window drops on reading: the message and nothing else.
      message = Median(Time([&](int) { Send(form.hwnd(), std::string(1, '\0')); }));
      const auto address = [](int n) { return "http://www.example-movies.com/new/" + std::to_string(n) + ".swf"; };
      handOver = Median(Time([&](int n) { Send(form.hwnd(), EncodeSaveUrlData({address(n), kShownCategory})); }));
      for (int n = 0; n < kHandOvers; ++n) filed += catalogue.ItemByUrl(address(n)) ? 1 : 0;
    }
    WindowUtil.reset();
    StopDelegates();
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (filed != kHandOvers) {
    std::fprintf(stderr, "handover_bench: %d of %d addresses were filed\n", filed, kHandOvers);
    return 1;
  }
  std::printf("handover: %zu items listed, message %.3f ms, hand-over %.3f ms\n", listed, message, handOver);
  std::printf("handover_100k_ms %.3f\n", handOver - message);
  return 0;
}
