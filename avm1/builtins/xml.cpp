// XMLNode and XML: a tree of nodes a movie builds or parses from text, and
// the text form it prints back. Nodes are script objects whose place in the
// tree is native state; the tree's properties are accessors on
// XMLNode.prototype, as in Flash Player. Loading and sending are refused.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "avm1/builtins/builtins.h"
#include "avm1/text.h"

namespace avm1 {

namespace {

// These are the numbers the nodeType accessor reports. The XMLNode constructor stores text as the
// name only for kElement; for any other type it stores the text as the value.
enum NodeType { kElement = 1, kText = 3 };

// Parse results a movie reads back from `status`.
enum Status {
  // Parser::Run returns one of these and ParseInto writes it to the document's status, kOk
  // included, so a successful parse also resets status to 0.
  kOk = 0,
  kCdataOpen = -2,
  kDeclarationOpen = -3,
  kDoctypeOpen = -4,
  kCommentOpen = -5,
  kMalformedElement = -6,
  kAttributeOpen = -8,
  kElementOpen = -9,
  kEndWithoutStart = -10,
};

// This native state is what makes a script object a tree node. children is the real order, read by
// Print, Sibling and firstChild/lastChild. childNodes is only a mirror for scripts: SyncChildNodes
// rebuilds it after each Insert or Detach, so changes a script makes to that array do not move
// nodes. parent points at the owning script object, not at its XmlNode.
struct XmlNode final : NativeState {
  int type = kElement;
  Value name, value;  // a string or null
  Object* attributes = nullptr;
  ArrayObject* childNodes = nullptr;  // what scripts see; rebuilt on each change
  Object* parent = nullptr;
  std::vector<Object*> children;

