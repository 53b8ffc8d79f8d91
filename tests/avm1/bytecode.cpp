/*
 * An assembler for the tests' action blocks. Each builder call appends encoded bytes to code_ and
 * returns the Asm, so calls chain. The push helpers wrap a type byte and a value in a Push action
 * through Raw, which writes the opcode, a 16-bit little-endian length and the data. Jump and If
 * are written with a zero offset and noted in jumps_; Body patches those offsets from labels_ on a
 * copy, so every label a jump names must be bound before Body runs. Function and Function2 put a
 * body Asm's patched code right after their definition record.
 */
#include "tests/avm1/bytecode.h"

#include <cstring>
#include <stdexcept>

namespace avm1test {

namespace {

// Little-endian: 0x1234 becomes the bytes 0x34 then 0x12; U32 writes its low half first.
std::string U16(uint32_t v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)}; }
std::string U32(uint32_t v) { return U16(v & 0xffff) + U16(v >> 16); }
std::string Cstr(std::string_view s) { return std::string(s) + '\0'; }

}  // namespace

Asm& Asm::Op(uint8_t code) {
  code_.push_back(static_cast<char>(code));
  return *this;
}

// The length counts only `data`, not the opcode or the length itself: a Push of a type byte and
// four bytes writes a length of 5.
Asm& Asm::Raw(uint8_t code, const std::string& data) {
  code_.push_back(static_cast<char>(code));
  code_ += U16(static_cast<uint32_t>(data.size())) + data;
  return *this;
}

Asm& Asm::Push(const std::string& item) { return Raw(avm1::op::Push, item); }
Asm& Asm::Str(std::string_view s) { return Push("\x00" + Cstr(s)); }
Asm& Asm::Num(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // The double's high 32 bits go first, each half little-endian, so the bytes are not simply the 8
  // bytes in memory order.
  return Push("\x06" + U32(static_cast<uint32_t>(bits >> 32)) + U32(static_cast<uint32_t>(bits)));
}
Asm& Asm::Int(int32_t i) { return Push("\x07" + U32(static_cast<uint32_t>(i))); }
Asm& Asm::Bool(bool b) { return Push(std::string("\x05") + (b ? '\x01' : '\x00')); }
Asm& Asm::Null() { return Push("\x02"); }
Asm& Asm::Undefined() { return Push("\x03"); }
Asm& Asm::Reg(uint8_t r) { return Push(std::string("\x04") + static_cast<char>(r)); }
Asm& Asm::Const(uint16_t index) {
  // Indices below 256 take the one-byte form; larger ones take the two-byte form.
  return index < 256 ? Push(std::string("\x08") + static_cast<char>(index)) : Push("\x09" + U16(index));
}
Asm& Asm::Pool(const std::vector<std::string>& strings) {
  // A 16-bit string count, then each string with its NUL.
  std::string data = U16(static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) data += Cstr(s);
  return Raw(avm1::op::ConstantPool, data);
}
// The register number is the only data byte; the value stays on the stack, which is why the tests
// Pop after Store.
Asm& Asm::Store(uint8_t r) { return Raw(avm1::op::StoreRegister, std::string(1, static_cast<char>(r))); }
// The count is pushed before the name, so the arguments must already be on the stack.
Asm& Asm::Call(std::string_view name, int args) {
  return Int(args).Str(name).Op(avm1::op::CallFunction);
}
Asm& Asm::Method(std::string_view name, int args) {
  // CallMethod pops the name, then the object, then the count: the caller
  // pushes the arguments, the count and the object; the name goes last.
  (void)args;
  return Str(name).Op(avm1::op::CallMethod);
}

Asm::Label Asm::NewLabel() {
  // npos marks the label as unbound until Bind gives it a position.
  labels_.push_back(std::string::npos);
  return Label{labels_.size() - 1};
}
Asm& Asm::Bind(Label l) {
  // The label points at the next action appended after this call.
  labels_[l.id] = code_.size();
  return *this;
}
Asm& Asm::Jump(Label l) {
  Raw(avm1::op::Jump, U16(0));
  // The offset is the last two bytes written, so its position is code_.size() - 2.
  jumps_.emplace_back(code_.size() - 2, l.id);
  return *this;
}
Asm& Asm::If(Label l) {
  Raw(avm1::op::If, U16(0));
  jumps_.emplace_back(code_.size() - 2, l.id);
  return *this;
}

Asm& Asm::Function2(std::string_view name, const std::vector<std::pair<uint8_t, std::string>>& params,
                    uint8_t registers, uint16_t flags, const Asm& body) {
  // The body's jump offsets are relative, so its bytes stay correct once they are copied in after
  // this definition.
  const std::string code = body.Body();
  std::string data = Cstr(name) + U16(static_cast<uint32_t>(params.size()));
  data.push_back(static_cast<char>(registers));
  data += U16(flags);
  for (const auto& [reg, param] : params) data += std::string(1, static_cast<char>(reg)) + Cstr(param);
  // The size of the body code, which follows the record rather than sitting inside it.
  data += U16(static_cast<uint32_t>(code.size()));
  Raw(avm1::op::DefineFunction2, data);
  code_ += code;
  return *this;
}

Asm& Asm::Function(std::string_view name, const std::vector<std::string>& params, const Asm& body) {
  const std::string code = body.Body();
  std::string data = Cstr(name) + U16(static_cast<uint32_t>(params.size()));
  for (const std::string& param : params) data += Cstr(param);
  data += U16(static_cast<uint32_t>(code.size()));
  Raw(avm1::op::DefineFunction, data);
  code_ += code;
  return *this;
}

std::string Asm::Body() const {
  std::string out = code_;
  for (const auto& [at, label] : jumps_) {
    if (labels_[label] == std::string::npos) throw std::logic_error("jump to an unbound label");
    // Offsets count from the end of the two offset bytes, that is, from the next action. Offset
    // bytes at 13 and a label at 20 give 20 - 15 = 5; offset bytes at 30 and a label at 4 give
    // -28, stored as 0xFFE4.
    const auto offset = static_cast<int32_t>(labels_[label]) - static_cast<int32_t>(at + 2);
    out.replace(at, 2, U16(static_cast<uint16_t>(offset)));
  }
  return out;
}

}  // namespace avm1test
