// The dispatch loop: one switch over the action codes. Script exceptions
// travel as ScriptThrow and are caught by Try or at the top-level run;
// bounds raise ScriptAbort, which only the top-level run catches.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "avm1/conversions.h"
#include "avm1/frame.h"
#include "avm1/names.h"
#include "avm1/opcodes.h"
#include "avm1/operands.h"
#include "avm1/text.h"
#include "avm1/vm.h"

namespace avm1 {

namespace {

// How a block run ended. End means it reached its end or an End action. Return means a Return
// action ran, with the value in f.result. Jump means pc left the block's range; the target is in
// f.pc for the enclosing run to continue from.
enum class Exit { End, Return, Jump };

// Run aborts once more than this many block runs are nested in one Interpreter.
constexpr int kMaxBlockDepth = 64;

// GetProperty / SetProperty by index.
constexpr const char* kPropertyNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

// A count read from the stack, at most `most` (NaN and negatives are 0).
size_t Count(double n, size_t most) { return n > 0 ? (n < static_cast<double>(most) ? static_cast<size_t>(n) : most) : 0; }

// A frame number or depth from a script: finite values within int range.
int ToFrameInt(double d) { return std::isfinite(d) ? static_cast<int>(std::clamp(d, -1e9, 1e9)) : 0; }

// From SWF 6 strings are Unicode: the byte string actions act as their
// multibyte forms.
uint8_t Multibyte(uint8_t action) {
  // Only these four actions have multibyte forms; every other code maps to itself.
  switch (action) {
    case op::StringLength: return op::MBStringLength;
    case op::StringExtract: return op::MBStringExtract;
    case op::CharToAscii: return op::MBCharToAscii;
    case op::AsciiToChar: return op::MBAsciiToChar;
    default: return action;
  }
}

// Only s is lower-cased, so prefix must already be lower case, as "fscommand:" and "_level" are.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

// Runs one frame's code against the VM, recursing through Run for With and Try blocks. Each
// function call builds a new Interpreter over its own Frame.
struct Interpreter {
  Vm& vm;
  Frame& f;
  int blockDepth = 0;  // nested with and try blocks

  // By value: a value made just before is passed in registers, not stored
  // and read back.
  void Push(Value v) {
    // The stack is shared by every frame; the bound counts only this frame's part above stackBase.
    if (vm.stack_.size() - f.stackBase >= vm.limits_.maxStack) [[unlikely]] StackOverflow();
    vm.stack_.push_back(v);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void StackOverflow() { vm.Abort("stack overflow"); }
  Value Pop() {
    // Popping past this frame's base yields undefined and leaves the caller's values untouched.
    if (vm.stack_.size() <= f.stackBase) return Value();
    Value v = vm.stack_.back();
    vm.stack_.pop_back();
    return v;
  }
  double PopNumber() {
    const Value v = Pop();
    return v.IsNumber() ? v.AsNumber() : vm.ToNumber(v);
  }
  // The two operands of a SWF 4 operator, the first converted first.
  std::pair<double, double> PopNumbers() {
    const Value b = Pop(), a = Pop();
    if (a.IsNumber() && b.IsNumber()) return {a.AsNumber(), b.AsNumber()};  // nothing to convert
    // Both values are off the stack now, so they are rooted while the conversions, which may
    // allocate, run.
    Vm::TempRoots keep(vm, {a, b});
    // a is converted before b, so conversion side effects follow operand order.
    const double x = vm.ToNumber(a);
    return {x, vm.ToNumber(b)};
  }
  Str* PopStr() { return vm.ToStr(Pop()); }
  void PushBool(bool b) { Push(Value::Bool(b)); }
  void PushNumber(double d) { Push(Value::Number(d)); }
  Value String(std::string s) { return vm.NewString(std::move(s)); }
  // A name or string from the movie's code. Each is remembered by where it
  // sits in the code, so running the same push again skips hashing it.
  Str* Intern(std::string_view s) {
    // A direct-mapped cache keyed by the text's address in the code. A collision just overwrites
    // the slot, and the next lookup interns again.
    Vm::CodeString& slot = vm.codeStrings_[(reinterpret_cast<uintptr_t>(s.data()) >> 2) % vm.codeStrings_.size()];
    // The text comparison tells apart two views that start at the same address but differ in
    // length.
    if (slot.at == s.data() && slot.str->text == s) return slot.str;
    Str* str = vm.heap_.Intern(s);
    vm.heap_.Pin(str);  // bounded by the code's size; never collected, so the slot stays valid
    slot = {s.data(), str};
    return str;
  }

  // A call's arguments popped off the stack, first argument first. Most
  // calls take a few: those stay out of the allocator.
  class PoppedArgs {
   public:
    // Up to six arguments live in the inline array; more go to the vector.
    explicit PoppedArgs(size_t n) : n_(n) {
      if (n > kInline) spill_.resize(n);
    }
    Value* data() { return n_ > kInline ? spill_.data() : inline_; }
    const Value* data() const { return n_ > kInline ? spill_.data() : inline_; }
    size_t size() const { return n_; }
    Args View() const { return Args(data(), n_); }
    std::vector<Value> ToVector() const { return std::vector<Value>(data(), data() + n_); }

   private:
    static constexpr size_t kInline = 6;
    size_t n_;
    Value inline_[kInline];
    std::vector<Value> spill_;
  };

  // Pops the argument count and the arguments of a call.
  PoppedArgs PopArgs() {
    // The count is clamped to what this frame's stack holds. E.g. a count of 10 with 3 values pops
    // 3.
    const double n = PopNumber();
    const size_t available = vm.stack_.size() - f.stackBase;
    PoppedArgs args(Count(n, available));
    // The top of the stack becomes the first argument.
    for (size_t i = 0; i < args.size(); ++i) args.data()[i] = Pop();
    return args;
  }

  // Past a function's own registers, Flash Player reaches those of the
  // action block that is running.
  Value& Register(size_t r) {
    // Every frame's registers sit in one vector; this frame's start at regBase.
    if (r < f.regCount) return vm.registers_[f.regBase + r];
    // Scans from the innermost frame for the nearest action-block frame (no callee). A register
    // past that frame's count also reads undefined.
    for (auto it = vm.frames_.rbegin(); it != vm.frames_.rend(); ++it)
      if (!(*it)->callee) return r < (*it)->regCount ? vm.registers_[(*it)->regBase + r] : noRegister = Value();
    // With no action-block frame, returns the scratch slot reset to undefined. A write to it is
    // lost at the next such access.
    return noRegister = Value();
  }
  Value noRegister{};  // what a register past every frame's reads and takes

  // An object is the clip itself. Anything else is read as a path: empty means the current target,
  // and the rest resolves relative to that target.
  Object* ClipOrTarget(const Value& target) {
    if (target.IsObject()) return target.AsObject();
    const std::string path = vm.ToString(target);
    if (path.empty()) return f.target;
    return vm.ResolveTarget(f.target, path);
  }

  // tellTarget: any value names its clip by path (a clip by its own path,
  // so the first clip of that name wins). A path that names no clip leaves
  // actions without a target; up to SWF 6 they go to the root instead.
  void SetTarget(const Value& target) {
    const std::string path = vm.ToString(target);
    // Paths resolve from baseTarget, not the current target, so one tellTarget does not nest
    // inside another.
    Object* clip = path.empty() ? f.baseTarget : vm.ResolveTarget(f.baseTarget, path);
    if (!clip && vm.version_ <= 6) clip = vm.host_.Level(0);
    // Made before the scope is rebuilt from baseScope, so baseScope already holds the locals. A
    // later NeedLocals then does nothing and cannot reset f.scope, which would drop the Target
    // scope.
    vm.NeedLocals(f);
    f.target = clip;
    // Targeting the frame's own clip, or nothing, restores the base chain. Any other clip is
    // pushed as a Target scope on the base, which replaces an earlier tellTarget scope.
    f.scope = clip && clip != f.baseTarget ? vm.heap_.New<Scope>(f.baseScope, clip, ScopeKind::Target)
                                           : f.baseScope;
  }

  // Numbers go straight to GotoNumber; other values are read as text. In "clip:frame" the part
  // after the last colon is the frame, sent to the clip that the part before it names.
  void GotoFrameValue(const Value& frame, bool play, int bias) {
    Object* clip = f.target;
    if (!frame.IsNumber()) {  // anything else names a frame by its string form: a label or a number
      const std::string name = vm.ToString(frame);
      std::string_view text = name;
      const size_t colon = text.rfind(':');
      if (colon != std::string_view::npos) {
        clip = vm.ResolveTarget(f.target, text.substr(0, colon));
        text = text.substr(colon + 1);
      }
      const double n = StringToNumber(text, std::max(vm.Version(), 5));  // a label, never a number prefix
      // Text that is not wholly a number is a label, e.g. "intro"; "12" goes to frame 12 just as
      // the number does.
      if (std::isnan(n)) {
        if (clip) vm.host_.GotoLabel(clip, std::string(text), play);
        return;
      }
      if (clip) GotoNumber(clip, n, play, bias);
      return;
    }
    if (clip) GotoNumber(clip, vm.ToNumber(frame), play, bias);
  }

  // A frame number wraps to 32 bits as integers do; one with a fraction
  // names no frame.
  void GotoNumber(Object* clip, double n, bool play, int bias) {
    if (!std::isfinite(n) || n != std::trunc(n)) return;
    // Script frames are 1-based and the host's are 0-based, so with bias 0 frame 5 becomes index
    // 4. The arithmetic wraps in uint32: 0 gives -1, and 2^32+3 gives 2.
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(DoubleToInt32(n)) - 1u + static_cast<uint32_t>(bias));
    vm.host_.GotoFrame(clip, index, play);
  }