  // The collector reaches these objects only through this state, not through the node's
  // properties, so every reference held here must be marked.
  void Trace(Marker& m) override {
    m.Mark(name);
    m.Mark(value);
    m.Mark(attributes);
    m.Mark(childNodes);
    m.Mark(parent);
    for (Object* c : children) m.Mark(c);
  }
  // Counts the vector's capacity so the heap's accounting grows with the number of children.
  size_t Bytes() const override { return sizeof(XmlNode) + children.capacity() * sizeof(Object*); }
};

// Null for a null object or for an object whose state is of another kind; every method uses this
// test to tell nodes from plain objects.
XmlNode* NodeOf(Object* o) { return o ? dynamic_cast<XmlNode*>(o->state.get()) : nullptr; }
XmlNode* NodeOf(const Value& v) { return NodeOf(v.ObjectOrNull()); }

// Makes `obj` a node with no parent and no children.
XmlNode& MakeNode(Vm& vm, Object* obj, int type, const Value& name, const Value& value) {
  // Any earlier state on obj is replaced. Each node gets its own new attributes object and empty
  // childNodes array.
  auto node = std::make_unique<XmlNode>();
  node->type = type;
  node->name = name;
  node->value = value;
  node->attributes = vm.NewObject();
  node->childNodes = vm.NewArray();
  // The struct lives outside the collected heap, so its size is charged to the heap by hand.
  vm.heap().Charge(sizeof(XmlNode));
  obj->state = std::move(node);
  // Looked up again through obj because node was moved from.
  return *NodeOf(obj);
}

Object* NewNode(Vm& vm, Object* proto, int type, const Value& name, const Value& value) {
  Object* obj = vm.NewObject(proto);
  MakeNode(vm, obj, type, name, value);
  return obj;
}

// This is a full rebuild on every change, so it costs time linear in the number of children each
// time.
void SyncChildNodes(XmlNode& node) {
  node.childNodes->items.clear();
  for (Object* c : node.children) node.childNodes->items.push_back(Value::Obj(c));
}

// Does nothing for non-nodes and for nodes that have no parent. The child keeps its own subtree.
void Detach(Object* child) {
  XmlNode* node = NodeOf(child);
  XmlNode* parent = node ? NodeOf(node->parent) : nullptr;
  if (!parent) return;
  std::erase(parent->children, child);
  SyncChildNodes(*parent);
  node->parent = nullptr;
}

// Puts `child` under `parent` before `before` (at the end when null). As in
// Flash Player, a node that has a parent must be removed from it first; and
// a node cannot go under itself or its descendants.
bool Insert(Object* parent, Object* child, Object* before) {
  XmlNode* p = NodeOf(parent);
  // A node that already has a parent is refused, so appendChild on an attached node does nothing
  // until removeNode is called on it.
  if (!p || !NodeOf(child) || NodeOf(child)->parent) return false;
  // Walks from the new parent up to the root. Finding child on that path means the insert would
  // make a cycle, for example appending a document to its own grandchild.
  for (Object* o = parent; o; o = NodeOf(o)->parent)
    if (o == child) return false;
  // before must currently be a child of this parent; otherwise the call fails and nothing changes.
  if (before && NodeOf(before)->parent != parent) return false;
  // The position is found by identity, and the new child goes just before it.
  const auto at = before ? std::find(p->children.begin(), p->children.end(), before) : p->children.end();
  p->children.insert(at, child);
  NodeOf(child)->parent = parent;
  SyncChildNodes(*p);
  return true;
}

// Steps through the parent's children. Example: with children [a, b, c], b with step 1 gives c,
// and c with step 1 gives index 3, so null. A node with no parent gives null.
Object* Sibling(Object* obj, int step) {
  XmlNode* node = NodeOf(obj);
  XmlNode* parent = node ? NodeOf(node->parent) : nullptr;
  if (!parent) return nullptr;
  const auto& c = parent->children;
  // Relies on Insert and Detach keeping parent and children in agreement, so obj is in its
  // parent's list.
  const auto it = std::find(c.begin(), c.end(), obj);
  const ptrdiff_t i = (it - c.begin()) + step;
  return i >= 0 && i < static_cast<ptrdiff_t>(c.size()) ? c[static_cast<size_t>(i)] : nullptr;
}

// ---- Text: entities in and out

// Decodes the five named entities and character references; anything else
// that starts with '&' stays as written.
std::string Unescape(std::string_view s) {
  // The five predefined XML entities.
  static const struct { std::string_view name, text; } kNamed[] = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The ';' may be far ahead. In "a & b; c" the entity read is " b", which is unknown, so the
    // '&' is kept and scanning goes on from the next character.
    const size_t semi = s[i] == '&' ? s.find(';', i + 1) : std::string_view::npos;
    if (semi == std::string_view::npos) {
      out += s[i];
      continue;
    }
    const std::string_view entity = s.substr(i + 1, semi - i - 1);
    bool known = false;
    for (const auto& n : kNamed)
      if (entity == n.name) out += n.text, known = true;
    // A character reference: "&#65;" is decimal 65 and "&#x41;" is hex 0x41, both 'A'.
    if (!known && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* end = nullptr;
      // "&#x;" has no digits, so end stays null and the reference is not decoded.
      const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // strtoul must consume every digit, so "#12a" is refused. Code 0 and values beyond the
      // Unicode range also stay as written.
      if (end && *end == '\0' && code > 0 && code < 0x110000) {
        AppendUtf8(out, static_cast<uint32_t>(code));
        known = true;
      }
    }
    // On success the loop's increment moves past the ';'. Otherwise only the '&' is emitted, and
    // the entity text is copied as plain characters on the following passes.
    if (known) i = semi;
    else out += '&';
  }
  return out;
}

// ---- Parsing

class Parser {
 public:
  // The XMLNode prototype is looked up once. Every parsed node gets it, whatever the document's
  // own prototype is.
  Parser(Vm& vm, Object* doc, std::string_view text, bool ignoreWhite)
      : vm_(vm), doc_(doc), s_(text), ignoreWhite_(ignoreWhite), nodeProto_(vm.Prototype("XMLNode")) {}

