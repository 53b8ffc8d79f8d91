// TextSnapshot: the static text a clip shows, as characters scripts can
// read and search. It is taken when made: the clip's static texts in depth
// order, each glyph as the character its font maps it to, with a line break
// between texts and wherever a glyph starts a new line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "swf/htmlText.h"
#include "swf/player.h"
#include "swf/scriptClip.h"
#include "swf/scriptTextSnapshot.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

namespace {

struct Snapshot final : avm1::NativeState {
  std::u32string chars;
  std::vector<bool> newLine;  // the character starts a line, after the first one
  size_t Bytes() const override { return sizeof(Snapshot) + chars.capacity() * 4 + newLine.capacity() / 8; }
};

Snapshot* SnapshotOf(const Value& v) {
  avm1::Object* o = v.ObjectOrNull();
  return o ? dynamic_cast<Snapshot*>(o->state.get()) : nullptr;
}

void Collect(const Document& doc, const DisplayObject& clip, Snapshot& out) {
  if (!clip.clip) return;
  for (const auto& [depth, child] : clip.clip->list) {
    if (!child.ch || child.ch->kind != CharacterKind::Text) continue;
    bool first = true;  // of this text
    double lineY = 0;
    for (const TextGlyph& g : child.ch->text->glyphs) {
      const Character* fontCh = doc.Find(g.fontId);
      const Font* font = fontCh && fontCh->kind == CharacterKind::Font ? fontCh->font.get() : nullptr;
      if (!font || g.glyph >= font->codes.size()) continue;
      out.newLine.push_back(first ? !out.chars.empty() : g.y != lineY);
      out.chars.push_back(font->codes[g.glyph]);
      first = false;
      lineY = g.y;
    }
  }
}

// A position argument: the number toward zero, 0 for NaN.
double Position(Vm& vm, const Value& v) {
  const double d = vm.ToNumber(v);
  return std::isnan(d) ? 0 : std::trunc(d);
}

std::u32string Lower(std::u32string s) {
  for (char32_t& c : s)
    if (c < 128) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
  return s;
}

// getText(start, end[, includeLineEndings]): from start (kept inside the
// text) to end, at least one character.
Value GetText(Vm& vm, const Value& self, const Args& args) {
  Snapshot* s = SnapshotOf(self);
  if (!s || args.size() < 2 || args.size() > 3) return Value();
  const double count = static_cast<double>(s->chars.size());
  if (count == 0) return vm.NewString("");
  const double start = std::clamp(Position(vm, args[0]), 0.0, count - 1);
  const double end = std::clamp(Position(vm, args[1]), start + 1, count);
  const bool lineEnds = vm.ToBoolean(args[2]);
  std::u32string out;
  const auto first = static_cast<size_t>(start), last = static_cast<size_t>(end);
  for (size_t i = first; i < last; ++i) {
    if (lineEnds && i > first && s->newLine[i]) out.push_back(U'\n');
    out.push_back(s->chars[i]);
  }
  return vm.NewString(EncodeUtf8(out));
}

// findText(start, text, caseSensitive): where `text` first starts at or after start; -1 when nowhere.
Value FindText(Vm& vm, const Value& self, const Args& args) {
  Snapshot* s = SnapshotOf(self);
  if (!s || args.size() != 3) return Value();
  const double start = Position(vm, args[0]);
  std::u32string text = DecodeText(vm.ToString(args[1]), true);
  if (start < 0 || text.empty() || start >= static_cast<double>(s->chars.size())) return Value::Number(-1);
  std::u32string chars = s->chars;
  if (!vm.ToBoolean(args[2])) {
    chars = Lower(chars);
    text = Lower(text);
  }
  const size_t at = chars.find(text, static_cast<size_t>(start));
  return Value::Number(at == std::u32string::npos ? -1 : static_cast<double>(at));
}

struct MethodEntry {
  const char* name;
  avm1::NativeFn fn;
};

// In Flash Player's order; selection is not kept, so nothing is ever selected.
const MethodEntry kMethods[] = {
    {"getCount", [](Vm&, const Value& self, const Args&) {
       Snapshot* s = SnapshotOf(self);
       return s ? Value::Number(static_cast<double>(s->chars.size())) : Value();
     }},
    {"setSelected", [](Vm&, const Value&, const Args&) { return Value(); }},
    {"getSelected", [](Vm&, const Value& self, const Args& args) {
       return SnapshotOf(self) && args.size() >= 2 ? Value::Bool(false) : Value();
     }},
    {"getText", GetText},
    {"getSelectedText", [](Vm& vm, const Value& self, const Args&) {
       return SnapshotOf(self) ? vm.NewString("") : Value();
     }},
    {"hitTestTextNearPos", [](Vm&, const Value& self, const Args& args) {
       return SnapshotOf(self) && args.size() >= 2 ? Value::Number(-1) : Value();
     }},
    {"findText", FindText},
    {"setSelectColor", [](Vm&, const Value&, const Args&) { return Value(); }},
    {"getTextRunInfo", [](Vm& vm, const Value& self, const Args& args) {
       return SnapshotOf(self) && args.size() >= 2 ? Value::Obj(vm.NewArray()) : Value();
     }},
};

}  // namespace

void InstallTextSnapshot(Vm& vm, avm1::Object* clipPrototype) {
  avm1::Object* proto = vm.NewObject();
  for (const MethodEntry& m : kMethods) vm.DefineMethod(proto, m.name, m.fn, 0);
  vm.DefineClass("TextSnapshot", [](Vm& vm, const Value& self, const Args& args) {
    avm1::Object* obj = self.ObjectOrNull();
    auto* clip = dynamic_cast<ClipObject*>(args[0].ObjectOrNull());
    if (!obj || !clip || !clip->display()) return Value();
    auto snapshot = std::make_unique<Snapshot>();
    Collect(static_cast<Player&>(vm.host()).document(), *clip->display(), *snapshot);
    vm.heap().Charge(snapshot->Bytes());
    obj->state = std::move(snapshot);
    return Value();
  }, proto);
  // Made through whatever _global.TextSnapshot is when asked.
  vm.DefineMethod(clipPrototype, "getTextSnapshot", [](Vm& vm, const Value& self, const Args&) {
    const Value ctor = vm.GetMember(Value::Obj(vm.Global()), "TextSnapshot");
    return vm.Construct(ctor, Args(&self, 1));
  });
}

}  // namespace swf
