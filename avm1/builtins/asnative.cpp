// ASnative(class, index): Flash Player's own numbering of its natives.
// Each number names the built-in as it was installed, so a script that
// replaces Math.abs still reaches the original through ASnative(200, 0).
#include <cmath>
#include <map>
#include <utility>

#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

constexpr int kMathClass = 200;

// The natives by number, as paths from _global.
const struct {
  int cls, index;
  const char* path;
} kNatives[] = {
    {100, 0, "escape"},      {100, 1, "unescape"},   {100, 2, "parseInt"},   {100, 3, "parseFloat"},
    {100, 4, "trace"},       {200, 0, "Math.abs"},   {200, 1, "Math.min"},   {200, 2, "Math.max"},
    {200, 3, "Math.sin"},    {200, 4, "Math.cos"},   {200, 5, "Math.atan2"}, {200, 6, "Math.tan"},
    {200, 7, "Math.exp"},    {200, 8, "Math.log"},   {200, 9, "Math.sqrt"},  {200, 10, "Math.round"},
    {200, 11, "Math.random"}, {200, 12, "Math.floor"}, {200, 13, "Math.ceil"}, {200, 14, "Math.atan"},
    {200, 15, "Math.asin"},  {200, 16, "Math.acos"}, {200, 17, "Math.pow"},
};

Value Resolve(Vm& vm, std::string_view path) {
  Value at = Value::Obj(vm.Global());
  while (!path.empty() && at.IsObject()) {
    const size_t dot = std::min(path.find('.'), path.size());
    at = vm.GetMember(at, path.substr(0, dot));
    path.remove_prefix(std::min(dot + 1, path.size()));
  }
  return at;
}

}  // namespace

void InstallAsNative(Vm& vm) {
  auto table = std::make_shared<std::map<std::pair<int, int>, Object*>>();
  for (const auto& n : kNatives)
    if (Object* fn = Resolve(vm, n.path).ObjectOrNull()) (*table)[{n.cls, n.index}] = fn;
  // ASnew: whether the script function that calls it runs under `new`.
  (*table)[{2, 0}] = vm.NewNative([](Vm& vm, const Value&, const Args&) { return Value::Bool(vm.InConstructor()); });
  // Math's other numbers read their two operands and give NaN.
  Function* mathOther = vm.NewNative([](Vm& vm, const Value&, const Args& args) {
    for (size_t i = 0; i < 2 && i < args.size(); ++i) vm.ToNumber(args[i]);
    return Value::Number(NAN);
  });
  vm.DefineMethod(vm.Global(), "ASnative", [table, mathOther](Vm& vm, const Value&, const Args& args) {
    if (args.size() != 2) return Value();
    const int cls = vm.ToInt32(args[0]), index = vm.ToInt32(args[1]);
    if (auto it = table->find({cls, index}); it != table->end()) return Value::Obj(it->second);
    return cls == kMathClass && index >= 0 && index < 0x10000 ? Value::Obj(mathOther) : Value();
  });
  // The table holds them outside any script object: they live as long as the VM.
  for (const auto& [id, fn] : *table) vm.heap().Pin(fn);
  vm.heap().Pin(mathOther);
}

}  // namespace avm1
