// The interpreter on hand-assembled action blocks: the rules that change
// with the movie's version, exceptions, the collector and the bounds that
// keep a hostile movie from hanging or exhausting the player.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "avm1/vm.h"
#include "tests/avm1/bytecode.h"

using avm1::Value;
using avm1test::Asm;
namespace op = avm1::op;

namespace {

// Keeps each trace call's text as one line, reads the clock from now, and marks the clip so
// collections keep the timeline alive.
class RecordingHost : public avm1::Host {
 public:
  std::vector<std::string> lines;
  double now = 0;
  avm1::Object* clip = nullptr;  // the timeline, kept as the display list would
  void Trace(const std::string& line) override { lines.push_back(line); }
  double NowMs() override { return now; }
  void MarkRoots(avm1::Marker& m) override { m.Mark(clip); }
};

// Runs programs on one Vm. host is declared before vm so it is built first, since vm's constructor
// receives it.
struct Script {
  explicit Script(int version, avm1::Limits limits = {}) : vm(version, host, limits) {}
  // Runs `program` on a fresh timeline object; the code stays alive with the Vm.
  bool operator()(const Asm& program) {
    // A deque, so keeping a new program leaves the strings of earlier ones where they are.
    code.push_back(program.Bytes());
    // The clip is made on the first call only, so every later program runs on the same object and
    // sees the variables earlier ones set.
    if (!host.clip) host.clip = vm.NewObject();
    return vm.RunActions(code.back(), host.clip);
  }
  RecordingHost host;
  avm1::Vm vm;
  std::deque<std::string> code;
};

}  // namespace

TEST(Avm1Vm, EqualityAndConversionsFollowTheMovieVersion) {
  // Each case: traced result of a op b per version.
  struct Case {
    const char* what;
    std::function<void(Asm&)> push;
    const char* swf6;
    const char* swf7;
  };
  // An empty expectation stands for a traced undefined. The cases show SWF 6 taking a string's
  // truth from its number ("0" and "abc" are false) where SWF 7 takes it from being non-empty, and
  // undefined becoming an empty string or 0 in SWF 6.
  const Case kCases[] = {
      {"undefined as a string", [](Asm& a) { a.Undefined().Str("x").Op(op::Add2); }, "x", "undefinedx"},
      {"undefined == null", [](Asm& a) { a.Undefined().Null().Op(op::Equals2); }, "true", "true"},
      {"\"1\" == 1", [](Asm& a) { a.Str("1").Num(1).Op(op::Equals2); }, "true", "true"},
      {"undefined + 1", [](Asm& a) { a.Undefined().Num(1).Op(op::Add2); }, "1", "NaN"},
      {"!\"abc\"", [](Asm& a) { a.Str("abc").Op(op::Not); }, "true", "false"},
      {"!\"0\"", [](Asm& a) { a.Str("0").Op(op::Not); }, "true", "false"},
      {"1 === \"1\"", [](Asm& a) { a.Num(1).Str("1").Op(op::StrictEquals); }, "false", "false"},
      {"\"10\" < \"9\"", [](Asm& a) { a.Str("10").Str("9").Op(op::Less2); }, "true", "true"},
      {"NaN < 1", [](Asm& a) { a.Str("x").Op(op::ToNumber).Num(1).Op(op::Less2); }, "", "undefined"},
  };
  // A fresh Script for each case and version, so no variable or heap state carries over.
  for (const Case& c : kCases) {
    for (int version : {6, 7}) {
      Script run(version);
      Asm a;
      c.push(a);
      a.Trace();
      run(a);
      ASSERT_EQ(run.host.lines.size(), 1u) << c.what;
      // trace() of undefined prints "undefined" in every version.
      const std::string expected = version == 6 ? c.swf6 : c.swf7;
      EXPECT_EQ(run.host.lines[0], expected.empty() ? "undefined" : expected) << c.what << " in SWF " << version;
    }
  }
}

TEST(Avm1Vm, NamesIgnoreCaseUpToSwf6) {
  for (int version : {6, 7}) {
    Script run(version);
    // Sets Foo and then reads foo: SWF 6 finds the same variable, while SWF 7 treats them as two
    // names.
    run(Asm().Str("Foo").Num(1).Op(op::SetVariable).Str("foo").Op(op::GetVariable).Trace());
    EXPECT_EQ(run.host.lines.at(0), version == 6 ? "1" : "undefined");
  }
}