  // Fills the document; returns the status code.
  int Run() {
    // current is the innermost element still open; the document itself is the top level.
    Object* current = doc_;
    while (pos_ < s_.size()) {
      if (s_[pos_] != '<') {
        // When no '<' follows, find returns npos and min clamps the run to the end of the input.
        const size_t end = std::min(s_.find('<', pos_), s_.size());
        AddText(current, Unescape(s_.substr(pos_, end - pos_)), true);
        pos_ = end;
      } else if (Starts("<!--")) {
        // Comments are skipped and create no node.
        if (!SkipPast("-->")) return kCommentOpen;
      } else if (Starts("<![CDATA[")) {
        // 9 is the length of "<![CDATA[".
        const size_t start = pos_ + 9;
        if (!SkipPast("]]>")) return kCdataOpen;
        // pos_ is now past "]]>", so pos_ - 3 is where the terminator starts. CDATA text is kept
        // verbatim, and ignoreWhite never drops it.
        AddText(current, std::string(s_.substr(start, pos_ - 3 - start)), false);
      } else if (Starts("<?")) {
        const size_t start = pos_;
        if (!SkipPast("?>")) return kDeclarationOpen;
        // The whole "<?...?>" text, delimiters included, is stored on the document; a later
        // declaration overwrites an earlier one.
        Declare("xmlDecl", s_.substr(start, pos_ - start));
      } else if (Starts("<!")) {
        const size_t start = pos_;
        if (!SkipPast(">")) return kDoctypeOpen;
        Declare("docTypeDecl", s_.substr(start, pos_ - start));
      } else if (Starts("</")) {
        const size_t end = s_.find('>', pos_);
        if (end == std::string_view::npos) return kMalformedElement;
        // Trimmed, so "</a >" closes "a".
        const std::string name(Trim(s_.substr(pos_ + 2, end - pos_ - 2)));
        XmlNode* open = NodeOf(current);
        // Only the innermost open element may be closed, by its exact name. "<a></b>", or a close
        // tag at the top level, gives kEndWithoutStart.
        if (current == doc_ || !open->name.IsString() || open->name.AsStr()->text != name) return kEndWithoutStart;
        current = open->parent;
        pos_ = end + 1;
      } else {
        Object* element = nullptr;
        bool selfClosing = false;
        // On an error, parsing stops and the nodes already inserted stay in the document.
        if (const int status = Element(element, selfClosing); status != kOk) return status;
        // The element is new and has no parent, so this insert succeeds.
        Insert(current, element, nullptr);
        if (!selfClosing) current = element;
      }
    }
    // Input that ends with elements still open, as in "<a><b></b>", gives kElementOpen.
    return current == doc_ ? kOk : kElementOpen;
  }

