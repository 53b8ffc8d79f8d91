// flash.external.ExternalInterface in a player with no container: nothing is
// available and calls answer null. Its helpers that turn script values into
// the XML form a container would receive, and back, work as in Flash Player.
#include <string>

#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

std::string Replace(const std::string& s, char c, std::string_view with) {
  std::string out;
  for (char ch : s) {
    if (ch == c) out += with;
    else out += ch;
  }
  return out;
}

// The empty string and a missing argument both answer null.
Value Quoted(Vm& vm, const Args& args, std::string (*quote)(const std::string&)) {
  // No argument or an empty string gives null. Any other value is converted to a string and
  // quoted.
  if (args.size() == 0) return Value::Null();
  const std::string s = vm.ToString(args[0]);
  return s.empty() ? Value::Null() : vm.NewString(quote(s));
}

// Only double quotes are escaped, so say "hi" becomes say \"hi\".
std::string JsQuote(const std::string& s) { return Replace(s, '"', "\\\""); }

// ---- Script values to XML

std::string ToXml(Vm& vm, const Value& v, int depth);

// A value that refers to itself over and over could grow without end: the
// text stops the script once it passes the movie's memory bound.
void Grew(Vm& vm, const std::string& out) {
  // The check compares the text's length in bytes against the heap limit.
  if (out.size() > vm.heap().Limit()) vm.Abort("value too large to send");
}

// Elements 0..length-1 from `first`, each through `wrap`.
template <class Wrap>
std::string Elements(Vm& vm, const Value& v, size_t first, int depth, Wrap wrap) {
  std::string out;
  const double length = vm.ToNumber(vm.GetMember(v, "length"));
  // Index names "0", "1", ... are looked up as members, so any object with a length works. The
  // count is capped by maxStack.
  for (double i = static_cast<double>(first); i < length && i < vm.limits().maxStack; ++i) {
    const Value item = vm.GetMember(v, vm.ToStr(Value::Number(i)));
    out += wrap(vm.ToString(Value::Number(i)), ToXml(vm, item, depth + 1));
    Grew(vm, out);
  }
  return out;
}

std::string Property(const std::string& id, const std::string& xml) {
  return "<property id=\"" + id + "\">" + xml + "</property>";
}

// For example, [1, "a"] gives <array><property id="0"><number>1</number></property><property
// id="1"><string>a</string></property></array>.
std::string ArrayToXml(Vm& vm, const Value& v, int depth) {
  return "<array>" + Elements(vm, v, 0, depth, Property) + "</array>";
}

std::string ArgumentsToXml(Vm& vm, const Value& v, int depth) {
  // The first argument is the name of the function called.
  return "<arguments>" + Elements(vm, v, 1, depth, [](const std::string&, const std::string& xml) { return xml; }) +
         "</arguments>";
}

std::string ObjectToXml(Vm& vm, const Value& v, int depth) {
  std::string out = "<object>";
  if (Object* o = v.ObjectOrNull()) {
    std::vector<Str*> names;
    vm.EnumerableNames(o, names);
    // Names are written in the reverse of EnumerableNames' order. A non-object still gives an
    // empty <object></object>.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      out += Property((*it)->text, ToXml(vm, vm.GetMember(v, *it), depth + 1));
      Grew(vm, out);
    }
  }
  return out + "</object>";
}

std::string ToXml(Vm& vm, const Value& v, int depth) {
  // The depth grows by one per nesting level and is checked against the call-depth limit.
  if (depth > vm.limits().maxCallDepth) vm.Abort("nesting too deep");
  switch (v.type()) {
    case Type::Undefined: return "<undefined/>";
    case Type::Null: return "<null/>";
    case Type::Boolean: return v.AsBool() ? "<true/>" : "<false/>";
    case Type::Number: return "<number>" + vm.ToString(v) + "</number>";
    case Type::String: {
      const std::string s = vm.ToString(v);
      // An empty string is sent as the text null inside <string>. Other text has its special
      // characters escaped.
      return "<string>" + (s.empty() ? std::string("null") : EscapeXml(s)) + "</string>";
    }
    case Type::Object:
      // Functions cannot be sent and go as <null/>.
      if (IsCallable(v)) return "<null/>";
      // Anything with a length goes as an array.
      if (!vm.GetMember(v, "length").IsUndefined()) return ArrayToXml(vm, v, depth);
      return ObjectToXml(vm, v, depth);
  }
  return "<undefined/>";
}

// ---- XML to script values: reads any object shaped like an XML node.

Value ToAs(Vm& vm, const Value& node, int depth);

Value Children(Vm& vm, const Value& node) { return vm.GetMember(node, "childNodes"); }