TEST(Avm1Vm, TryCatchFinallyRunInOrderAndUncaughtIsReported) {
  Script run(8);
  // try { throw "boom" } catch (e) { trace(e) } finally { trace("finally") }
  Asm tryBlock, catchBlock, finallyBlock;
  tryBlock.Str("boom").Op(op::Throw);
  catchBlock.Str("e").Op(op::GetVariable).Trace();
  finallyBlock.Str("finally").Trace();
  const std::string t = tryBlock.Body(), c = catchBlock.Body(), f = finallyBlock.Body();
  // Try's data is a flag byte, then the try, catch and finally sizes as little-endian 16-bit
  // counts (each under 256 here, so a char and a zero), then the catch variable's name. The three
  // blocks follow the action in that order.
  std::string data = std::string(1, '\x03') + char(t.size()) + '\0' + char(c.size()) + '\0' + char(f.size()) + '\0' + "e" + '\0';
  Asm program;
  program.Raw(op::Try, data);
  std::string bytes = program.Body() + t + c + f;
  Asm tail;
  // Once the try statement completes, an uncaught throw ends the run: RunActions returns false,
  // the host gets the warning line, and "not reached" is never traced.
  tail.Str("after").Trace().Str("uncaught").Op(op::Throw).Str("not reached").Trace();
  bytes += tail.Bytes();
  run.code.push_back(bytes);
  run.host.clip = run.vm.NewObject();
  EXPECT_FALSE(run.vm.RunActions(run.code.back(), run.host.clip));
  EXPECT_EQ(run.host.lines, (std::vector<std::string>{"boom", "finally", "after", "Warning: Uncaught exception, uncaught"}));
}

TEST(Avm1Vm, FunctionsClosuresAndMethodCalls) {
  Script run(8);
  // function add(a, b) { return a + b }  trace(add(2, 3))
  Asm add;
  add.Reg(1).Reg(2).Op(op::Add2).Op(op::Return);
  Asm program;
  // Parameters go in registers 1 and 2, with three registers in all; the flags leave this,
  // arguments and super out.
  program.Function2("add", {{1, "a"}, {2, "b"}}, 3, avm1::op::kSuppressThis | avm1::op::kSuppressArguments | avm1::op::kSuppressSuper, add);
  // Call's count and name go above the pushed arguments. 2 is on top, so a is 2 and b is 3, and
  // the sum traces 5.
  program.Num(3).Num(2).Call("add", 2).Trace();
  // o = {n: 4}; o.twice = function () { return this.n * 2 }; trace(o.twice())
  Asm twice;
  twice.Str("this").Op(op::GetVariable).Str("n").Op(op::GetMember).Num(2).Op(op::Multiply).Op(op::Return);
  // InitObject takes the pair "n", 4 and the count 1, giving {n: 4} as the value SetVariable
  // stores in o.
  program.Str("o").Str("n").Num(4).Int(1).Op(op::InitObject).Op(op::SetVariable);
  program.Str("o").Op(op::GetVariable).Str("twice").Function("", {}, twice).Op(op::SetMember);
  // Pushes the argument count 0 and the object; Method adds the name, and this.n * 2 traces 8.
  program.Int(0).Str("o").Op(op::GetVariable).Method("twice", 0).Trace();
  run(program);
  EXPECT_EQ(run.host.lines, (std::vector<std::string>{"5", "8"}));
}

TEST(Avm1Vm, ThisIsAFunctionsOwnLocalUnlessPreloaded) {
  // function f() { this = 5; return this }: the function's own this changes.
  Asm assign;
  assign.Str("this").Num(5).Op(op::SetVariable).Str("this").Op(op::GetVariable).Op(op::Return);
  // A DefineFunction2 that preloads this leaves the name to the scope chain:
  // the timeline from SWF 6, nothing before.
  Asm preloaded;
  preloaded.Str("this").Op(op::GetVariable).Op(op::TypeOf).Op(op::Return);
  for (int version : {5, 6}) {
    Script run(version);
    Asm program;
    // f's assignment to this shows in its return value, 5, in both versions.
    program.Function("f", {}, assign).Int(0).Call("f", 0).Trace();
    program.Function2("g", {}, 2, op::kPreloadThis, preloaded).Int(0).Call("g", 0).Trace();
    program.Str("this").Op(op::GetVariable).Op(op::TypeOf).Trace();  // the timeline's this is untouched
    run(program);
    EXPECT_EQ(run.host.lines, (std::vector<std::string>{"5", version == 5 ? "undefined" : "object", "object"}))
        << "SWF " << version;
  }
}