  void GetUrl(const std::string& url, const std::string& window, int method, bool loadTarget,
              bool loadVariables) {
    // The ten characters of "fscommand:" are dropped, and the window argument becomes the
    // command's arguments.
    if (StartsWithNoCase(url, "fscommand:")) vm.host_.Fscommand(url.substr(10), window);
    else vm.host_.GetUrl(url, window, method, loadTarget, loadVariables);
  }

  void DefineLocal(Str* name, const Value& v) {
    // Makes sure a function frame has a Local scope to define into.
    vm.NeedLocals(f);
    for (Scope* s = f.scope; s; s = s->parent) {
      // The innermost Local or Target scope takes the local, and With scopes are passed over. A
      // chain holding only the Global scope defines nothing.
      if (s->kind == ScopeKind::Local || s->kind == ScopeKind::Target) {
        if (s->object) vm.SetMember(Value::Obj(s->object), name, v);
        return;
      }
    }
  }

  // Reads the function header from the operands. The body is the size bytes that follow this
  // action, which the caller skips over.
  Function* DefineFunction(Operands& in, bool function2, size_t bodyStart, size_t& bodyEnd) {
    auto code = std::make_shared<FunctionCode>();
    code->isFunction2 = function2;
    code->name = std::string(in.String());
    const uint16_t params = in.U16();
    if (function2) {
      // DefineFunction2 adds a register count and flags. Each of its parameters names a register,
      // where 0 means a named local.
      code->registers = in.U8();
      code->flags = in.U16();
    }
    for (uint16_t i = 0; i < params && !in.failed; ++i) {
      const uint8_t reg = function2 ? in.U8() : 0;
      code->params.push_back({reg, Intern(in.String())});
    }
    const uint16_t size = in.U16();
    // A size that runs past the code is cut at the code's end.
    bodyEnd = std::min(bodyStart + size, f.code.size());
    code->code = f.code.substr(bodyStart, bodyEnd - bodyStart);
    Function* fn = vm.heap_.New<Function>(vm.functionProto_);
    fn->code = std::move(code);
    // The function shares the constant pool in force where it was defined, even if a later
    // ConstantPool replaces the frame's.
    fn->pool = f.pool;
    vm.NeedLocals(f);  // the function sees this frame's locals, later ones too
    fn->scope = f.scope;
    // baseTarget, not target: a function defined inside tellTarget still belongs to the frame's
    // own clip.
    fn->target = f.baseTarget;
    // Each function gets a fresh prototype whose constructor points back to the function; both
    // links are hidden from enumeration.
    Object* proto = vm.NewObject();
    proto->AddOwn(vm.names_->constructor, vm.names_->constructor, Value::Obj(fn), kDontEnum);
    fn->AddOwn(vm.names_->prototype, vm.names_->prototype, Value::Obj(proto), kDontEnum | kDontDelete);
    return fn;
  }

  void Enumerate(const Value& v) {
    // The undefined pushed first marks the end of the names for the loop that pops them. A
    // non-object leaves only this marker.
    Push(Value());
    Object* obj = v.ObjectOrNull();
    if (!obj) return;
    std::vector<Str*> names;
    vm.EnumerableNames(obj, names);
    for (Str* n : names) Push(Value::String(n));
  }

  Value Super() {
    // Each super is a new object holding where lookups start and the this to call with.
    Object* s = vm.heap_.New<SuperObject>(f.superBase, f.self);
    return Value::Obj(s);
  }

  // A method call or `new` whose name is undefined, or reads as the empty
  // string, calls the object itself.
  bool Unnamed(const Value& name) { return name.IsUndefined() || vm.ToStr(name)->text.empty(); }

  // A method call: finds where the method lives so `super` inside it looks above.
  Value CallMethod(const Value& objValue, const Value& nameValue, const Args& a) {
    Object* obj = objValue.ObjectOrNull();
    const bool unnamed = Unnamed(nameValue);
    if (obj && obj->kind == Kind::Super) {
      auto* super = static_cast<SuperObject*>(obj);
      // A super without a base calls nothing and gives undefined.
      if (!super->base) return Value();
      if (unnamed) {
        // super() without a name calls the constructor that Extends stored on the base, with the
        // same this, and super inside it starts from the base's prototype.
        const Value ctor = vm.GetMember(Value::Obj(super->base), vm.names_->constructor2);
        return vm.Call(ctor, super->self, a, super->base->proto);
      }
      Str* key = vm.Key(vm.ToStr(nameValue));
      // Finds the object above the base that owns the method. It becomes the callee's super base,
      // so a super inside the method looks above it.
      Object* holder = super->base->proto;
      while (holder && !holder->FindOwn(key)) holder = holder->proto;
      return vm.Call(vm.GetMember(objValue, key), super->self, a, holder);
    }
    // Unnamed: the object itself is called as the function, with an undefined this.
    if (unnamed) return vm.Call(objValue, Value(), a);
    Str* key = vm.Key(vm.ToStr(nameValue));
    const Value fn = vm.GetMember(objValue, key);
    // holder is the object on obj's prototype chain that owns the method. E.g. a.f with f on
    // A.prototype gives holder A.prototype, so super in f looks from A.prototype's own prototype.
    Object* holder = obj;
    while (holder && !holder->FindOwn(key)) holder = holder->proto;
    return vm.Call(fn, objValue, a, holder);
  }

  // Calls and timeline actions can take the running frame script's clip off
  // the stage; the script stops there.
  static bool MayRemoveClips(uint8_t action) {
    // Limits the Alive query to actions that can run script or ask the host to change clips.
    switch (action) {
      case op::CallFunction: case op::CallMethod: case op::NewObject: case op::NewMethod:
      case op::GotoFrame: case op::GotoFrame2: case op::GoToLabel: case op::NextFrame:
      case op::PrevFrame: case op::RemoveSprite: case op::CloneSprite: case op::Call:
      case op::SetMember: case op::SetVariable:
        return true;
      default:
        return false;
    }
  }
  // A frame script stops with its clip; a function with the clip it targets.
  bool TargetGone() {
    // A function follows its current target. A frame script follows its own clip, since a
    // tellTarget that moves the target does not end the script.
    Object* clip = f.callee ? f.target : f.baseTarget;
    return clip && !vm.host_.Alive(clip);
  }

