// One activation of an action block or a script function.
#pragma once

#include <memory>
#include <string_view>

#include "avm1/object.h"

namespace avm1 {

struct Frame {
  std::string_view code;
  std::shared_ptr<const ConstantPool> pool;
  Scope* scope = nullptr;      // innermost first; with-blocks push onto it
  Scope* baseScope = nullptr;  // the chain the frame started with
  Object* target = nullptr;    // tellTarget's clip: frame actions go there
  Object* baseTarget = nullptr;
  Value self;
  Function* callee = nullptr;
  Object* superBase = nullptr;  // where `super` looks from
  Object* activation = nullptr; // locals; null at the top level and until a function makes one (Vm::NeedLocals)
  Object* arguments = nullptr;
  // Whether `this` and `super` are the function's own names; a
  // DefineFunction2 that preloads or suppresses them leaves them to the
  // scope chain.
  bool ownsThis = false;
  bool ownsSuper = false;
  bool constructing = false;  // called by `new`
  size_t regBase = 0;
  size_t regCount = 0;
  size_t stackBase = 0;
  Value result;
  size_t pc = 0;  // where a jump left a nested block (with, try)
};

}  // namespace avm1
