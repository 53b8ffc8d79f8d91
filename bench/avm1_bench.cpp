// The AVM1 interpreter against duktape, a plain ECMAScript interpreter, on
// the same five algorithms: a numeric loop, string building, an array sort
// with a compare function, object property churn and recursive calls. Ours
// run as action blocks from the test assembler, written as a Flash 8
// compiler writes a function's locals (registers); duktape's as JavaScript.
#include <benchmark/benchmark.h>
#include <duktape.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "avm1/vm.h"
#include "tests/avm1/bytecode.h"

using avm1test::Asm;
namespace op = avm1::op;

namespace {

constexpr uint16_t kLocalsOnly = op::kSuppressThis | op::kSuppressArguments | op::kSuppressSuper;

// for (r[i] = 0; r[i] < r[n]; r[i]++) { body }
Asm& Loop(Asm& a, uint8_t i, uint8_t n, const std::function<void(Asm&)>& body) {
  auto top = a.NewLabel(), done = a.NewLabel();
  a.Num(0).Store(i).Op(op::Pop).Bind(top);
  a.Reg(i).Reg(n).Op(op::Less2).Op(op::Not).If(done);
  body(a);
  a.Reg(i).Op(op::Increment).Store(i).Op(op::Pop).Jump(top).Bind(done);
  return a;
}

struct Workload {
  const char* name;
  std::string js;  // defines the function and calls it
  Asm avm1;        // the same, as an action block
};

std::vector<Workload> Workloads() {
  std::vector<Workload> out;
  {  // function numeric(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + i * 2) % 1000003; return s; }
    Asm body;
    body.Num(0).Store(2).Op(op::Pop);
    Loop(body, 3, 1, [](Asm& a) {
      a.Reg(2).Reg(3).Num(2).Op(op::Multiply).Op(op::Add2).Num(1000003).Op(op::Modulo).Store(2).Op(op::Pop);
    });
    body.Reg(2).Op(op::Return);
    Workload w{"numeric", "function numeric(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + i * 2) % 1000003; return s; }"
                          "numeric(300000);", {}};
    w.avm1.Function2("numeric", {{1, "n"}}, 4, kLocalsOnly, body).Num(300000).Call("numeric", 1).Op(op::Pop);
    out.push_back(std::move(w));
  }
  {  // function strings(n) { var s = ""; for (...) s = s + "x" + (i % 10); return s.length; }
    Asm body;
    body.Str("").Store(2).Op(op::Pop);
    Loop(body, 3, 1, [](Asm& a) {
      a.Reg(2).Str("x").Op(op::Add2).Reg(3).Num(10).Op(op::Modulo).Op(op::Add2).Store(2).Op(op::Pop);
    });
    body.Reg(2).Str("length").Op(op::GetMember).Op(op::Return);
    Workload w{"strings", "function strings(n) { var s = ''; for (var i = 0; i < n; i++) s = s + 'x' + (i % 10); return s.length; }"
                          "strings(20000);", {}};
    w.avm1.Function2("strings", {{1, "n"}}, 4, kLocalsOnly, body).Num(20000).Call("strings", 1).Op(op::Pop);
    out.push_back(std::move(w));
  }
  {  // function sorting(n) { var a = [], x = 1; for (...) { x = (x * 16807) % 2147483647; a.push(x % 100000); }
     //   a.sort(function (p, q) { return p - q; }); return a[0]; }
    Asm compare;
    compare.Reg(1).Reg(2).Op(op::Subtract).Op(op::Return);
    Asm body;
    body.Int(0).Op(op::InitArray).Store(2).Op(op::Pop).Num(1).Store(4).Op(op::Pop);
    Loop(body, 3, 1, [](Asm& a) {
      a.Reg(4).Num(16807).Op(op::Multiply).Num(2147483647).Op(op::Modulo).Store(4).Op(op::Pop);
      a.Reg(4).Num(100000).Op(op::Modulo).Int(1).Reg(2).Method("push", 1).Op(op::Pop);
    });
    body.Function2("", {{1, "p"}, {2, "q"}}, 3, kLocalsOnly, compare).Int(1).Reg(2).Method("sort", 1).Op(op::Pop);
    body.Reg(2).Num(0).Op(op::GetMember).Op(op::Return);
    Workload w{"sort", "function sorting(n) { var a = [], x = 1; for (var i = 0; i < n; i++) { x = (x * 16807) % 2147483647; a.push(x % 100000); }"
                       " a.sort(function (p, q) { return p - q; }); return a[0]; }"
                       "sorting(20000);", {}};
    w.avm1.Function2("sorting", {{1, "n"}}, 5, kLocalsOnly, body).Num(20000).Call("sorting", 1).Op(op::Pop);
    out.push_back(std::move(w));
  }
  {  // function objects(n) { var sum = 0; for (...) { var o = {a: i, b: i + 1}; o.c = o.a + o.b;
     //   o["k" + (i % 50)] = i; sum = sum + o.c; delete o.a; } return sum; }
    Asm body;
    body.Num(0).Store(2).Op(op::Pop);
    Loop(body, 3, 1, [](Asm& a) {
      a.Str("a").Reg(3).Str("b").Reg(3).Num(1).Op(op::Add2).Int(2).Op(op::InitObject).Store(4).Op(op::Pop);
      a.Reg(4).Str("c").Reg(4).Str("a").Op(op::GetMember).Reg(4).Str("b").Op(op::GetMember).Op(op::Add2).Op(op::SetMember);
      a.Reg(4).Str("k").Reg(3).Num(50).Op(op::Modulo).Op(op::Add2).Reg(3).Op(op::SetMember);
      a.Reg(2).Reg(4).Str("c").Op(op::GetMember).Op(op::Add2).Store(2).Op(op::Pop);
      a.Reg(4).Str("a").Op(op::Delete).Op(op::Pop);
    });
    body.Reg(2).Op(op::Return);
    Workload w{"objects", "function objects(n) { var sum = 0; for (var i = 0; i < n; i++) { var o = {a: i, b: i + 1}; o.c = o.a + o.b;"
                          " o['k' + (i % 50)] = i; sum = sum + o.c; delete o.a; } return sum; }"
                          "objects(100000);", {}};
    w.avm1.Function2("objects", {{1, "n"}}, 5, kLocalsOnly, body).Num(100000).Call("objects", 1).Op(op::Pop);
    out.push_back(std::move(w));
  }
  {  // function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
    Asm body;
    auto recurse = body.NewLabel();
    body.Reg(1).Num(2).Op(op::Less2).Op(op::Not).If(recurse).Reg(1).Op(op::Return).Bind(recurse);
    body.Reg(1).Num(1).Op(op::Subtract).Call("fib", 1).Reg(1).Num(2).Op(op::Subtract).Call("fib", 1);
    body.Op(op::Add2).Op(op::Return);
    Workload w{"calls", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(22);", {}};
    w.avm1.Function2("fib", {{1, "n"}}, 2, kLocalsOnly, body).Num(22).Call("fib", 1).Op(op::Pop);
    out.push_back(std::move(w));
  }
  return out;
}

class BenchHost : public avm1::Host {
 public:
  avm1::Object* timeline = nullptr;  // where the workloads define their functions
  void Trace(const std::string&) override {}
  double NowMs() override { return 0; }
  void MarkRoots(avm1::Marker& m) override { m.Mark(timeline); }
};

avm1::Limits Unbounded() {
  avm1::Limits limits;
  limits.actionsPerRun = uint64_t{1} << 40;
  return limits;
}

void RunOurs(benchmark::State& state, const std::vector<Workload>& workloads) {
  std::vector<std::string> blocks;
  for (const Workload& w : workloads) blocks.push_back(w.avm1.Bytes());
  BenchHost host;
  avm1::Vm vm(8, host, Unbounded());
  host.timeline = vm.NewObject();
  for (auto _ : state) {
    for (const std::string& block : blocks)
      if (!vm.RunActions(block, host.timeline)) state.SkipWithError("a workload stopped");
    vm.Collect();
  }
}

void RunPeer(benchmark::State& state, const std::vector<Workload>& workloads) {
  duk_context* ctx = duk_create_heap_default();
  for (auto _ : state) {
    for (const Workload& w : workloads) {
      if (duk_peval_string(ctx, w.js.c_str()) != 0) state.SkipWithError(duk_safe_to_string(ctx, -1));
      duk_pop(ctx);
    }
    duk_gc(ctx, 0);
  }
  duk_destroy_heap(ctx);
}

std::vector<Workload> Only(const char* name) {
  std::vector<Workload> out;
  for (Workload& w : Workloads())
    if (std::string(w.name) == name) out.push_back(std::move(w));
  return out;
}

const bool kRegistered = [] {
  const auto add = [](const std::string& ratio, std::vector<Workload> set) {
    benchmark::RegisterBenchmark((ratio + "/ours").c_str(), [set](benchmark::State& s) { RunOurs(s, set); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark((ratio + "/peer").c_str(), [set](benchmark::State& s) { RunPeer(s, set); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  };
  add("avm1_vs_duktape", Workloads());
  for (const char* name : {"numeric", "strings", "sort", "objects", "calls"})
    add(std::string("avm1_vs_duktape_") + name, Only(name));
  return true;
}();

}  // namespace