 private:
  // substr clamps at the end, so a remainder shorter than prefix compares unequal.
  bool Starts(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }
  // On failure pos_ is left where it was.
  bool SkipPast(std::string_view end) {
    const size_t at = s_.find(end, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + end.size();
    return true;
  }
  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static std::string_view Trim(std::string_view v) {
    while (!v.empty() && Space(v.front())) v.remove_prefix(1);
    while (!v.empty() && Space(v.back())) v.remove_suffix(1);
    return v;
  }
  void SkipSpace() {
    while (pos_ < s_.size() && Space(s_[pos_])) ++pos_;
  }
  // The name stops at a blank, '>', '/' or '=', and may be empty.
  std::string_view Name() {
    const size_t start = pos_;
    while (pos_ < s_.size() && !Space(s_[pos_]) && s_[pos_] != '>' && s_[pos_] != '/' && s_[pos_] != '=')
      ++pos_;
    return s_.substr(start, pos_ - start);
  }

  void AddText(Object* parent, std::string text, bool droppable) {
    // Text is dropped only when it is droppable, ignoreWhite is set and the text is all blanks,
    // such as "\n  " between tags.
    if (droppable && ignoreWhite_ && Trim(text).empty()) return;
    Insert(parent, NewNode(vm_, nodeProto_, kText, Value::Null(), vm_.NewString(std::move(text))), nullptr);
  }

  void Declare(std::string_view property, std::string_view text) {
    vm_.SetMember(Value::Obj(doc_), property, vm_.NewString(std::string(text)));
  }

  // An opening tag at pos_: its name and attributes.
  int Element(Object*& element, bool& selfClosing) {
    // Steps past the '<'.
    ++pos_;
    const std::string_view name = Name();
    // "<>" and "< a>" both give an empty name.
    if (name.empty()) return kMalformedElement;
    element = NewNode(vm_, nodeProto_, kElement, vm_.NewString(std::string(name)), Value::Null());
    XmlNode& node = *NodeOf(element);
    // Collected in document order so duplicates can be dropped while the first value is kept:
    // a="1" a="2" keeps "1".
    std::vector<std::pair<Str*, Value>> attrs;
    for (;;) {
      SkipSpace();
      // The input ended inside the tag.
      if (pos_ >= s_.size()) return kMalformedElement;
      if (Starts("/>")) {
        pos_ += 2;
        selfClosing = true;
        break;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      const std::string_view attr = Name();
      SkipSpace();
      // Each attribute needs '=' after its name.
      if (attr.empty() || pos_ >= s_.size() || s_[pos_] != '=') return kMalformedElement;
      ++pos_;
      SkipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return kMalformedElement;
      // The value ends at the same quote character it began with, so the other kind of quote may
      // appear inside it.
      const size_t close = s_.find(s_[pos_], pos_ + 1);
      if (close == std::string_view::npos) return kAttributeOpen;
      const Value value = vm_.NewString(Unescape(s_.substr(pos_ + 1, close - pos_ - 1)));
      pos_ = close + 1;
      // Interning gives equal names the same Str, so the duplicate check below can compare
      // pointers.
      Str* attrName = vm_.heap().Intern(attr);
      const bool seen = std::any_of(attrs.begin(), attrs.end(), [&](const auto& a) { return a.first == attrName; });
      if (!seen) attrs.emplace_back(attrName, value);
      // Every id attribute registers its element, duplicates included. Elements with the same id
      // value leave the later one in idMap.
      if (attr == "id") RegisterId(value, element);
    }
    // Flash Player keeps them last first: enumeration shows document order.
    for (auto a = attrs.rbegin(); a != attrs.rend(); ++a) vm_.SetMember(Value::Obj(node.attributes), a->first, a->second);
    return kOk;
  }

  void RegisterId(const Value& id, Object* element) {
    // idMap is defined only from SWF 8 on; if it is missing or a script replaced it with a
    // non-object, ids are not recorded.
    const Value map = vm_.GetMember(Value::Obj(doc_), "idMap");
    if (map.IsObject()) vm_.SetMember(map, id.AsStr(), Value::Obj(element));
  }

  Vm& vm_;
  Object* doc_;
  std::string_view s_;
  // The one cursor that all the helpers read and advance.
  size_t pos_ = 0;
  bool ignoreWhite_;
  Object* nodeProto_;
};

// Replaces a document's children with the nodes parsed from `text`.
void ParseInto(Vm& vm, Object* doc, const std::string& text) {
  XmlNode* node = NodeOf(doc);
  // A non-node target is left untouched, status included.
  if (!node) return;
  // Iterates over a copy because Detach edits children. Old children become roots and keep their
  // own subtrees.
  for (Object* c : std::vector<Object*>(node->children)) Detach(c);
  // ignoreWhite is read at parse time, from the instance or from the prototype's default of false.
  const bool ignoreWhite = vm.ToBoolean(vm.GetMember(Value::Obj(doc), "ignoreWhite"));
  const int status = Parser(vm, doc, text, ignoreWhite).Run();
  vm.SetMember(Value::Obj(doc), "status", Value::Number(status));
}

// ---- Text form

// Trees deeper than this stop the script rather than the player's stack.
constexpr int kMaxDepth = 2048;

// Recursive; each child is printed at depth + 1.
void Print(Vm& vm, Object* obj, std::string& out, int depth = 0) {
  if (depth > kMaxDepth) vm.Abort("XML nested too deep");
  XmlNode& node = *NodeOf(obj);
  // Text is escaped on output. A null value prints as "null" through ToString.
  if (node.type == kText) {
    out += EscapeXml(vm.ToString(node.value));
    return;
  }
  // A node with no string name, such as the document itself, prints only its children, with no tag
  // around them.
  const bool named = node.name.IsString();
  if (named) {
    out += "<" + node.name.AsStr()->text;
    // Attributes print in property enumeration order, and virtual properties are skipped.
    for (const Property& p : node.attributes->Props())
      if (!p.IsVirtual()) out += " " + p.name->text + "=\"" + EscapeXml(vm.ToString(p.value)) + "\"";
    // An element with no children prints self-closed with a space: an element named "a" with
    // attribute b="1" prints as <a b="1" />.
    if (node.children.empty()) {
      out += " />";
      return;
    }
    out += ">";
  }
  for (Object* c : node.children) Print(vm, c, out, depth + 1);
  if (named) out += "</" + node.name.AsStr()->text + ">";
}

// ---- Namespaces: xmlns attributes on the node or its ancestors

// The prefix an attribute declares a namespace for ("" for the default),
// or false when it declares none.
bool DeclaredPrefix(const std::string& attr, std::string& prefix) {
  // "xmlns" declares the default prefix "" and "xmlns:foo" declares "foo".
  if (attr.compare(0, 5, "xmlns") != 0) return false;
  prefix = attr.size() > 5 && attr[5] == ':' ? attr.substr(6) : "";
  return true;
}

// Walks the declarations from `obj` up; `match` says which one answers.
template <class Match>
Value FindDeclaration(Object* obj, Match match) {
  // The node's own declarations are searched before its ancestors', so the nearest one wins.
  for (XmlNode* node = NodeOf(obj); node; node = NodeOf(node->parent))
    for (auto it = node->attributes->Props().rbegin(); it != node->attributes->Props().rend(); ++it) {
      const Property& p = *it;  // in enumeration order
      std::string prefix;
      if (p.IsVirtual() || !DeclaredPrefix(p.name->text, prefix)) continue;
      // match returns undefined to keep searching.
      if (Value answer = match(prefix, p.value); !answer.IsUndefined()) return answer;
    }
  // Null when nothing matches anywhere up to the root.
  return Value::Null();
}

Value NamespaceFor(Object* obj, const std::string& wanted) {
  return FindDeclaration(obj, [&](const std::string& prefix, const Value& uri) {
    // For "x:item" under an ancestor with xmlns:x="urn:a", this gives "urn:a".
    return prefix == wanted ? uri : Value();
  });
}

// The part of an element's name before ':' ("" when none), or null.
Value Prefix(Vm& vm, const XmlNode& node, bool local) {
  // Text nodes and nameless nodes have neither a prefix nor a local name.
  if (node.type != kElement || !node.name.IsString()) return Value::Null();
  const std::string& name = node.name.AsStr()->text;
  const size_t colon = name.find(':');
  // With no colon, the prefix is "" and the local name is the whole name: "x:item" gives "x" and
  // "item", while "item" gives "" and "item".
  if (colon == std::string::npos) return local ? node.name : vm.NewString("");
  return vm.NewString(local ? name.substr(colon + 1) : name.substr(0, colon));
}

// ---- The classes

using NodeFn = Value (*)(Vm&, Object*, XmlNode&, const Args&);

// A method or accessor that does nothing on objects that are not nodes.
NativeFn OnNode(NodeFn fn) {
  // On a non-node this, it returns undefined without calling fn.
  return [fn](Vm& vm, const Value& self, const Args& args) {
    XmlNode* node = NodeOf(self);
    return node ? fn(vm, self.AsObject(), *node, args) : Value();
  };
}

Object* CloneNode(Vm& vm, Object* obj, bool deep, int depth = 0) {
  if (depth > kMaxDepth) vm.Abort("XML nested too deep");
  XmlNode& node = *NodeOf(obj);
  // The copy uses the original's prototype, so a cloned XML keeps XML's methods. Only native state
  // is copied; the document's own members, such as xmlDecl or idMap, are not.
  Object* copy = NewNode(vm, obj->proto, node.type, node.name, node.value);
  XmlNode& c = *NodeOf(copy);
  vm.heap().Charge(node.attributes->Props().size() * sizeof(Property));
  // Attributes are copied with their flags and in their order into the copy's own object.
  for (const Property& p : node.attributes->Props()) c.attributes->AddOwn(p.name, p.key, p.value, p.flags);
  // A deep clone copies the whole subtree under the new root; a shallow one has no children.
  // Either way the copy has no parent.
  if (deep)
    for (Object* child : node.children) Insert(copy, CloneNode(vm, child, true, depth + 1), nullptr);
  return copy;
}

void InstallNodeAccessors(Vm& vm, Object* proto) {
  // nodeType has no setter.
  vm.DefineAccessor(proto, "nodeType", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Number(n.type);
  }));
  vm.DefineAccessor(proto, "nodeName", OnNode([](Vm&, Object*, XmlNode& n, const Args&) { return n.name; }),
                    OnNode([](Vm& vm, Object*, XmlNode& n, const Args& a) {
                      // Null and undefined store null; anything else is converted to a string, so
                      // setting nodeName to 5 stores "5".
                      n.name = a[0].IsNullish() ? Value::Null() : Value::String(vm.ToStr(a[0]));
                      return Value();
                    }));
  vm.DefineAccessor(proto, "nodeValue", OnNode([](Vm&, Object*, XmlNode& n, const Args&) { return n.value; }),
                    OnNode([](Vm& vm, Object*, XmlNode& n, const Args& a) {
                      n.value = a[0].IsNullish() ? Value::Null() : Value::String(vm.ToStr(a[0]));
                      return Value();
                    }));
  vm.DefineAccessor(proto, "attributes", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Obj(n.attributes);
  }), OnNode([](Vm&, Object*, XmlNode& n, const Args& a) {
    // Only objects are accepted. Later printing and namespace lookups read the new object.
    if (Object* o = a[0].ObjectOrNull()) n.attributes = o;
    return Value();
  }));
  // There is no setter. The array returned is the mirror SyncChildNodes rebuilds.
  vm.DefineAccessor(proto, "childNodes", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Obj(n.childNodes);
  }));
  vm.DefineAccessor(proto, "parentNode", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Obj(n.parent);
  }));
  vm.DefineAccessor(proto, "firstChild", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Obj(n.children.empty() ? nullptr : n.children.front());
  }));
  vm.DefineAccessor(proto, "lastChild", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Obj(n.children.empty() ? nullptr : n.children.back());
  }));
  vm.DefineAccessor(proto, "previousSibling", OnNode([](Vm&, Object* o, XmlNode&, const Args&) {
    return Value::Obj(Sibling(o, -1));
  }));
  vm.DefineAccessor(proto, "nextSibling", OnNode([](Vm&, Object* o, XmlNode&, const Args&) {
    return Value::Obj(Sibling(o, 1));
  }));
  vm.DefineAccessor(proto, "prefix", OnNode([](Vm& vm, Object*, XmlNode& n, const Args&) {
    return Prefix(vm, n, false);
  }));
  vm.DefineAccessor(proto, "localName", OnNode([](Vm& vm, Object*, XmlNode& n, const Args&) {
    return Prefix(vm, n, true);
  }));
  // An empty prefix looks up the default xmlns declaration; text nodes give null.
  vm.DefineAccessor(proto, "namespaceURI", OnNode([](Vm& vm, Object* o, XmlNode& n, const Args&) {
    const Value prefix = Prefix(vm, n, false);
    return prefix.IsString() ? NamespaceFor(o, prefix.AsStr()->text) : Value::Null();
  }));
}

