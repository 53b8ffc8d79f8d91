// A small assembler for action blocks, for tests and benchmarks: each call
// appends one action; labels patch jump offsets once bound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "avm1/opcodes.h"

namespace avm1test {

class Asm {
 public:
  struct Label {
    size_t id;
  };

  Asm& Op(uint8_t code);
  Asm& Raw(uint8_t code, const std::string& data);
  Asm& Str(std::string_view s);
  Asm& Num(double d);
  Asm& Int(int32_t i);
  Asm& Bool(bool b);
  Asm& Null();
  Asm& Undefined();
  Asm& Reg(uint8_t r);
  Asm& Const(uint16_t index);
  Asm& Pool(const std::vector<std::string>& strings);
  Asm& Store(uint8_t r);  // StoreRegister
  Asm& Call(std::string_view name, int args);  // push count, name; CallFunction
  Asm& Method(std::string_view name, int args);  // obj already pushed; CallMethod
  Asm& Trace() { return Op(avm1::op::Trace); }

  Label NewLabel();
  Asm& Bind(Label l);
  Asm& Jump(Label l);
  Asm& If(Label l);

  // DefineFunction2: params as (register, name), register 0 for a local.
  Asm& Function2(std::string_view name, const std::vector<std::pair<uint8_t, std::string>>& params,
                 uint8_t registers, uint16_t flags, const Asm& body);
  Asm& Function(std::string_view name, const std::vector<std::string>& params, const Asm& body);

  // The block, its labels patched, without the closing End action.
  std::string Body() const;
  // The block with its End action: what a DoAction tag holds.
  std::string Bytes() const { return Body() + std::string(1, '\0'); }

 private:
  Asm& Push(const std::string& item);
  std::string code_;
  std::vector<size_t> labels_;                    // bound offsets, npos when not yet
  std::vector<std::pair<size_t, size_t>> jumps_;  // (offset of the S16, label)
};

}  // namespace avm1test
