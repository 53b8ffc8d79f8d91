// The script side of a text field: the TextField properties a placed edit
// text answers, read from and written to its laid-out field (swf/editText),
// and its formats as TextFormat objects.
#pragma once

#include "avm1/vm.h"
#include "swf/editText.h"

namespace swf {

// A TextField property of `field` by name; false for a name it does not have.
bool GetTextProperty(avm1::Vm& vm, TextField& field, avm1::Str* key, avm1::Value& out);
// Writes one; false for a name it does not have.
bool SetTextProperty(avm1::Vm& vm, TextField& field, avm1::Str* key, const avm1::Value& v);

// The TextFormat class, and the methods of `textPrototype` that use it
// (getTextFormat, setTextFormat, getNewTextFormat, setNewTextFormat).
void InstallTextFormat(avm1::Vm& vm, avm1::Object* textPrototype);

}  // namespace swf
