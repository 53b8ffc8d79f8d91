// reelbench: runs every benchmark and compares each of our figures with a
// peer's measured in the same run.
//
// Benchmarks come in pairs named "<ratio>/ours" and "<ratio>/peer" (arguments,
// if any, follow). After the usual report, one line per side run and one per
// pair whose sides both ran:
//   side <ratio> ours|peer <seconds>
//   ratio <ratio> <ours / peer>
// from the real time per iteration, so below 1 means ours is faster.
// scripts/bench runs each side in a process of its own and pairs the side
// lines itself, so one benchmark's memory never decides another's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Real time per iteration in seconds, averaged over repetitions.
struct TTiming {
  double total = 0;
  int runs = 0;

  void Add(double value) {
    total += value;
    ++runs;
  }
  double Mean() const { return total / runs; }
};

struct TPair {
  TTiming ours;
  TTiming peer;
};

// Passes every report on to the display reporter and keeps the timings of
// the paired benchmarks.
class TRatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TRatioReporter(benchmark::BenchmarkReporter& display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_.ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) Collect(run);
    display_.ReportRuns(runs);
  }

  void Finalize() override { display_.Finalize(); }

  // One line per side measured, then one per pair with both sides:
  //   side <ratio> ours|peer <seconds per iteration>
  //   ratio <ratio> <ours / peer>
  void PrintRatios(std::ostream& out) const {
    char value[64];
    for (const std::string& name : order_) {
      const TPair& pair = pairs_.at(name);
      for (const auto& [side, timing] : {std::pair{"ours", &pair.ours}, std::pair{"peer", &pair.peer}}) {
        if (timing->runs == 0) continue;
        std::snprintf(value, sizeof value, "%.9g", timing->Mean());
        out << "side " << name << ' ' << side << ' ' << value << '\n';
      }
    }
    for (const std::string& name : order_) {
      const TPair& pair = pairs_.at(name);
      if (pair.ours.runs == 0 || pair.peer.runs == 0) continue;
      std::snprintf(value, sizeof value, "%.3f", pair.ours.Mean() / pair.peer.Mean());
      out << "ratio " << name << ' ' << value << '\n';
    }
  }

 private:
  void Collect(const Run& run) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) return;
    std::string name;
    bool ours = false;
    if (!SplitPairName(run.run_name.function_name, name, ours)) return;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    auto [entry, added] = pairs_.try_emplace(name);
    if (added) order_.push_back(name);
    TTiming& side = ours ? entry->second.ours : entry->second.peer;
    side.Add(run.real_accumulated_time / static_cast<double>(run.iterations));
  }

  // "<ratio>/ours" and "<ratio>/peer" give the ratio's name and the side;
  // any other name belongs to no pair.
  static bool SplitPairName(std::string_view function, std::string& ratio, bool& ours) {
    constexpr std::string_view kOurs = "/ours", kPeer = "/peer";
    ours = function.ends_with(kOurs);
    if (!ours && !function.ends_with(kPeer)) return false;
    function.remove_suffix(ours ? kOurs.size() : kPeer.size());
    ratio = function;
    return true;
  }

  benchmark::BenchmarkReporter& display_;
  std::map<std::string, TPair> pairs_;
  std::vector<std::string> order_;  // first appearance, which is registration order
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The library's own display reporter, so --benchmark_format and --benchmark_color still apply.
  TRatioReporter reporter(*benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintRatios(std::cout);
  return 0;
}