// Fills `into` from a node's <property id="..."> children.
void Properties(Vm& vm, const Value& node, const Value& into, int depth) {
  // Each child's attributes.id names the member to set. The child's firstChild is converted one
  // level deeper.
  const Value children = Children(vm, node);
  const double n = vm.ToNumber(vm.GetMember(children, "length"));
  for (double i = 0; i < n && i < vm.limits().maxStack; ++i) {
    const Value child = vm.GetMember(children, vm.ToStr(Value::Number(i)));
    const Value id = vm.GetMember(vm.GetMember(child, "attributes"), "id");
    vm.SetMember(into, vm.ToStr(id), ToAs(vm, vm.GetMember(child, "firstChild"), depth + 1));
  }
}

Value ArrayToAs(Vm& vm, const Value& node, int depth) {
  const Value a = Value::Obj(vm.NewArray());
  if (node.IsObject()) Properties(vm, node, a, depth);
  return a;
}

Value ObjectToAs(Vm& vm, const Value& node, int depth) {
  const Value o = Value::Obj(vm.NewObject());
  if (node.IsObject()) Properties(vm, node, o, depth);
  return o;
}

Value ArgumentsToAs(Vm& vm, const Value& node, int depth) {
  ArrayObject* a = vm.NewArray();
  const Value children = Children(vm, node);
  // A non-object node gives an empty array. Otherwise every child is converted and appended in
  // order.
  const double n = node.IsObject() ? vm.ToNumber(vm.GetMember(children, "length")) : 0;
  for (double i = 0; i < n && i < vm.limits().maxStack; ++i)
    a->items.push_back(ToAs(vm, vm.GetMember(children, vm.ToStr(Value::Number(i))), depth + 1));
  return Value::Obj(a);
}

Value ToAs(Vm& vm, const Value& node, int depth) {
  if (depth > vm.limits().maxCallDepth) vm.Abort("nesting too deep");
  if (!node.IsObject()) return Value();
  const std::string type = vm.ToString(vm.GetMember(node, "nodeName"));
  // The value is the node's first child converted to a string. The number case then reads that
  // text as a number.
  const auto text = [&] { return Value::String(vm.ToStr(vm.GetMember(node, "firstChild"))); };
  if (type == "number") return Value::Number(vm.ToNumber(text()));
  if (type == "string") return text();
  if (type == "false") return Value::Bool(false);
  if (type == "true") return Value::Bool(true);
  if (type == "null") return Value::Null();
  if (type == "array") return ArrayToAs(vm, node, depth);
  if (type == "object") return ObjectToAs(vm, node, depth);
  // Unknown node names, including "undefined", give undefined.
  return Value();
}

using ToXmlFn = std::string (*)(Vm&, const Value&, int);
// Each wrapper converts its first argument starting at depth 0 and returns the XML as a string.
NativeFn XmlHelper(ToXmlFn fn) {
  return [fn](Vm& vm, const Value&, const Args& args) { return vm.NewString(fn(vm, args[0], 0)); };
}
using ToAsFn = Value (*)(Vm&, const Value&, int);
NativeFn AsHelper(ToAsFn fn) {
  return [fn](Vm& vm, const Value&, const Args& args) { return fn(vm, args[0], 0); };
}

}  // namespace

void InstallExternal(Vm& vm) {
  // The constructor does nothing and is not a global. It is reachable only as
  // flash.external.ExternalInterface.
  Object* ctor = vm.NewNative([](Vm&, const Value&, const Args&) { return Value(); }, vm.NewObject());
  vm.DefineValue(ctor, "available", Value::Bool(false));
  vm.DefineMethod(ctor, "call", [](Vm&, const Value&, const Args&) { return Value::Null(); });
  vm.DefineMethod(ctor, "addCallback", [](Vm&, const Value&, const Args&) { return Value::Bool(false); });
  vm.DefineMethod(ctor, "_escapeXML", [](Vm& vm, const Value&, const Args& args) { return Quoted(vm, args, EscapeXml); });
  vm.DefineMethod(ctor, "_jsQuoteString", [](Vm& vm, const Value&, const Args& args) { return Quoted(vm, args, JsQuote); });
  vm.DefineMethod(ctor, "_toXML", XmlHelper(ToXml));
  vm.DefineMethod(ctor, "_arrayToXML", XmlHelper(ArrayToXml));
  vm.DefineMethod(ctor, "_argumentsToXML", XmlHelper(ArgumentsToXml));
  vm.DefineMethod(ctor, "_objectToXML", XmlHelper(ObjectToXml));
  vm.DefineMethod(ctor, "_toAS", AsHelper(ToAs));
  vm.DefineMethod(ctor, "_arrayToAS", AsHelper(ArrayToAs));
  vm.DefineMethod(ctor, "_argumentsToAS", AsHelper(ArgumentsToAs));
  vm.DefineMethod(ctor, "_objectToAS", AsHelper(ObjectToAs));
  vm.DefineValue(Package(vm, "flash.external"), "ExternalInterface", Value::Obj(ctor));
}

}  // namespace avm1
