// Deterministic fuzzing of the interpreter: mangled action blocks must run
// to an end (or be stopped by a bound) without reading outside their bytes,
// crashing or hanging. The native tree runs this under ASan and UBSan.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "avm1/vm.h"
#include "tests/avm1/bytecode.h"

using avm1test::Asm;
namespace op = avm1::op;

namespace {

// Traces are dropped and the clock is fixed at 0, so runs print nothing and do not depend on time.
class QuietHost : public avm1::Host {
 public:
  void Trace(const std::string&) override {}
  double NowMs() override { return 0; }
};

// Programs that reach most actions: functions, objects, try, with, loops.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  Asm body;
  body.Reg(1).Reg(2).Op(op::Add2).Op(op::Return);
  // One seed chains functions, objects, enumeration, a loop, `with` and a throw, so a single edit
  // can land in any of them.
  Asm a;
  a.Pool({"x", "y", "length", "push", "Array"});
  a.Function2("f", {{1, "a"}, {2, "b"}}, 3, op::kPreloadThis | op::kPreloadArguments, body);
  a.Num(2).Num(1).Call("f", 2).Trace();
  a.Const(0).Const(1).Num(4).Int(1).Op(op::InitObject).Op(op::SetVariable);
  a.Const(0).Op(op::GetVariable).Op(op::Enumerate2).Op(op::Pop).Op(op::Pop);
  a.Int(3).Int(2).Int(1).Int(3).Op(op::InitArray).Store(0).Op(op::Pop);
  a.Num(5).Int(1).Reg(0).Const(3).Op(op::CallMethod).Trace();
  a.Int(0).Const(4).Op(op::NewObject).Op(op::Pop);
  // The labels are patched when the bytes are built; the loop counts i from 0 to 10 and appends
  // "ab" to s each time.
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.Str("i").Num(0).Op(op::SetVariable).Bind(loop);
  a.Str("i").Op(op::GetVariable).Num(10).Op(op::Less2).Op(op::Not).If(done);
  a.Str("s").Str("s").Op(op::GetVariable).Str("ab").Op(op::StringAdd).Op(op::SetVariable);
  a.Str("i").Str("i").Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable).Jump(loop).Bind(done);
  a.Str("s").Op(op::GetVariable).Num(2).Num(3).Op(op::MBStringExtract).Trace();
  a.Const(0).Op(op::GetVariable).Raw(op::With, std::string("\x03\x00", 2)).Const(1).Op(op::GetVariable);
  a.Str("abc").Op(op::Throw);
  seeds.push_back(a.Bytes());
  seeds.push_back(Asm().Raw(op::Try, std::string("\x03\x02\x00\x02\x00\x02\x00" "e\x00", 9)).Op(op::Throw).Op(op::Pop).Op(op::Trace).Op(op::Pop).Op(op::Trace).Op(op::Pop).Bytes());
  return seeds;
}

// Makes 1 to 8 edits: overwrite a byte, flip one bit, cut the string at a position, insert 1 to 4
// copies of a random byte, or erase up to 4 bytes. The loop stops once the string is empty, since
// `random() % bytes.size()` would then divide by zero.
std::string Mangle(std::string bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits && !bytes.empty(); ++i) {
    const size_t at = random() % bytes.size();
    switch (random() % 5) {
      case 0: bytes[at] = static_cast<char>(random()); break;
      case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8)); break;
      case 2: bytes.resize(at); break;
      case 3: bytes.insert(at, std::string(1 + random() % 4, static_cast<char>(random()))); break;
      default: bytes.erase(at, 1 + random() % 4); break;
    }
  }
  return bytes;
}

}  // namespace

TEST(Avm1Fuzz, MangledActionBlocksNeverCrashOrHang) {
  const std::vector<std::string> seeds = Seeds();
  // A fixed seed gives every run the same inputs, so a failure reproduces.
  std::mt19937 random(20261214);
  avm1::Limits limits;
  // A mangled jump can loop forever; the action bound ends such a run. The heap limit is 8 MiB (8
  // << 20 bytes).
  limits.actionsPerRun = 20000;
  limits.heapBytes = 8u << 20;
  QuietHost host;
  for (int round = 0; round < 3000; ++round) {
    // Each movie's VM lives a few blocks, as a player's does.
    std::deque<std::string> blocks;
    // The first constructor argument varies from 4 to 8: random() % 5 gives 0 to 4.
    avm1::Vm vm(4 + static_cast<int>(random() % 5), host, limits);
    avm1::Object* clip = vm.NewObject();
    for (int i = 0; i < 4; ++i) {
      // A deque keeps the earlier strings in place while later ones are pushed, so anything
      // pointing into an earlier block's bytes stays valid.
      blocks.push_back(Mangle(seeds[random() % seeds.size()], random));
      vm.RunActions(blocks.back(), clip);
    }
    // Collect runs over whatever the four mangled runs left behind.
    vm.Collect();
  }
  // Passing means only that every round finished.
  SUCCEED();
}