  Exit Run(size_t begin, size_t end);
  Exit RunTry(Operands& in, size_t next, size_t& after);
};

Exit Interpreter::Run(size_t begin, size_t end) {
  // Checked before the increment; Leave's destructor undoes the increment on every exit,
  // exceptions included.
  if (blockDepth > kMaxBlockDepth) vm.Abort("blocks nested too deeply");
  ++blockDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{blockDepth};
  const std::string_view code = f.code;
  // The block ends with Jump whenever pc leaves [begin, end), so an enclosing With or Try run
  // continues from f.pc.
  end = std::min(end, code.size());
  size_t pc = begin;
  for (;;) {
    // Only landing exactly on end counts as falling off the block. Any other pc outside the range,
    // including a branch past the code's end, surfaces as Jump.
    if (pc < begin || pc >= end) {
      if (pc == end) return Exit::End;
      f.pc = pc;
      return Exit::Jump;
    }
    // actionsLeft_ is one budget for the whole run; reaching zero aborts it.
    if (--vm.actionsLeft_ == 0) vm.Abort("script ran too long");
    const auto raw = static_cast<uint8_t>(code[pc]);
    // From SWF 6 the byte string actions dispatch as their multibyte forms.
    const uint8_t action = vm.version_ >= 6 ? Multibyte(raw) : raw;
    size_t next = pc + 1;
    std::string_view data;
    // Codes from 0x80 carry a 16-bit little-endian length and that many operand bytes. A truncated
    // header or body ends the block. E.g. 0x96 0x05 0x00 followed by five bytes sets next to pc+8.
    if (action >= 0x80) {
      if (pc + 3 > code.size()) return Exit::End;
      const size_t length = static_cast<uint8_t>(code[pc + 1]) | static_cast<uint8_t>(code[pc + 2]) << 8;
      if (pc + 3 + length > code.size()) return Exit::End;
      data = code.substr(pc + 3, length);
      next = pc + 3 + length;
    }
    Operands in(data);
    switch (action) {
      case op::End: return Exit::End;

      // ---- Stack and registers
      case op::Push:
        // One Push holds any number of typed values back to back. An unknown type tag stops
        // reading the rest.
        while (in.Remaining() > 0 && !in.failed) {
          const uint8_t type = in.U8();
          switch (type) {
            case 0: Push(Value::String(Intern(in.String()))); break;
            case 1: PushNumber(in.F32()); break;
            case 2: Push(Value::Null()); break;
            case 3: Push(Value()); break;
            // Pushes a copy of the register's current value.
            case 4: Push(Register(in.U8())); break;
            case 5: Push(Value::Bool(in.U8() != 0)); break;
            case 6: PushNumber(in.F64()); break;
            // A 32-bit integer operand, read as signed.
            case 7: PushNumber(static_cast<int32_t>(in.U32())); break;
            case 8:
            case 9: {
              // A constant pool index: type 8 takes one byte, type 9 takes two. An index past the
              // pool, or no pool at all, pushes undefined.
              const size_t i = type == 8 ? in.U8() : in.U16();
              Push(f.pool && i < f.pool->size() ? (*f.pool)[i] : Value());
              break;
            }
            default: in.failed = true; break;
          }
        }
        break;
      case op::Pop: Pop(); break;
      case op::PushDuplicate: {
        const Value v = Pop();
        Push(v);
        Push(v);
        break;
      }
      case op::StackSwap: {
        const Value a = Pop(), b = Pop();
        Push(a);
        Push(b);
        break;
      }
      case op::StoreRegister: {
        // Copies the top of the stack without popping it; an empty frame stack stores undefined.
        const Value v = vm.stack_.size() > f.stackBase ? vm.stack_.back() : Value();
        Register(in.U8()) = v;
        break;
      }
      case op::ConstantPool: {
        // The new pool replaces the frame's. Functions defined earlier keep the pool they already
        // share.
        auto pool = std::make_shared<ConstantPool>();
        const uint16_t count = in.U16();
        for (uint16_t i = 0; i < count && !in.failed; ++i) pool->push_back(Value::String(Intern(in.String())));
        f.pool = std::move(pool);
        break;
      }

      // ---- Arithmetic
      case op::Add: case op::Subtract: case op::Multiply: case op::Divide: case op::Modulo: {
        // SWF 4 operators turn both operands into numbers, the first one first.
        const auto [a, b] = PopNumbers();
        double r;
        switch (action) {
          case op::Add: r = a + b; break;
          case op::Subtract: r = a - b; break;
          case op::Multiply: r = a * b; break;
          // fmod keeps the dividend's sign: -7 % 3 gives -1.
          case op::Modulo: r = std::fmod(a, b); break;
          default:
            // Before SWF 5, dividing by zero pushes the string "#ERROR#" instead of an infinity,
            // then moves straight to the next action.
            if (b == 0 && vm.version_ < 5) {
              Push(String("#ERROR#"));
              pc = next;
              continue;
            }
            r = a / b;
        }
        PushNumber(r);
        break;
      }
      case op::Add2: {
        // Two numbers add directly. Otherwise both become primitives, and a string on either side
        // makes a concatenation: 1 + "2" gives "12".
        Value b = Pop(), a = Pop();
        if (a.IsNumber() && b.IsNumber()) {
          PushNumber(a.AsNumber() + b.AsNumber());
          break;
        }
        Vm::TempRoots keep(vm, {a, b});
        a = vm.ToPrimitive(a);
        b = vm.ToPrimitive(b);
        if (a.IsString() || b.IsString()) Push(vm.Concat(a, b));
        else PushNumber(vm.ToNumber(a) + vm.ToNumber(b));
        break;
      }
      case op::Increment: PushNumber(PopNumber() + 1); break;
      case op::Decrement: PushNumber(PopNumber() - 1); break;
      case op::ToInteger: PushNumber(DoubleToInt32(PopNumber())); break;  // int() wraps to 32 bits
      case op::ToNumber: PushNumber(PopNumber()); break;
      case op::ToString: Push(Value::String(PopStr())); break;
      case op::BitAnd: case op::BitOr: case op::BitXor: case op::BitLShift: case op::BitRShift:
      case op::BitURShift: {
        // Both operands wrap to int32. b pops first because the right operand is on top.
        const int32_t b = vm.ToInt32(Pop()), a = vm.ToInt32(Pop());
        // Shift counts use only the low five bits, so a shift by 33 shifts by 1.
        const uint32_t shift = static_cast<uint32_t>(b) & 31;
        double r;
        switch (action) {
          case op::BitAnd: r = a & b; break;
          case op::BitOr: r = a | b; break;
          case op::BitXor: r = a ^ b; break;
          // Shifting as unsigned and casting back keeps a negative value out of the shift; 1 << 31
          // gives -2147483648.
          case op::BitLShift: r = static_cast<int32_t>(static_cast<uint32_t>(a) << shift); break;
          case op::BitRShift: r = a >> shift; break;
          // Unsigned right shift keeps a uint32 result: -1 >>> 0 gives 4294967295.
          default: r = static_cast<uint32_t>(a) >> shift; break;
        }
        PushNumber(r);
        break;
      }

      // ---- Comparison and logic
      case op::Equals: {  // converts its second operand first
        const double b = PopNumber(), a = PopNumber();
        PushBool(a == b);
        break;
      }
      case op::Less: {
        const auto [a, b] = PopNumbers();
        PushBool(a < b);
        break;
      }
      case op::Equals2: {
        const Value b = Pop(), a = Pop();
        Vm::TempRoots keep(vm, {a, b});
        PushBool(vm.LooseEquals(a, b));
        break;
      }
      case op::StrictEquals: {
        const Value b = Pop(), a = Pop();
        Push(Value::Bool(vm.StrictEquals(a, b)));
        break;
      }
      case op::Less2: case op::Greater: {
        const Value b = Pop(), a = Pop();
        if (a.IsNumber() && b.IsNumber()) {
          const double x = a.AsNumber(), y = b.AsNumber();
          // A NaN operand gives undefined rather than false. Greater is Less2 with the operands
          // swapped.
          Push(std::isnan(x) || std::isnan(y) ? Value() : Value::Bool(action == op::Less2 ? x < y : y < x));
          break;
        }
        Vm::TempRoots keep(vm, {a, b});
        const Value r = action == op::Less2 ? vm.LessThan(a, b) : vm.LessThan(b, a);
        Push(r);
        break;
      }
      case op::And: case op::Or: {
        // Both operands are always popped and converted; these SWF 4 operators do not
        // short-circuit.
        const bool b = vm.ToBoolean(Pop()), a = vm.ToBoolean(Pop());
        PushBool(action == op::And ? a && b : a || b);
        break;
      }
      case op::Not: PushBool(!vm.ToBoolean(Pop())); break;

      // ---- Strings
      case op::StringEquals: case op::StringLess: case op::StringGreater: {
        Str* b = PopStr();
        Str* a = PopStr();
        // std::string comparison, byte by byte.
        const int c = a->text.compare(b->text);
        PushBool(action == op::StringEquals ? c == 0 : action == op::StringLess ? c < 0 : c > 0);
        break;
      }
      case op::StringAdd: {
        Str* b = PopStr();
        Str* a = PopStr();
        Push(vm.Concat(Value::String(a), Value::String(b)));
        break;
      }
      // Counts bytes; the multibyte form below counts UTF-16 units.
      case op::StringLength: PushNumber(static_cast<double>(PopStr()->text.size())); break;
      case op::MBStringLength: PushNumber(static_cast<double>(Utf16Length(PopStr()->text))); break;
      case op::StringExtract: case op::MBStringExtract: {
        // Index and count wrap to int32 but stay NaN when NaN, which the steps below treat apart.
        const auto wrap = [](double d) { return std::isnan(d) ? d : DoubleToInt32(d); };
        const double count = wrap(PopNumber()), index = wrap(PopNumber());
        const std::string& s = PopStr()->text;
        const bool mb = action == op::MBStringExtract;
        const std::vector<uint16_t> units = mb ? ToUtf16(s) : std::vector<uint16_t>();
        const size_t length = mb ? units.size() : s.size();
        // The index is 1-based. An index of 1 or less, or NaN, starts at the beginning, and one
        // past the end clamps to the length. E.g. "hello" with index 2 and count 3 gives "ell".
        const size_t from = index >= 1 ? Count(index - 1, length) : 0;
        // A negative or NaN count takes the rest; otherwise the count is clamped to what remains.
        const size_t take = count < 0 || std::isnan(count) ? length - from : Count(count, length - from);
        if (mb) {
          Push(String(FromUtf16(units.data() + from, take)));
        } else {
          Push(String(s.substr(from, take)));
        }
        break;
      }
      case op::CharToAscii: {
        const std::string& s = PopStr()->text;
        // The first byte, read as unsigned; an empty string gives 0.
        PushNumber(s.empty() ? 0 : static_cast<uint8_t>(s[0]));
        break;
      }
      case op::MBCharToAscii: {
        const std::string& s = PopStr()->text;
        // A character past the 16-bit plane reads as U+FFFD here.
        const std::vector<uint16_t> units = ToUtf16(s);
        PushNumber(units.empty() ? 0 : units[0] >= 0xD800 && units[0] < 0xE000 ? 0xFFFD : units[0]);
        break;
      }
      case op::AsciiToChar: {
        // Keeps the low 8 bits of the code: 321 gives the byte 65.
        Push(String(std::string(1, static_cast<char>(vm.ToInt32(Pop()) & 0xFF))));
        break;
      }
      case op::MBAsciiToChar: {
        const auto unit = static_cast<uint16_t>(vm.ToInt32(Pop()) & 0xFFFF);
        Push(String(FromUtf16(&unit, unit ? 1 : 0)));  // strings end at a NUL
        break;
      }

      // ---- Variables and members
      case op::GetVariable: {
        Str* name = PopStr();
        Push(vm.GetVariable(f, name));
        break;
      }
      case op::SetVariable: {
        const Value v = Pop();
        // The value sits above the name on the stack, so it pops first.
        Str* name = PopStr();
        vm.SetVariable(f, name, v);
        break;
      }
      case op::DefineLocal: {
        const Value v = Pop();
        DefineLocal(PopStr(), v);
        break;
      }
      case op::DefineLocal2: {
        Str* name = PopStr();
        Str* key = vm.Key(name);
        vm.NeedLocals(f);
        // Declares without assigning. The nearest Local or Target scope gets undefined only when
        // the name is not already reachable from it, so a second declaration keeps the existing
        // value.
        for (Scope* s = f.scope; s; s = s->parent) {
          if (s->kind != ScopeKind::Local && s->kind != ScopeKind::Target) continue;
          // A name the prototypes already give is left as it reads.
          if (s->object && !vm.HasProperty(s->object, key)) vm.SetMember(Value::Obj(s->object), name, Value());
          break;
        }
        break;
      }
      case op::GetMember: {
        const Value name = Pop();
        const Value obj = Pop();
        // Fast path for reading an array at an integral, in-range numeric index that is not a
        // hole. Anything else goes through GetMember with the index's string form.
        if (obj.IsObject() && obj.AsObject()->kind == Kind::Array && name.IsNumber()) {
          auto* array = static_cast<ArrayObject*>(obj.AsObject());
          const double i = name.AsNumber();
          if (i >= 0 && i < static_cast<double>(array->items.size()) && i == std::trunc(i) &&
              !array->items[static_cast<size_t>(i)].IsHole()) {
            Push(array->items[static_cast<size_t>(i)]);
            break;
          }
        }
        Push(vm.GetMember(obj, vm.ToStr(name)));
        break;
      }
      case op::SetMember: {
        const Value v = Pop();
        const Value name = Pop();
        const Value obj = Pop();
        // The fast write applies only to an array without watches and an index inside its current
        // length. Growing the array or firing a watch takes the general path.
        if (obj.IsObject() && obj.AsObject()->kind == Kind::Array && name.IsNumber() &&
            !obj.AsObject()->watches) {
          auto* array = static_cast<ArrayObject*>(obj.AsObject());
          const double i = name.AsNumber();
          if (i >= 0 && i < static_cast<double>(array->items.size()) && i == std::trunc(i)) {
            array->items[static_cast<size_t>(i)] = v;
            break;
          }
        }
        // obj and v are off the stack, so they are rooted while ToStr and SetMember run.
        Vm::TempRoots keep(vm, {obj, v});
        vm.SetMember(obj, vm.ToStr(name), v);
        break;
      }
      case op::Delete: {
        Str* name = PopStr();
        Object* obj = Pop().ObjectOrNull();
        // A non-object pushes false; otherwise DeleteMember's answer is pushed.
        PushBool(obj && vm.DeleteMember(obj, vm.Key(name)));
        break;
      }
      case op::Delete2: {
        Str* key = vm.Key(PopStr());
        bool deleted = false;
        // Deletes from the first scope object that has the name, own or inherited. A name that no
        // scope has gives false.
        for (Scope* s = f.scope; s; s = s->parent) {
          if (s->object && vm.HasProperty(s->object, key)) {
            deleted = vm.DeleteMember(s->object, key);
            break;
          }
        }
        PushBool(deleted);
        break;
      }
      case op::GetProperty: {
        const double index = std::trunc(PopNumber());  // -0.8 is property 0
        Object* clip = ClipOrTarget(Pop());
        // Indices outside 0–21 map to 99, which matches no entry and pushes undefined; e.g. 22,
        // one past _ymouse.
        const size_t i = index >= 0 && index < 22 ? static_cast<size_t>(index) : 99;
        Push(clip && i < 22 ? vm.GetMember(Value::Obj(clip), kPropertyNames[i]) : Value());
        break;
      }
      case op::SetProperty: {
        const Value v = Pop();
        const double index = std::trunc(PopNumber());
        Object* clip = ClipOrTarget(Pop());
        if (clip && index >= 0 && index < 22)
          vm.SetMember(Value::Obj(clip), kPropertyNames[static_cast<size_t>(index)], v);
        break;
      }

      // ---- Objects
      case op::NewObject: {
        Str* name = PopStr();
        const PoppedArgs args = PopArgs();
        // Constructs whatever the named variable holds. The name pops before the arguments.
        Push(vm.Construct(vm.GetVariable(f, name), args.View()));
        break;
      }
      case op::NewMethod: {
        const Value name = Pop();
        const Value obj = Pop();
        const PoppedArgs args = PopArgs();
        // An unnamed method constructs the object itself.
        const Value ctor = Unnamed(name) ? obj : vm.GetMember(obj, vm.Key(vm.ToStr(name)));
        Push(vm.Construct(ctor, args.View()));
        if (!obj.IsObject()) {  // nothing was looked up: the script goes on whatever went
          pc = next;
          continue;
        }
        break;
      }
      // A count past what the stack holds makes nothing: undefined, and the
      // stack stays as it was.
      case op::InitObject: {
        const double n = PopNumber();
        // More pairs than the stack holds push undefined and pop nothing else. E.g. n = 2 with
        // three values left: 2 > 3/2 = 1, so undefined.
        if (n > static_cast<double>((vm.stack_.size() - f.stackBase) / 2)) {
          Push(Value());
          break;
        }
        Object* obj = vm.NewObject();
        Push(Value::Obj(obj));  // rooted while the pairs are read
        // Recomputed with the new object on the stack, minus its slot.
        const size_t pairs = Count(n, (vm.stack_.size() - f.stackBase - 1) / 2);
        std::vector<std::pair<Str*, Value>> props(pairs);
        const Value self = Pop();
        // Each pair is a name below its value, so the value pops first.
        for (auto& [name, value] : props) {
          value = Pop();
          name = PopStr();
        }
        // Set as they come off the stack, last pair first.
        for (const auto& [name, value] : props) vm.SetMember(self, name, value);
        Push(self);
        break;
      }
      case op::InitArray: {
        const double n = PopNumber();
        const size_t available = vm.stack_.size() - f.stackBase;
        // As with InitObject, a count past the stack pushes undefined and pops nothing more.
        if (n > static_cast<double>(available)) {
          Push(Value());
          break;
        }
        const size_t count = Count(n, available);
        std::vector<Value> items(count);
        // The first value popped becomes item 0, so the top of the stack is the array's first
        // element.
        for (Value& v : items) v = Pop();
        Push(Value::Obj(vm.NewArray(std::move(items))));
        break;
      }
      case op::TypeOf: Push(String(vm.TypeOf(Pop()))); break;
      case op::InstanceOf: {
        // The constructor is on top. A non-object on either side gives false.
        Object* ctor = Pop().ObjectOrNull();
        Object* obj = Pop().ObjectOrNull();
        Push(Value::Bool(obj && ctor && vm.InstanceOf(obj, ctor)));
        break;
      }
      case op::CastOp: {
        const Value obj = Pop();
        Object* ctor = Pop().ObjectOrNull();
        // CastOp finds the object on top, the reverse of InstanceOf. It pushes the object
        // unchanged on success and null otherwise.
        Push(obj.IsObject() && ctor && vm.InstanceOf(obj.AsObject(), ctor) ? obj : Value::Null());
        break;
      }
      case op::Extends: {
        Object* superclass = Pop().ObjectOrNull();
        Object* subclass = Pop().ObjectOrNull();
        if (!superclass || !subclass) break;
        // A new prototype whose own prototype is the superclass's. The superclass constructor is
        // not run.
        Object* proto = vm.NewObject(vm.GetMember(Value::Obj(superclass), vm.names_->prototype).ObjectOrNull());
        if (!proto->proto) proto->proto = nullptr;
        // This hidden link to the superclass is what an unnamed super call reads back in
        // CallMethod.
        proto->AddOwn(vm.names_->constructor2, vm.names_->constructor2, Value::Obj(superclass), kDontEnum);
        vm.SetMember(Value::Obj(subclass), vm.names_->prototype, Value::Obj(proto));
        break;
      }
      case op::ImplementsOp: {
        Object* ctor = Pop().ObjectOrNull();
        // The interfaces come as a count followed by the values, like call arguments.
        std::vector<Value> interfaces = PopArgs().ToVector();
        Object* proto = ctor ? vm.GetMember(Value::Obj(ctor), vm.names_->prototype).ObjectOrNull() : nullptr;
        // The list is recorded on the constructor's prototype under kImplements. A constructor
        // without an object prototype records nothing.
        if (proto) vm.DefineValue(proto, kImplements, Value::Obj(vm.NewArray(std::move(interfaces))));
        break;
      }
      // Looks the object up by variable name; Enumerate2 takes the object itself from the stack.
      case op::Enumerate: Enumerate(vm.GetVariable(f, PopStr())); break;
      case op::Enumerate2: Enumerate(Pop()); break;
      case op::TargetPath: {
        Object* clip = Pop().ObjectOrNull();
        std::string path;
        // A non-object, or one with no string form, pushes undefined.
        if (clip && clip->StringForm(vm, path)) Push(String(std::move(path)));
        else Push(Value());
        break;
      }

      // ---- Functions
      case op::DefineFunction: case op::DefineFunction2: {
        size_t bodyEnd = next;
        Function* fn = DefineFunction(in, action == op::DefineFunction2, next, bodyEnd);
        // An anonymous function is an expression value left on the stack. A named one becomes a
        // local, placed as DefineLocal places it.
        if (fn->code->name.empty()) Push(Value::Obj(fn));
        else DefineLocal(Intern(fn->code->name), Value::Obj(fn));
        // Execution resumes after the body, which runs only when the function is called.
        pc = bodyEnd;
        continue;
      }
      case op::CallFunction: {
        Str* name = PopStr();
        const PoppedArgs args = PopArgs();
        Str* key = vm.Key(name);
        // Calling super by name calls the superclass constructor, through an unnamed method call
        // on a new super object.
        if (key == vm.names_->super_) {
          Push(CallMethod(Super(), Value(), args.View()));
          break;
        }
        // A function found on a with-block's object or at a path's end is
        // called as that object's method.
        Object* self = f.target;
        const Value fn = vm.GetVariable(f, name, &self);
        // self starts as the current target, so a plain call gets the timeline clip as this unless
        // GetVariable reports another owner.
        Push(vm.Call(fn, Value::Obj(self), args.View()));
        break;
      }
      case op::CallMethod: {
        const Value name = Pop();
        const Value obj = Pop();
        const PoppedArgs args = PopArgs();
        // obj stays rooted while the call runs script, for the object check below.
        Vm::TempRoots keep(vm, {obj});
        Push(CallMethod(obj, name, args.View()));
        if (!obj.IsObject()) {  // as NewMethod
          pc = next;
          continue;
        }
        break;
      }
      case op::Return:
        // An empty frame stack returns undefined.
        f.result = Pop();
        return Exit::Return;

      // ---- Control flow
      case op::Jump:
      case op::If: {
        // The offset counts bytes from the action after this one.
        const int16_t offset = in.S16();
        if (action == op::If && !vm.ToBoolean(Pop())) break;
        // E.g. next = 100 and offset -20 jump to 80.
        const size_t target = static_cast<size_t>(static_cast<ptrdiff_t>(next) + offset);
        // Collects only at a backward jump, where loops come round, and only while nativeDepth_ is
        // 0. A loop that keeps allocating is then collected once the heap wants it.
        if (offset < 0 && vm.nativeDepth_ == 0 && vm.heap_.WantsCollection()) vm.Collect();
        pc = target;
        continue;
      }
      case op::With: {
        const uint16_t size = in.U16();
        Object* obj = vm.ToObject(Pop());
        if (!obj) {  // with(undefined) and with(null) skip their block
          pc = next + size;
          continue;
        }
        // Made before outer is saved. Otherwise locals first created inside the block would be
        // lost when outer is restored.
        vm.NeedLocals(f);
        Scope* outer = f.scope;
        f.scope = vm.heap_.New<Scope>(outer, obj, ScopeKind::With);
        // The block runs as a nested Run. A throw passes through without restoring the scope;
        // RunTry restores it.
        const Exit e = Run(next, next + size);
        f.scope = outer;
        if (e == Exit::Return) return e;
        // A jump out of the block continues at f.pc in this loop, which may hand it further out.
        pc = e == Exit::Jump ? f.pc : next + size;
        continue;
      }
      case op::Try: {
        size_t after = next;
        const Exit e = RunTry(in, next, after);
        if (e == Exit::Return) return e;
        pc = e == Exit::Jump ? f.pc : after;
        continue;
      }
      case op::Throw: {
        const Value v = Pop();
        // Unwinds to the nearest RunTry or to the top-level run.
        throw ScriptThrow{v};
      }

      // ---- The timeline and the player
      case op::NextFrame: if (f.target) vm.host_.NextFrame(f.target); break;
      case op::PrevFrame: if (f.target) vm.host_.PrevFrame(f.target); break;
      case op::Play: if (f.target) vm.host_.Play(f.target); break;
      case op::Stop: if (f.target) vm.host_.Stop(f.target); break;
      case op::ToggleQuality: vm.host_.ToggleQuality(); break;
      case op::StopSounds: vm.host_.StopSounds(); break;
      case op::GotoFrame: {
        const uint16_t frame = in.U16();
        // This operand is already 0-based, unlike the numbers GotoFrame2 reads from the stack.
        if (f.target) vm.host_.GotoFrame(f.target, frame, false);
        break;
      }
      case op::GoToLabel: {
        const std::string label(in.String());
        if (f.target) vm.host_.GotoLabel(f.target, label, false);
        break;
      }
      case op::GotoFrame2: {
        const uint8_t flags = in.U8();
        // Flag bit 1 plays after the jump. Flag bit 2 adds a bias, read from the operands, to the
        // frame number.
        const int bias = flags & 2 ? in.U16() : 0;
        GotoFrameValue(Pop(), flags & 1, bias);
        break;
      }
      case op::WaitForFrame: case op::WaitForFrame2: {
        int frame;
        // WaitForFrame's operand is used as it is; WaitForFrame2 takes a 1-based frame from the
        // stack.
        if (action == op::WaitForFrame) frame = in.U16();
        else frame = ToFrameInt(PopNumber()) - 1;
        const uint8_t skip = in.U8();
        // If the frame is loaded, execution goes on with the next action. Otherwise the given
        // count of following actions is skipped, stepping over each action's operands, without
        // going past the block's end.
        if (f.target && vm.host_.FrameLoaded(f.target, frame)) break;
        pc = next;
        for (int i = 0; i < skip && pc + 1 <= end; ++i) {
          const uint8_t a = static_cast<uint8_t>(code[pc]);
          if (a < 0x80) ++pc;
          else if (pc + 3 <= code.size()) pc += 3 + (static_cast<uint8_t>(code[pc + 1]) | static_cast<uint8_t>(code[pc + 2]) << 8);
          else pc = end;
        }
        continue;
      }
      // The operand is a literal path, handled like a path taken from the stack.
      case op::SetTarget: SetTarget(String(std::string(in.String()))); break;
      case op::SetTarget2: SetTarget(Pop()); break;
      case op::Call: {
        const Value frame = Pop();
        if (f.target) vm.host_.CallFrame(f.target, frame);
        break;
      }
      case op::GetURL: {
        const std::string url(in.String());
        const std::string window(in.String());
        GetUrl(url, window, 0, false, false);
        break;
      }
      case op::GetURL2: {
        const uint8_t flags = in.U8();
        const std::string window = vm.ToString(Pop());
        const std::string url = vm.ToString(Pop());
        // The top two bits give the method (0 none, 1 GET, 2 POST). Bit 2 loads into a target and
        // bit 1 loads variables.
        GetUrl(url, window, flags >> 6, flags & 2, flags & 1);
        break;
      }
      case op::CloneSprite: {
        const double depth = PopNumber();
        const std::string name = vm.ToString(Pop());
        Object* clip = ClipOrTarget(Pop());
        if (clip && std::isfinite(depth))  // depths span the 32-bit range; the host bounds them
          vm.host_.CloneSprite(clip, name, static_cast<int>(std::clamp(depth, -2147483648.0, 2147483647.0)));
        break;
      }
      case op::RemoveSprite: {
        Object* clip = ClipOrTarget(Pop());
        if (clip) vm.host_.RemoveSprite(clip);
        break;
      }
      case op::StartDrag: {
        Object* clip = ClipOrTarget(Pop());
        const bool lockCenter = vm.ToBoolean(Pop());
        const bool constrained = vm.ToBoolean(Pop());
        double rect[4];
        if (constrained) {
          rect[3] = PopNumber();  // bottom
          rect[2] = PopNumber();  // right
          rect[1] = PopNumber();  // top
          rect[0] = PopNumber();  // left
        }
        if (clip) vm.host_.StartDrag(clip, lockCenter, constrained ? rect : nullptr);
        break;
      }
      case op::EndDrag: vm.host_.StopDrag(); break;
      case op::Trace: {
        const Value v = Pop();
        vm.TraceValue(v);
        break;
      }
      // Whole milliseconds.
      case op::GetTime: PushNumber(std::floor(vm.host_.NowMs())); break;
      case op::RandomNumber: {
        const double max = PopNumber();
        // Gives a number in [0, max) when max is at least 1, with max capped at 2^32−1 and cut to
        // an integer; below 1, or NaN, gives 0. E.g. max 6.7 takes the remainder by 6.
        PushNumber(max >= 1 ? vm.NextRandom() % static_cast<uint32_t>(std::min(max, 4294967295.0)) : 0);
        break;
      }
      // The arguments are popped and dropped.
      case op::FSCommand2: PopArgs(); break;
      default: break;  // unknown actions are skipped, as Flash Player does
    }
    // After an action that may have removed the running clip, the block stops as if it had reached
    // End.
    if (MayRemoveClips(action) && TargetGone()) return Exit::End;
    pc = next;
  }
}

Exit Interpreter::RunTry(Operands& in, size_t next, size_t& after) {
  // The header holds the flags, three block sizes, then the catch register or the catch name. The
  // try, catch and finally blocks follow this action in that order, and after lies past all three.
  const uint8_t flags = in.U8();
  const size_t trySize = in.U16(), catchSize = in.U16(), finallySize = in.U16();
  const bool hasCatch = flags & 1, hasFinally = flags & 2, catchInRegister = flags & 4;
  uint8_t catchRegister = 0;
  Str* catchName = nullptr;
  if (catchInRegister) catchRegister = in.U8();
  else catchName = Intern(in.String());
  const size_t catchStart = next + trySize, finallyStart = catchStart + catchSize;
  after = finallyStart + finallySize;

  // A throw drops what the try block pushed; what it popped stays popped.
  const size_t stack = vm.stack_.size();
  vm.NeedLocals(f);  // the scope saved here must hold the locals made inside
  // Only ever shrinks the stack, and never below the frame's base.
  const auto unwind = [&] { vm.stack_.resize(std::min(vm.stack_.size(), std::max(stack, f.stackBase))); };
  // Saved so that a throw out of a With or tellTarget inside the try puts the scope and target
  // back.
  Scope* scope = f.scope;
  Object* target = f.target;
  std::optional<Value> pending;  // rethrown once the finally block ran
  Exit e = Exit::End;
  try {
    e = Run(next, catchStart);
  } catch (const ScriptThrow& t) {
    unwind();
    f.scope = scope;
    f.target = target;
    if (!hasCatch) {
      // With neither catch nor finally, the throw goes on out unchanged.
      if (!hasFinally) throw;
      // Held until the finally block has run.
      pending = t.value;
    } else {
      // The caught value goes into a register, or is defined as a local under the catch name.
      if (catchInRegister) Register(catchRegister) = t.value;
      else DefineLocal(catchName, t.value);
      try {
        e = Run(catchStart, finallyStart);
      } catch (const ScriptThrow& again) {
        // With a finally, a throw from the catch block also waits for the finally; without one it
        // goes straight out.
        if (!hasFinally) throw;
        unwind();
        f.scope = scope;
        pending = again.value;
      }
    }
  }
  if (hasFinally) {
    // The pending value and the return value stay rooted while finally runs script.
    Vm::TempRoots keep(vm, {pending.value_or(Value()), f.result});
    // A result set in try or catch survives a finally that ends normally. A finally that returns
    // or jumps replaces the result and drops the pending throw.
    const Value result = f.result;
    const Exit fe = Run(finallyStart, after);
    if (fe != Exit::End) {
      pending.reset();  // a return or jump out of finally wins
      e = fe;
    } else {
      f.result = result;
    }
  }
  if (pending) throw ScriptThrow{*pending};
  return e;
}

// ---- Entry points

bool Vm::RunActions(std::string_view code, Object* clip) {
  bool ok;
  RunTopLevel([&] {
    Frame f;
    f.code = code;
    f.self = Value::Obj(clip);
    f.target = f.baseTarget = clip;
    // Each run makes a new Global scope; with a clip, the clip's Target scope sits inside it.
    Scope* global = heap_.New<Scope>(nullptr, global_, ScopeKind::Global);
    f.scope = f.baseScope = clip ? heap_.New<Scope>(global, clip, ScopeKind::Target) : global;
    // The stack and registers are shared. This frame's share starts at their current ends and is
    // cut back when the run finishes; an action block gets four registers.
    f.stackBase = stack_.size();
    f.regBase = registers_.size();
    f.regCount = 4;
    registers_.resize(f.regBase + 4);
    frames_.push_back(&f);
    Interpreter{*this, f}.Run(0, code.size());
    frames_.pop_back();
    stack_.resize(f.stackBase);
    registers_.resize(f.regBase);
    return Value();
  }, &ok);
  return ok;
}

Value Vm::ExecuteFunction(Function* fn, const Value& self, const Args& args, Object* superBase) {
  // Frames of every kind count toward maxCallDepth.
  if (frames_.size() >= static_cast<size_t>(limits_.maxCallDepth))
    Abort("256 levels of recursion were exceeded");
  const FunctionCode& code = *fn->code;
  Frame f;
  f.code = code.code;
  f.pool = fn->pool;
  f.self = self;
  f.callee = fn;
  f.superBase = superBase;
  // Up to SWF 5 a function acts on the timeline that calls it.
  f.target = f.baseTarget = version_ <= 5 && !frames_.empty() ? frames_.back()->target : fn->target;
  f.stackBase = stack_.size();
  f.regBase = registers_.size();
  // DefineFunction2 declares its register count; other functions get four.
  f.regCount = code.isFunction2 ? code.registers : 4;
  registers_.resize(f.regBase + f.regCount);
  f.scope = f.baseScope = fn->scope;  // the locals' scope comes with the first local
  frames_.push_back(&f);
  // Read before the guard below clears constructing_. The guard restores constructing_ when the
  // call ends.
  f.constructing = Constructing(self);
  struct Leave {
    Vm& vm;
    Frame& f;
    Object* constructing;
    // Runs on return and on a throw or abort alike, restoring the shared stack, registers and
    // constructing_.
    ~Leave() {
      vm.frames_.pop_back();
      vm.stack_.resize(f.stackBase);
      vm.registers_.resize(f.regBase);
      vm.constructing_ = constructing;
    }
  } leave{*this, f, std::exchange(constructing_, nullptr)};  // `new` is not for its callees

  const uint16_t flags = code.isFunction2 ? code.flags : 0;
  // For DefineFunction2, a value is wanted when it is preloaded or not suppressed. A plain
  // function always wants it.
  const auto wants = [&](uint16_t preload, uint16_t suppress) {
    return code.isFunction2 ? (flags & preload) != 0 || !(flags & suppress) : true;
  };
  // E.g. with kPreloadThis set, ownsThis is false, so `this` by name is looked up through the
  // scope chain.
  f.ownsThis = !(flags & (op::kPreloadThis | op::kSuppressThis));
  f.ownsSuper = !(flags & (op::kPreloadSuper | op::kSuppressSuper));
  // Preloaded values fill registers from 1 in the fixed order below, each set flag taking the next
  // register. E.g. this and _root preloaded put this in 1 and _root in 2.
  size_t reg = 1;
  const auto preload = [&](uint16_t bit, const Value& v) {
    // A register past the declared count is not written, but it still uses up its number.
    if ((flags & bit) && reg < f.regCount) registers_[f.regBase + reg] = v;
    if (flags & bit) ++reg;
  };
  if (wants(op::kPreloadArguments, op::kSuppressArguments)) {
    // An array copy of the arguments, with hidden callee and caller links.
    f.arguments = NewArray(std::vector<Value>(args.begin(), args.end()));
    f.arguments->AddOwn(names_->callee, names_->callee, Value::Obj(fn), kDontEnum);
    // The caller is the function of the frame below; it is null when an action block made the
    // call.
    Function* caller = frames_.size() >= 2 ? frames_[frames_.size() - 2]->callee : nullptr;
    f.arguments->AddOwn(names_->caller, names_->caller, Value::Obj(caller), kDontEnum);
  }
  if (code.isFunction2) {
    // Suppressing wins over preloading for this and super: the register
    // is taken and left undefined.
    preload(op::kPreloadThis, flags & op::kSuppressThis ? Value() : self);
    preload(op::kPreloadArguments, Value::Obj(f.arguments));
    // super and _parent build their values only when their flag is set, since each costs an
    // allocation or a lookup.
    if (flags & op::kPreloadSuper)
      preload(op::kPreloadSuper, flags & op::kSuppressSuper ? Value() : Value::Obj(heap_.New<SuperObject>(superBase, self)));
    preload(op::kPreloadRoot, Value::Obj(host_.Level(0)));
    if (flags & op::kPreloadParent)
      preload(op::kPreloadParent, f.target ? GetMember(Value::Obj(f.target), names_->parent) : Value());
    preload(op::kPreloadGlobal, Value::Obj(global_));
  }
  // When arguments is made but not preloaded into a register, it becomes a local by name.
  if (f.arguments && !(flags & op::kPreloadArguments)) {
    NeedLocals(f);
    f.activation->AddOwn(names_->arguments, names_->arguments, Value::Obj(f.arguments));
  }
  for (size_t i = 0; i < code.params.size(); ++i) {
    const FunctionCode::Param& p = code.params[i];
    // Register 0 means the parameter is a named local. A register past the count drops the
    // argument.
    if (p.reg != 0) {
      if (p.reg < f.regCount) registers_[f.regBase + p.reg] = args[i];
    } else {
      NeedLocals(f);
      SetMember(Value::Obj(f.activation), p.name, args[i]);
    }
  }
  Interpreter{*this, f}.Run(0, f.code.size());
  return f.result;
}

// A function's locals object and its scope, made when the function first
// defines a local, captures its scope or builds on it: most calls of code
// that keeps its locals in registers never do. Until then, lookups through
// the missing, empty scope would find nothing anyway.
void Vm::NeedLocals(Frame& f) {
  // Only function frames get locals; a top-level frame defines into its Target scope.
  if (!f.callee || f.activation) return;
  f.activation = heap_.New<Object>(nullptr);
  // Both scope and baseScope move to the new chain, so SetTarget and RunTry, which rebuild from
  // baseScope, keep the locals.
  f.scope = f.baseScope = heap_.New<Scope>(f.baseScope, f.activation, ScopeKind::Local);
}

bool Vm::InConstructor() const {
  // The innermost function frame decides; action-block frames are passed over.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    if ((*it)->callee) return (*it)->constructing;
  return false;
}

// ---- Variables: scope chains and target paths

namespace {
// Any colon, slash or dot makes a name a path.
bool HasPathSyntax(std::string_view s) { return s.find_first_of(":/.") != std::string_view::npos; }

// _levelN: N, or -1.
int LevelNumber(std::string_view s) {
  // E.g. "_level3" gives 3, while "_level" and "_level3a" give -1. The limit on n stops the digits
  // before int overflow.
  if (!StartsWithNoCase(s, "_level") || s.size() == 6) return -1;
  int n = 0;
  for (char c : s.substr(6)) {
    if (c < '0' || c > '9' || n > 100000) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}
}  // namespace

Object* Vm::CurrentTarget() const { return frames_.empty() ? nullptr : frames_.back()->target; }

// Empty for null, or for a clip with no string form.
std::string Vm::TargetPathOf(Object* clip) {
  std::string path;
  if (clip && clip->StringForm(*this, path)) return path;
  return "";
}

// One name of a target path, from `cur`.
Object* Vm::PathStep(Object* cur, std::string_view segment) {
  // Level names come first, then _root, _global and this by key, then children and members.
  if (const int level = LevelNumber(segment); level >= 0) return host_.Level(level);
  Str* key = Key(segment);
  if (key == names_->root) return host_.Level(0);
  if (key == names_->global) return global_;
  if (key == names_->this_) return cur;
  // A clip's children win over its variables of the same name.
  Value child;
  if (cur->GetNative(*this, key, child) && child.IsObject()) return child.AsObject();
  return GetMember(Value::Obj(cur), key).ObjectOrNull();
}

// A leading slash starts at level 0. After that, ".." steps to the parent, and names split by
// slash or dot step down. E.g. "/a/../b" goes root, a, root, b.
Object* Vm::ResolveTarget(Object* from, std::string_view path) {
  Object* cur = from;
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    cur = host_.Level(0);
    i = 1;
  }
  while (cur && i < path.size()) {
    // ".." is checked first, so it is never read as two dots around an empty name.
    if (path.compare(i, 2, "..") == 0) {
      cur = GetMember(Value::Obj(cur), names_->parent).ObjectOrNull();
      i += 2;
    } else {
      const size_t stop = path.find_first_of("/.", i);
      const std::string_view segment = path.substr(i, stop == std::string_view::npos ? std::string_view::npos : stop - i);
      i = stop == std::string_view::npos ? path.size() : stop;
      // Empty segments from doubled separators are skipped. A step that finds nothing leaves cur
      // null and ends the walk.
      if (!segment.empty()) cur = PathStep(cur, segment);
    }
    // A separator is consumed unless it begins "..". So "a.." reads as a, then its parent.
    if (i < path.size() && (path[i] == '/' || path[i] == '.') && path.compare(i, 2, "..") != 0) ++i;
  }
  return cur;
}

// Dot syntax ("a.b.c"): the first name is a child of the timeline or a
// variable, the rest members.
Object* Vm::DotPath(Frame& f, std::string_view path) {
  // E.g. in "a.b", a is looked up first as a child clip of the target, then as a variable; b is
  // then resolved from it as a target path.
  const size_t dot = path.find('.');
  const std::string_view first = path.substr(0, dot);
  Value child;
  Object* obj = f.target && f.target->GetNative(*this, Key(first), child) && child.IsObject()
                    ? child.AsObject()
                    : GetVariable(f, heap_.Intern(first)).ObjectOrNull();
  if (obj && dot != std::string_view::npos) obj = ResolveTarget(obj, path.substr(dot + 1));
  return obj;
}

Value Vm::GetVariable(Frame& f, Str* name, Object** owner) {
  const std::string_view text = name->text;
  if (HasPathSyntax(text)) {
    const size_t colon = text.rfind(':');
    size_t split = colon;
    if (split == std::string_view::npos) {
      // The variable after a path's last dot ("a/b.c"), unless the dot is
      // part of "..".
      const size_t dot = text.rfind('.'), slash = text.rfind('/');
      if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) && dot + 1 < text.size() &&
          (dot == 0 || text[dot - 1] != '.'))
        split = dot;
    }
    // With no variable part, the whole name is a target path and the clip itself is the value,
    // e.g. "/a/b".
    if (split == std::string_view::npos) return Value::Obj(ResolveTarget(f.target, text));
    const std::string_view path = text.substr(0, split), var = text.substr(split + 1);
    Object* obj;
    // A pure dot path uses DotPath for its clip part. Slash and colon paths resolve from the
    // target, and an empty path means the target itself.
    if (colon == std::string_view::npos && path.find('/') == std::string_view::npos && !path.empty() && path[0] != '.') {
      obj = DotPath(f, path);
    } else {
      obj = path.empty() ? f.target : ResolveTarget(f.target, path);
    }
    if (!obj) return Value();
    // Reports the clip that owns the variable, so a function found at a path's end is called on
    // that clip.
    if (owner) *owner = obj;
    return GetMember(Value::Obj(obj), Key(var));
  }
  Str* key = Key(name);
  // Names with a special meaning come before the scope chain: a function's own this and super,
  // _global, _root and _levelN.
  if (f.callee && f.ownsThis && key == names_->this_) return f.self;
  if (key == names_->global) return Value::Obj(global_);
  if (key == names_->root) return Value::Obj(host_.Level(0));
  if (f.callee && f.ownsSuper && key == names_->super_) return Value::Obj(heap_.New<SuperObject>(f.superBase, f.self));
  if (const int level = LevelNumber(text); level >= 0) return Value::Obj(host_.Level(level));
  Value out;
  for (Scope* s = f.scope; s; s = s->parent) {
    if (s->kind == ScopeKind::Global && version_ < 5) continue;  // SWF 4 knows no globals (NaN, Infinity)
    if (s->object && Lookup(s->object, key, Value::Obj(s->object), out)) {
      // Only a With scope reports its object as the owner.
      if (owner && s->kind == ScopeKind::With) *owner = s->object;
      return out;
    }
  }
  // `this` a script has not set: the action block's clip, and from SWF 6
  // also inside a function that gave up its own `this`.
  if (key == names_->this_) {
    if (!f.callee) return f.self;
    if (version_ >= 6) return Value::Obj(f.baseTarget);
  }
  return Value();
}

