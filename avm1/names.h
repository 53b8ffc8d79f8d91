// Interned names the interpreter and the built-ins look up often.
#pragma once

#include "avm1/heap.h"

namespace avm1 {

// Each X(field, text) pairs a Names member with its text, so a name added to this one list appears
// wherever the list is expanded.
#define AVM1_NAMES(X)                                                                     \
  X(prototype, "prototype") X(proto, "__proto__") X(constructor, "constructor")           \
  X(constructor2, "__constructor__") X(length, "length") X(this_, "this")                 \
  X(arguments, "arguments") X(super_, "super") X(global, "_global") X(root, "_root")      \
  X(parent, "_parent") X(toString, "toString") X(valueOf, "valueOf")                      \
  X(resolve, "__resolve") X(callee, "callee") X(caller, "caller") X(message, "message")   \
  X(name, "name") X(empty, "")

struct Names {
// Only the field half is used here, giving one Str pointer per entry that stays null until
// assigned.
#define AVM1_NAME_FIELD(field, text) Str* field = nullptr;
  AVM1_NAMES(AVM1_NAME_FIELD)
#undef AVM1_NAME_FIELD
};

}  // namespace avm1