TEST(Avm1Vm, WithUndefinedSkipsItsBlockAndACatchKeepsWhatTheTryPopped) {
  Script run(8);
  Asm skipped;
  skipped.Str("not reached").Trace();
  const std::string body = skipped.Body();
  Asm program;
  // With takes the size of the block it covers. With undefined as its object, the whole block is
  // skipped, so "not reached" is never traced.
  program.Undefined().Raw(op::With, std::string{char(body.size()), '\0'});
  std::string bytes = program.Body() + body;
  // 1 2 3; try { pop; throw "e" } catch { trace(pop()) }: the pop stays done.
  Asm tryBlock, catchBlock;
  tryBlock.Op(op::Pop).Str("e").Op(op::Throw);
  catchBlock.Trace();
  const std::string t = tryBlock.Body(), c = catchBlock.Body();
  Asm push;
  // Flag byte 1 and a zero finally size give try and catch only. The catch stores the thrown value
  // in e, so its trace pops the stack top, 2, which is left after the try popped 3.
  push.Num(1).Num(2).Num(3).Raw(op::Try, std::string(1, '\x01') + char(t.size()) + '\0' + char(c.size()) + '\0' + '\0' + '\0' + "e" + '\0');
  // An empty Asm gives just the End action that closes the block.
  bytes += push.Body() + t + c + Asm().Bytes();
  run.code.push_back(bytes);
  run.host.clip = run.vm.NewObject();
  run.vm.RunActions(run.code.back(), run.host.clip);
  EXPECT_EQ(run.host.lines, (std::vector<std::string>{"2"}));
}

TEST(Avm1Vm, ARunawayLoopStopsAndTheNextRunGoesOn) {
  avm1::Limits limits;
  limits.actionsPerRun = 100000;
  Script run(8, limits);
  Asm loop;
  auto top = loop.NewLabel();
  // The loop jumps to itself forever. The action count stops it and RunActions returns false, yet
  // the next run on the same Vm still traces.
  loop.Bind(top).Jump(top);
  EXPECT_FALSE(run(loop));
  EXPECT_TRUE(run(Asm().Str("still playing").Trace()));
  EXPECT_EQ(run.host.lines, std::vector<std::string>{"still playing"});
}

TEST(Avm1Vm, RecursionStopsAt256Levels) {
  Script run(8);
  // function f(n) { trace(n); f(n + 1) }  f(1)
  Asm body;
  // n lives in register 1: each level traces n and calls f(n + 1), and the result is popped.
  body.Reg(1).Trace().Reg(1).Num(1).Op(op::Add2).Call("f", 1).Op(op::Pop);
  Asm program;
  program.Function2("f", {{1, "n"}}, 2, 0, body).Num(1).Call("f", 1);
  EXPECT_FALSE(run(program));
  // The top-level run is level 1, f(1) is level 2, and so on up to f(255) at level 256. The call
  // to f(256) would be the 257th level, so 255 lines end with "255".
  ASSERT_EQ(run.host.lines.size(), 256u - 1);  // the top-level run is the first level
  EXPECT_EQ(run.host.lines.back(), "255");
}

TEST(Avm1Vm, StackAndMemoryBoundsStopAScriptWithoutACrash) {
  avm1::Limits limits;
  // 4 MiB of heap and 1000 stack slots.
  limits.heapBytes = 4u << 20;
  limits.maxStack = 1000;
  {
    Script run(8, limits);
    Asm pushes;
    auto top = pushes.NewLabel();
    // Each pass pushes one more 1 and pops nothing, so the stack reaches 1000 and the run fails.
    pushes.Bind(top).Num(1).Jump(top);
    EXPECT_FALSE(run(pushes));
  }
  {
    Script run(8, limits);
    // s = "x"; while (true) s = s + s;
    Asm grow;
    auto top = grow.NewLabel();
    grow.Str("s").Str("x").Op(op::SetVariable).Bind(top);
    // The length of s doubles each pass (1, 2, 4, ...), so the heap bound is reached within a few
    // dozen passes; afterwards the heap is still within it.
    grow.Str("s").Str("s").Op(op::GetVariable).Str("s").Op(op::GetVariable).Op(op::Add2).Op(op::SetVariable).Jump(top);
    EXPECT_FALSE(run(grow));
    EXPECT_LE(run.vm.heap().Bytes(), limits.heapBytes);
  }
}