void Vm::SetVariable(Frame& f, Str* name, const Value& v) {
  const std::string_view text = name->text;
  if (HasPathSyntax(text)) {
    const size_t colon = text.rfind(':');
    // With a path, the variable after the last colon or dot is set on the clip that the part
    // before it names; a clip that is not found sets nothing. A path with slashes only falls
    // through to the plain-name case.
    const size_t split = colon != std::string_view::npos ? colon : text.rfind('.');
    if (split != std::string_view::npos) {
      const std::string_view path = text.substr(0, split);
      Object* obj = nullptr;
      if (colon == std::string_view::npos && path.find('/') == std::string_view::npos && !path.empty()) {
        obj = DotPath(f, path);
      } else {
        obj = path.empty() ? f.target : ResolveTarget(f.target, path);
      }
      if (obj) SetMember(Value::Obj(obj), heap_.Intern(text.substr(split + 1)), v);
      return;
    }
  }
  Str* key = Key(name);
  if (f.callee && f.ownsThis && key == names_->this_) {
    f.self = v;  // a function's `this` is one of its locals
    return;
  }
  for (Scope* s = f.scope; s; s = s->parent) {
    if (!s->object) continue;
    // Assignment goes to the first scope that already has the name, or else to the first Target or
    // Global scope reached. A new variable therefore lands on a timeline or the globals, never in
    // a function's locals or a with object.
    if (s->kind == ScopeKind::Target || s->kind == ScopeKind::Global || HasProperty(s->object, key)) {
      SetMember(Value::Obj(s->object), name, v);
      return;
    }
  }
}

}  // namespace avm1
