// Built-ins where Flash Player's answers differ from a plain ECMAScript
// reading: each case assembles a small script and checks what it traces.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "avm1/vm.h"
#include "tests/avm1/bytecode.h"

using avm1test::Asm;
namespace op = avm1::op;

namespace {

// Each traced line is kept, so a case can compare the full list against exactly one expected line.
class TraceHost : public avm1::Host {
 public:
  std::vector<std::string> lines;
  void Trace(const std::string& line) override { lines.push_back(line); }
  double NowMs() override { return 0; }
};

// new Class(args...) with the arguments pushed by `args`, left on the stack.
void New(Asm& a, std::string_view className, int count, const std::function<void(Asm&)>& args) {
  // The arguments go below the count, and the class name goes on top.
  args(a);
  a.Int(count).Str(className).Op(op::NewObject);
}

// flash.<package>.<Class> on the stack.
void Qualified(Asm& a, std::string_view package, std::string_view className) {
  // Each GetMember pops a name and an object and pushes the member, walking from flash to the
  // package and then to the class.
  a.Str("flash").Op(op::GetVariable).Str(package).Op(op::GetMember).Str(className).Op(op::GetMember);
}

}  // namespace

TEST(Avm1Builtins, AnswerAsFlashPlayerDoes) {
  struct Case {
    const char* what;
    std::function<void(Asm&)> script;  // leaves one value to trace
    const char* expected;
  };
  const Case kCases[] = {
      {"a hex prefix takes a sign after it", [](Asm& a) { a.Str("0x-100").Call("parseInt", 1); }, "-256"},
      {"a leading zero reads octal", [](Asm& a) { a.Str("077").Call("parseInt", 1); }, "63"},
      {"blanks before a zero read decimal", [](Asm& a) { a.Str("  077").Call("parseInt", 1); }, "77"},
      {"a radix out of range", [](Asm& a) { a.Num(1).Str("100").Call("parseInt", 2); }, "NaN"},
      {"points after the first are skipped", [](Asm& a) { a.Str("1.2345.678").Call("parseFloat", 1); }, "1.2345678"},
      {"an exponent wraps to 32 bits", [](Asm& a) { a.Str("1e4294967297").Call("parseFloat", 1); }, "10"},
      {"unescape: '+' and broken escapes", [](Asm& a) { a.Str("a+b%2x%41").Call("unescape", 1); }, "a bA"},
      {"isNaN with no argument", [](Asm& a) { a.Call("isNaN", 0); }, "true"},
      {"ASnative reaches Math.abs by its number", [](Asm& a) { a.Num(-3).Int(1).Int(0).Int(200).Call("ASnative", 2).Undefined().Op(op::CallMethod); }, "3"},
      {"ASnative wants two numbers", [](Asm& a) { a.Int(200).Call("ASnative", 1); }, "undefined"},
      {"case maps beyond Latin-1", [](Asm& a) { a.Int(0).Str("A\xC3\x84\xC7\xB1\xC4\xB0").Method("toLowerCase", 0); }, "a\xC3\xA4\xC7\xB3i"},
      {"an element never set is no own property",
       [](Asm& a) { a.Int(1).Int(1).Int(3).Int(1).Str("Array").Op(op::NewObject).Method("hasOwnProperty", 1); }, "false"},
      {"__proto__ holds any value",
       [](Asm& a) {
         // InitObject with a count of 0 makes an empty object; Store leaves it on the stack, hence
         // the Pop.
         a.Int(0).Op(op::InitObject).Store(1).Op(op::Pop).Reg(1).Str("__proto__").Num(123).Op(op::SetMember);
         a.Reg(1).Str("__proto__").Op(op::GetMember).Op(op::TypeOf);
       },
       "number"},
      {"listeners match by ==",
       [](Asm& a) {
         a.Int(0).Op(op::InitObject).Store(1).Op(op::Pop);
         a.Reg(1).Int(1).Str("AsBroadcaster").Op(op::GetVariable).Method("initialize", 1).Op(op::Pop);
         // Undefined is added first. Null == undefined, so the second addListener finds a match
         // and length stays 1.
         a.Undefined().Int(1).Reg(1).Method("addListener", 1).Op(op::Pop);
         a.Null().Int(1).Reg(1).Method("addListener", 1).Op(op::Pop);
         a.Reg(1).Str("_listeners").Op(op::GetMember).Str("length").Op(op::GetMember);
       },
       "1"},
      {"XML parses and prints its tree",
       [](Asm& a) {
         // The expected output has no comment, the CDATA text escaped, and `<b/>` printed as `<b
         // />`.
         New(a, "XML", 1, [](Asm& b) { b.Str("<?xml version='1.0'?><a x=\"1\"><b/>t &amp; &lt;u&gt;<!-- no --><![CDATA[<c>]]></a>"); });
         a.Store(1).Op(op::Pop).Int(0).Reg(1).Method("toString", 0);
       },
       "<?xml version='1.0'?><a x=\"1\"><b />t &amp; &lt;u&gt;&lt;c&gt;</a>"},
      {"XML reports an element left open",
       [](Asm& a) {
         // `a` is never closed.
         New(a, "XML", 1, [](Asm& b) { b.Str("<a><b></b>"); });
         a.Str("status").Op(op::GetMember);
       },
       "-9"},
      {"XML namespaces resolve up the tree",
       [](Asm& a) {
         // Document, then p:a, then p:b; the prefix p is declared only on p:a.
         New(a, "XML", 1, [](Asm& b) { b.Str("<p:a xmlns:p='urn:x'><p:b/></p:a>"); });
         a.Str("firstChild").Op(op::GetMember).Str("firstChild").Op(op::GetMember).Str("namespaceURI").Op(op::GetMember);
       },
       "urn:x"},
      {"a node with a parent is not appended elsewhere",
       [](Asm& a) {
         New(a, "XML", 1, [](Asm& b) { b.Str("<a><b/></a><c/>"); });
         a.Store(1).Op(op::Pop);
         // The argument is `b`, which already sits under `a`. After it comes the count 1, then the
         // object `c`, the lastChild.
         a.Reg(1).Str("firstChild").Op(op::GetMember).Str("firstChild").Op(op::GetMember).Int(1);
         // The append is refused, so the printed tree is unchanged.
         a.Reg(1).Str("lastChild").Op(op::GetMember).Method("appendChild", 1).Op(op::Pop);
         a.Int(0).Reg(1).Method("toString", 0);
       },
       "<a><b /></a><c />"},
      {"a node is not appended under its own child",
       [](Asm& a) {
         New(a, "XML", 1, [](Asm& b) { b.Str("<a/>"); });
         a.Store(1).Op(op::Pop);
         // Appends the document itself under its own child `<a/>`.
         a.Reg(1).Int(1).Reg(1).Str("firstChild").Op(op::GetMember).Method("appendChild", 1).Op(op::Pop);
         a.Int(0).Reg(1).Method("toString", 0);
       },
       "<a />"},
      {"ExternalInterface writes values as XML",
       [](Asm& a) {
         // InitArray pops its count, then its elements; the value pushed last becomes element 0,
         // so 1 has id 0 and "a&b" has id 1.
         a.Str("a&b").Num(1).Int(2).Op(op::InitArray).Int(1);
         Qualified(a, "external", "ExternalInterface");
         a.Method("_toXML", 1);
       },
       "<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>a&amp;b</string></property></array>"},
      {"ExternalInterface is not available", [](Asm& a) {
         Qualified(a, "external", "ExternalInterface");
         a.Str("available").Op(op::GetMember);
       }, "false"},
      {"ColorTransform concatenates",
       [](Asm& a) {
         // Arguments are popped in reverse: multipliers 0.5 and offsets red 10, green 0, blue 0.
         a.Num(0).Num(0).Num(0).Num(10).Num(0.5).Num(0.5).Num(0.5).Num(0.5).Int(8);
         Qualified(a, "geom", "ColorTransform");
         // With an undefined method name, NewMethod uses the popped object itself as the
         // constructor.
         a.Undefined().Op(op::NewMethod).Store(1).Op(op::Pop);
         a.Num(40).Num(30).Num(20).Num(10).Num(1).Num(1).Num(1).Num(1).Int(8);
         Qualified(a, "geom", "ColorTransform");
         a.Undefined().Op(op::NewMethod).Int(1).Reg(1).Method("concat", 1).Op(op::Pop);
         // rgb packs the offsets as 15 * 65536 + 10 * 256 + 15 = 985615.
         a.Reg(1).Str("rgb").Op(op::GetMember);
       },
       "985615"},  // offsets (10, 0, 0) + 0.5 * (10, 20, 30): 15, 10, 15
  };
  // Each case gets a new host and VM, so traces and globals do not carry over between cases.
  for (const Case& c : kCases) {
    TraceHost host;
    avm1::Vm vm(8, host);
    Asm program;
    c.script(program);
    // The value the script left becomes the single traced line.
    program.Trace();
    const std::string code = program.Bytes();
    vm.RunActions(code, vm.NewObject());
    EXPECT_EQ(host.lines, std::vector<std::string>{c.expected}) << c.what;
  }
}