void InstallNodeMethods(Vm& vm, Object* proto) {
  vm.DefineMethod(proto, "appendChild", OnNode([](Vm&, Object* o, XmlNode&, const Args& a) {
    // Ignored when the argument is not a node, already has a parent, or is this node or one of its
    // ancestors.
    Insert(o, a[0].ObjectOrNull(), nullptr);
    return Value();
  }));
  vm.DefineMethod(proto, "insertBefore", OnNode([](Vm&, Object* o, XmlNode&, const Args& a) {
    // The second argument must be a node that is a child of this one.
    if (NodeOf(a[1])) Insert(o, a[0].ObjectOrNull(), a[1].AsObject());
    return Value();
  }));
  vm.DefineMethod(proto, "removeNode", OnNode([](Vm&, Object* o, XmlNode&, const Args&) {
    // The removed node keeps its own children.
    Detach(o);
    return Value();
  }));
  vm.DefineMethod(proto, "cloneNode", OnNode([](Vm& vm, Object* o, XmlNode&, const Args& a) {
    return Value::Obj(CloneNode(vm, o, vm.ToBoolean(a[0])));
  }));
  vm.DefineMethod(proto, "hasChildNodes", OnNode([](Vm&, Object*, XmlNode& n, const Args&) {
    return Value::Bool(!n.children.empty());
  }));
  // Not wrapped by OnNode, so a non-node this gives "" rather than undefined.
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    Object* obj = self.ObjectOrNull();
    if (!NodeOf(obj)) return vm.NewString("");
    std::string out;
    // Read as members of self, so any node with these properties, own or inherited, prints them
    // first, xmlDecl before docTypeDecl.
    for (const char* decl : {"xmlDecl", "docTypeDecl"})
      if (const Value v = vm.GetMember(self, decl); !v.IsNullish()) out += vm.ToString(v);
    Print(vm, obj, out);
    return vm.NewString(std::move(out));
  });
  vm.DefineMethod(proto, "getNamespaceForPrefix", OnNode([](Vm& vm, Object* o, XmlNode&, const Args& a) {
    return NamespaceFor(o, vm.ToString(a[0]));
  }));
  vm.DefineMethod(proto, "getPrefixForNamespace", OnNode([](Vm& vm, Object* o, XmlNode&, const Args& a) {
    // Compares the string form of each declared URI and returns the nearest match's prefix, which
    // is "" for a default declaration.
    const std::string wanted = vm.ToString(a[0]);
    return FindDeclaration(o, [&](const std::string& prefix, const Value& uri) {
      return vm.ToString(uri) == wanted ? vm.NewString(prefix) : Value();
    });
  }));
}