TEST(Avm1Vm, GarbageIsCollectedAndRootsSurvive) {
  Script run(8);
  // A million short-lived objects, one kept in a variable.
  Asm churn;
  auto top = churn.NewLabel(), done = churn.NewLabel();
  churn.Str("i").Num(0).Op(op::SetVariable).Bind(top);
  // Exits once !(i < 200000), so the loop runs 200000 times. Each pass replaces kept with a new
  // {v: i}, which leaves the previous object as garbage.
  churn.Str("i").Op(op::GetVariable).Num(200000).Op(op::Less2).Op(op::Not).If(done);
  churn.Str("kept").Str("v").Str("i").Op(op::GetVariable).Int(1).Op(op::InitObject).Op(op::SetVariable);
  churn.Str("i").Str("i").Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable).Jump(top).Bind(done);
  EXPECT_TRUE(run(churn));
  run.vm.Collect();
  // After a final collection the live heap is under 1 MiB, and a count of Collections above 1
  // shows the collector also ran during the loop.
  EXPECT_LT(run.vm.heap().Bytes(), 1u << 20);
  EXPECT_GT(run.vm.heap().Collections(), 1u);
  // The second program runs on the same clip, so kept is still there; the last pass stored i =
  // 199999.
  run(Asm().Str("kept").Op(op::GetVariable).Str("v").Op(op::GetMember).Trace());
  EXPECT_EQ(run.host.lines, std::vector<std::string>{"199999"});
}

TEST(Avm1Vm, TimersRunOnThePlayersClock) {
  Script run(8);
  // setInterval(function () { trace(getTimer()) }, 100)
  Asm tick;
  tick.Call("getTimer", 0).Trace();
  run(Asm().Num(100).Function("", {}, tick).Int(2).Str("setInterval").Op(op::CallFunction).Op(op::Pop));
  // getTimer reads the host clock. At 50 nothing is due and at 100 the timer fires; at 150 the
  // next call is not yet due, and at 210 it fires again.
  for (double now : {50.0, 100.0, 150.0, 210.0}) {
    run.host.now = now;
    run.vm.RunTimers();
  }
  EXPECT_EQ(run.host.lines, (std::vector<std::string>{"100", "210"}));
}

// Texts built piece by piece reuse the buffers of the texts collections
// free; a text still referred to keeps its own.
TEST(Avm1Vm, TextsBuiltPieceByPieceSurviveTheCollectionsThatReuseBuffers) {
  Script run(8);
  // for (i = 0; i < n; i++) s = s + piece(i)
  const auto append = [](Asm& a, int n, const std::function<void(Asm&)>& piece) {
    auto top = a.NewLabel(), done = a.NewLabel();
    a.Str("i").Num(0).Op(op::SetVariable).Bind(top);
    a.Str("i").Op(op::GetVariable).Num(n).Op(op::Less2).Op(op::Not).If(done);
    a.Str("s").Str("s").Op(op::GetVariable);
    piece(a);
    a.Op(op::Add2).Op(op::SetVariable);
    a.Str("i").Str("i").Op(op::GetVariable).Op(op::Increment).Op(op::SetVariable).Jump(top).Bind(done);
  };
  Asm first;
  first.Str("s").Str("").Op(op::SetVariable);
  // Each piece is x and a digit, two characters, so 2000 passes make 4000 characters, and kept
  // refers to that text.
  append(first, 2000, [](Asm& a) { a.Str("x").Str("i").Op(op::GetVariable).Num(10).Op(op::Modulo).Op(op::Add2); });
  first.Str("kept").Str("s").Op(op::GetVariable).Op(op::SetVariable);
  ASSERT_TRUE(run(first));
  Asm more;
  // Continues s, not kept, with 3000 single y's, for 7000 characters.
  append(more, 3000, [](Asm& a) { a.Str("y"); });
  ASSERT_TRUE(run(more));
  EXPECT_GT(run.vm.heap().Collections(), 1u);
  Asm look;
  look.Str("kept").Op(op::GetVariable).Op(op::StringLength).Trace();
  // StringExtract counts from 1, so index 3997 is where i = 1998 put x8, and four characters give
  // x8x9; on s, six characters reach the first two y's.
  look.Str("kept").Op(op::GetVariable).Num(3997).Num(4).Op(op::StringExtract).Trace();
  look.Str("s").Op(op::GetVariable).Op(op::StringLength).Trace();
  look.Str("s").Op(op::GetVariable).Num(3997).Num(6).Op(op::StringExtract).Trace();
  ASSERT_TRUE(run(look));
  EXPECT_EQ(run.host.lines, (std::vector<std::string>{"4000", "x8x9", "7000", "x8x9yy"}));
}