// Returns false and makes no request.
Value Refuse(Vm&, const Value&, const Args&) { return Value::Bool(false); }

}  // namespace

// Escapes the same five characters Unescape decodes, in text and attribute values alike.
std::string EscapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

void InstallXml(Vm& vm) {
  Object* nodeProto = vm.NewObject();
  // With fewer than two arguments the object gets no node state, so node methods on it do nothing.
  // new XMLNode(3, "hi") makes a text node whose value is "hi".
  vm.DefineClass("XMLNode", [](Vm& vm, const Value& self, const Args& args) {
    Object* obj = self.ObjectOrNull();
    if (!obj || args.size() < 2) return Value();
    const int type = vm.ToInt32(args[0]);
    const Value text = Value::String(vm.ToStr(args[1]));
    MakeNode(vm, obj, type, type == kElement ? text : Value::Null(), type == kElement ? Value::Null() : text);
    return Value();
  }, nodeProto);
  InstallNodeAccessors(vm, nodeProto);
  InstallNodeMethods(vm, nodeProto);

  // XML.prototype inherits from XMLNode.prototype, so documents share the node accessors and
  // methods.
  Object* proto = vm.NewObject(nodeProto);
  vm.DefineClass("XML", [](Vm& vm, const Value& self, const Args& args) {
    Object* doc = self.ObjectOrNull();
    if (!doc) return Value();
    // A document is a node with a null name, so it prints only its children.
    MakeNode(vm, doc, kElement, Value::Null(), Value::Null());
    if (vm.Version() >= 8) vm.DefineValue(doc, "idMap", Value::Obj(vm.NewObject()), 0);
    // Parses only when a first argument is given.
    if (!args[0].IsUndefined()) ParseInto(vm, doc, vm.ToString(args[0]));
    return Value();
  }, proto);
  vm.DefineMethod(proto, "parseXML", [](Vm& vm, const Value& self, const Args& args) {
    // The argument is converted before ParseInto checks this, so its toString runs even on a
    // non-node.
    ParseInto(vm, self.ObjectOrNull(), vm.ToString(args[0]));
    return Value();
  });
  vm.DefineMethod(proto, "createElement", [](Vm& vm, const Value&, const Args& args) {
    // this is ignored. The new node is detached and always gets the XMLNode prototype.
    return Value::Obj(NewNode(vm, vm.Prototype("XMLNode"), kElement, Value::String(vm.ToStr(args[0])), Value::Null()));
  });
  vm.DefineMethod(proto, "createTextNode", [](Vm& vm, const Value&, const Args& args) {
    return Value::Obj(NewNode(vm, vm.Prototype("XMLNode"), kText, Value::Null(), Value::String(vm.ToStr(args[0]))));
  });
  // These three do no network work.
  for (const char* method : {"load", "send", "sendAndLoad"}) vm.DefineMethod(proto, method, Refuse);
  vm.DefineMethod(proto, "addRequestHeader", [](Vm&, const Value&, const Args&) { return Value(); });
  const NativeFn zero = [](Vm&, const Value&, const Args&) { return Value::Number(0); };
  vm.DefineMethod(proto, "getBytesLoaded", zero);
  vm.DefineMethod(proto, "getBytesTotal", zero);
  // Defaults on the prototype that instances inherit until they set their own.
  vm.DefineValue(proto, "contentType", vm.NewString("application/x-www-form-urlencoded"));
  vm.DefineValue(proto, "ignoreWhite", Value::Bool(false));
}

}  // namespace avm1
