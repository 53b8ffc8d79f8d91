// The fake document's objects are written against the C form of the
// interfaces: each vtable is a struct of named slots, filled with one
// "not implemented" stub and then the few methods a test page needs.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>
#include <oleauto.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/support/FakeDocument.h"

namespace testsupport {
namespace {

// The Shockwave Flash control's interface, answered by movie controls.
const IID kShockwaveFlashIid = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// These are the ids GetIDsOfNames returns for "Movie" and "StopPlay". Invoke answers only these
// two.
constexpr DISPID kMovieDispid = 0x66;
constexpr DISPID kStopPlayDispid = 0x75;

// The count is raised by each Counted constructor and lowered by its destructor. FakeObjectsAlive
// reads it, so a test can see whether a client released all it took.
std::atomic<long> alive{0};

// On x64 the caller removes its own arguments, so one stub can stand in any
// slot whatever its parameters.
static_assert(sizeof(void*) == 8, "the shared stub relies on the x64 calling convention");
HRESULT STDMETHODCALLTYPE NotImplemented() { return E_NOTIMPL; }

template <class Vtbl>
void FillNotImplemented(Vtbl& table) {
  // A C vtable is a struct holding only function pointers, so it can be walked as sizeof(Vtbl) /
  // sizeof(void*) slots. Every slot gets the stub before the real methods overwrite theirs.
  void** slots = reinterpret_cast<void**>(&table);
  for (size_t i = 0; i < sizeof(Vtbl) / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&NotImplemented);
}

// The conversion uses the ANSI code page in two passes. The first call measures the wide length,
// SysAllocStringLen allocates that many characters, and the second call fills them. The caller
// owns the BSTR.
BSTR ToBstr(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR result = SysAllocStringLen(nullptr, length);
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, length);
  return result;
}

// One interface of an object: the interface pointer is the address of the
// face, and the face knows its object.
template <class I, class Owner>
struct Face {
  // iface must stay the first member. The pointer handed out is &iface, and OwnerOf casts it back
  // to the Face to reach owner.
  I iface;
  Owner* owner;
};

template <class Owner, class I>
Owner* OwnerOf(I* self) {
  // This holds only for pointers this file handed out as a face's iface, which sits at offset zero
  // of Face.
  return reinterpret_cast<Face<I, Owner>*>(self)->owner;
}

// The parts every object shares: its count, and IUnknown/IDispatch through
// its Query. Owners are deleted through their own type.
struct Counted {
  // The count starts at 1 because the creator holds the first reference. Each object made with new
  // here is returned, or stored, without an extra AddRef.
  LONG refs = 1;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};

template <class Owner, class I>
ULONG STDMETHODCALLTYPE AddRefT(I* self) {
  // All faces of an object share their owner's one count, so a reference taken through any
  // interface keeps the whole object alive.
  return InterlockedIncrement(&OwnerOf<Owner>(self)->refs);
}
template <class Owner, class I>
ULONG STDMETHODCALLTYPE ReleaseT(I* self) {
  Owner* owner = OwnerOf<Owner>(self);
  const LONG left = InterlockedDecrement(&owner->refs);
  // Deleting through Owner* runs the owner's own destructor. That releases what the owner holds
  // (an element's control, a document's elements, a window's document) and lowers alive through
  // ~Counted.
  if (left == 0) delete owner;
  return left;
}
template <class Owner, class I>
HRESULT STDMETHODCALLTYPE QueryT(I* self, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = OwnerOf<Owner>(self)->Query(iid);
  // Query returns a face pointer without taking a reference. This AddRef, made through that face's
  // own vtable, is the reference the caller must release.
  if (!*out) return E_NOINTERFACE;
  reinterpret_cast<IUnknown*>(*out)->lpVtbl->AddRef(reinterpret_cast<IUnknown*>(*out));
  return S_OK;
}
template <class I>
HRESULT STDMETHODCALLTYPE NoTypeInfo(I*, UINT* count) {
  // Reporting zero type infos leaves callers to bind by name through GetIDsOfNames.
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

// IUnknown and the IDispatch slot without type information, for any vtable.
template <class Owner, class I, class Vtbl>
void FillDispatch(Vtbl& table) {
  // Stubbing first means every slot not set afterwards answers E_NOTIMPL.
  FillNotImplemented(table);
  table.QueryInterface = &QueryT<Owner, I>;
  table.AddRef = &AddRefT<Owner, I>;
  table.Release = &ReleaseT<Owner, I>;
  table.GetTypeInfoCount = &NoTypeInfo<I>;
}

template <class Owner, class I>
void Bind(Face<I, Owner>& face, Owner* owner, decltype(I::lpVtbl) table) {
  // Every face is bound in its owner's constructor, before the object is handed out, even faces
  // that Query will never return.
  face.iface.lpVtbl = table;
  face.owner = owner;
}

bool Is(REFIID a, const IID& b) { return IsEqualGUID(a, b) != 0; }

// --- the embedded control --------------------------------------------------

struct Control : Counted {
  // The one face answers IUnknown, IDispatch and, for a movie control, the Shockwave Flash IID,
  // all with the same pointer.
  Face<IDispatch, Control> dispatch;
  bool isMovie;
  std::string movie;

  Control(bool isMovie, std::string movie);
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || (isMovie && Is(iid, kShockwaveFlashIid)))
      return &dispatch.iface;
    return nullptr;
  }

  static HRESULT STDMETHODCALLTYPE GetIDsOfNames(IDispatch* self, REFIID, LPOLESTR* names, UINT count, LCID,
                                                 DISPID* ids) {
    // Every requested id becomes DISPID_UNKNOWN first. Only names[0] is looked up, so extra names
    // still give DISP_E_UNKNOWNNAME. For example, {"Movie", "x"} gives ids 0x66 and DISPID_UNKNOWN
    // and returns DISP_E_UNKNOWNNAME.
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!OwnerOf<Control>(self)->isMovie) return DISP_E_UNKNOWNNAME;
    // The comparison ignores case, so "movie" and "STOPPLAY" match too.
    if (_wcsicmp(names[0], L"Movie") == 0)
      ids[0] = kMovieDispid;
    else if (_wcsicmp(names[0], L"StopPlay") == 0)
      ids[0] = kStopPlayDispid;
    else
      return DISP_E_UNKNOWNNAME;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  static HRESULT STDMETHODCALLTYPE Invoke(IDispatch* self, DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                          VARIANT* result, EXCEPINFO*, UINT*) {
    Control* control = OwnerOf<Control>(self);
    // StopPlay records this control's movie name in FakeStoppedMovies and returns an empty
    // VARIANT. Any arguments are ignored.
    if (control->isMovie && id == kStopPlayDispid && (flags & DISPATCH_METHOD)) {
      FakeStoppedMovies().push_back(control->movie);
      if (result) VariantInit(result);
      return S_OK;
    }
    // Anything other than a property get of Movie on a movie control fails here, for instance a
    // DISPATCH_METHOD call of Movie.
    if (!control->isMovie || id != kMovieDispid || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_INVALIDARG;
    VariantInit(result);
    V_VT(result) = VT_BSTR;
    // The new BSTR belongs to the caller through the VARIANT, to be freed with VariantClear.
    V_BSTR(result) = ToBstr(control->movie);
    return S_OK;
  }
};

IDispatchVtbl* ControlTable() {
  // The static local is built once, on first use, and is shared by every control. Each table below
  // follows the same pattern.
  static IDispatchVtbl table = [] {
    IDispatchVtbl t;
    FillDispatch<Control, IDispatch>(t);
    t.GetIDsOfNames = &Control::GetIDsOfNames;
    t.Invoke = &Control::Invoke;
    return t;
  }();
  return &table;
}

Control::Control(bool isMovieControl, std::string movieName) : isMovie(isMovieControl), movie(std::move(movieName)) {
  // The control's starting reference is the one its Element keeps in control.
  Bind(dispatch, this, ControlTable());
}

// --- elements ----------------------------------------------------------------

struct Element : Counted {
  Face<IHTMLElement, Element> element;
  Face<IHTMLObjectElement, Element> object;
  FakeElement layout;
  // This is the element's own reference to its control, released in the destructor. It is null for
  // Plain elements.
  IDispatch* control = nullptr;

  explicit Element(const FakeElement& design);
  ~Element() {
    if (control) control->lpVtbl->Release(control);
  }
  // Both Movie and OtherObject count as <object> elements.
  bool IsObject() const { return layout.kind != FakeElement::Plain; }
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IHTMLElement)) return &element.iface;
    // Plain elements refuse IHTMLObjectElement, so get_object is reached only when control is set.
    if (IsObject() && Is(iid, IID_IHTMLObjectElement)) return &object.iface;
    return nullptr;
  }

  static HRESULT STDMETHODCALLTYPE get_tagName(IHTMLElement* self, BSTR* out) {
    if (!out) return E_POINTER;
    Element* e = OwnerOf<Element>(self);
    *out = ToBstr(e->IsObject() ? "OBJECT" : e->layout.tag);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_object(IHTMLObjectElement* self, IDispatch** out) {
    if (!out) return E_POINTER;
    IDispatch* control = OwnerOf<Element>(self)->control;
    // This reference is the caller's; the element keeps its own.
    control->lpVtbl->AddRef(control);
    *out = control;
    return S_OK;
  }
};

IHTMLElementVtbl* ElementTable() {
  static IHTMLElementVtbl table = [] {
    IHTMLElementVtbl t;
    FillDispatch<Element, IHTMLElement>(t);
    t.get_tagName = &Element::get_tagName;
    return t;
  }();
  return &table;
}

IHTMLObjectElementVtbl* ObjectElementTable() {
  static IHTMLObjectElementVtbl table = [] {
    IHTMLObjectElementVtbl t;
    FillDispatch<Element, IHTMLObjectElement>(t);
    t.get_object = &Element::get_object;
    return t;
  }();
  return &table;
}

Element::Element(const FakeElement& design) : layout(design) {
  Bind(element, this, ElementTable());
  Bind(object, this, ObjectElementTable());
  if (IsObject()) {
    // Only the Movie kind answers the Flash IID and the two names. OtherObject gets a control that
    // answers plain IDispatch only.
    auto* made = new Control(layout.kind == FakeElement::Movie, layout.movie);
    control = &made->dispatch.iface;
  }
}

// --- location ----------------------------------------------------------------

struct Location : Counted {
  Face<IHTMLLocation, Location> location;
  std::string href;

  explicit Location(std::string address);
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IHTMLLocation)) return &location.iface;
    return nullptr;
  }
  static HRESULT STDMETHODCALLTYPE get_href(IHTMLLocation* self, BSTR* out) {
    if (!out) return E_POINTER;
    *out = ToBstr(OwnerOf<Location>(self)->href);
    return S_OK;
  }
};

IHTMLLocationVtbl* LocationTable() {
  static IHTMLLocationVtbl table = [] {
    IHTMLLocationVtbl t;
    FillDispatch<Location, IHTMLLocation>(t);
    t.get_href = &Location::get_href;
    return t;
  }();
  return &table;
}

// Each Location keeps its own copy of the href as it was when get_location ran.
Location::Location(std::string address) : href(std::move(address)) { Bind(location, this, LocationTable()); }

// --- the document and its `all` collection -----------------------------------

struct Document : Counted {
  Face<IHTMLDocument2, Document> document;
  FakeDocumentLayout layout;
  // The document holds each element's starting reference and releases it in ~Document. Elements
  // therefore live as long as the document, whatever collections come and go.
  std::vector<Element*> elements;

  explicit Document(const FakeDocumentLayout& design);
  ~Document() {
    for (Element* e : elements) e->element.iface.lpVtbl->Release(&e->element.iface);
  }
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IHTMLDocument) ||
        Is(iid, IID_IHTMLDocument2))
      return &document.iface;
    return nullptr;
  }
  void AddRef() { InterlockedIncrement(&refs); }
  // This routes through ReleaseT, so the last release from a collection, window or browser deletes
  // the document.
  void Release() { ReleaseT<Document>(&document.iface); }

  static HRESULT STDMETHODCALLTYPE get_all(IHTMLDocument2* self, IHTMLElementCollection** out);
  static HRESULT STDMETHODCALLTYPE get_location(IHTMLDocument2* self, IHTMLLocation** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Document* d = OwnerOf<Document>(self);
    if (d->layout.failing) return E_FAIL;
    *out = &(new Location(d->layout.href))->location.iface;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_URL(IHTMLDocument2* self, BSTR* out) {
    if (!out) return E_POINTER;
    Document* d = OwnerOf<Document>(self);
    if (d->layout.failing) return E_FAIL;
    *out = ToBstr(d->layout.href);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_readyState(IHTMLDocument2* self, BSTR* out) {
    if (!out) return E_POINTER;
    Document* d = OwnerOf<Document>(self);
    if (d->layout.failing) return E_FAIL;
    *out = ToBstr(d->layout.readyState);
    return S_OK;
  }
  // The last element in document order whose box holds the point; none: S_OK and null.
  static HRESULT STDMETHODCALLTYPE elementFromPoint(IHTMLDocument2* self, LONG x, LONG y, IHTMLElement** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Document* d = OwnerOf<Document>(self);
    if (d->layout.failing) return E_FAIL;
    // The walk runs from the back, so of overlapping boxes the later element wins. Boxes are
    // half-open, so a point on right or bottom misses, and an empty box is never hit. For example,
    // boxes x [0,100) and [50,150) both hold x = 60, and the second is returned.
    for (auto e = d->elements.rbegin(); e != d->elements.rend(); ++e) {
      const FakeElement& box = (*e)->layout;
      if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
        *out = &(*e)->element.iface;
        (*out)->lpVtbl->AddRef(*out);
        break;
      }
    }
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLDocument2* self, IHTMLWindow2** out);
};

// --- the page's window and the browser behind it ------------------------------

struct Browser : Counted {
  Face<IWebBrowser2, Browser> browser;
  Document* document;  // holds a reference

  explicit Browser(Document* page);
  // This gives back the reference taken in the constructor.
  ~Browser() { document->Release(); }
  void* Query(REFIID iid) {
    // All three browser IIDs get the same face.
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IWebBrowser2) || Is(iid, IID_IWebBrowserApp) ||
        Is(iid, IID_IWebBrowser))
      return &browser.iface;
    return nullptr;
  }
  static HRESULT STDMETHODCALLTYPE get_Document(IWebBrowser2* self, IDispatch** out) {
    if (!out) return E_POINTER;
    Document* d = OwnerOf<Browser>(self)->document;
    d->AddRef();
    *out = reinterpret_cast<IDispatch*>(&d->document.iface);
    return S_OK;
  }
};

IWebBrowser2Vtbl* BrowserTable() {
  static IWebBrowser2Vtbl table = [] {
    IWebBrowser2Vtbl t;
    FillDispatch<Browser, IWebBrowser2>(t);
    t.get_Document = &Browser::get_Document;
    return t;
  }();
  return &table;
}

Browser::Browser(Document* page) : document(page) {
  Bind(browser, this, BrowserTable());
  document->AddRef();
}

struct PageWindow : Counted {
  Face<IHTMLWindow2, PageWindow> window;
  Face<IServiceProvider, PageWindow> services;
  Document* document;  // holds a reference

  explicit PageWindow(Document* page);
  ~PageWindow() { document->Release(); }
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IHTMLWindow2)) return &window.iface;
    if (Is(iid, IID_IServiceProvider)) return &services.iface;
    return nullptr;
  }
  // The web browser service: a browser showing this page.
  static HRESULT STDMETHODCALLTYPE QueryService(IServiceProvider* self, REFGUID service, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the IID_IWebBrowserApp service is offered; any other answers E_NOINTERFACE with *out
    // null.
    if (!Is(service, IID_IWebBrowserApp)) return E_NOINTERFACE;
    // QueryInterface gives the caller its reference, and the release below drops the creation one.
    // The browser then lives exactly as long as the caller holds it, and a failed QueryInterface
    // deletes it at once.
    auto* made = new Browser(OwnerOf<PageWindow>(self)->document);
    IWebBrowser2* browser = &made->browser.iface;
    const HRESULT result = browser->lpVtbl->QueryInterface(browser, iid, out);
    browser->lpVtbl->Release(browser);
    return result;
  }
};

IHTMLWindow2Vtbl* PageWindowTable() {
  static IHTMLWindow2Vtbl table = [] {
    IHTMLWindow2Vtbl t;
    FillDispatch<PageWindow, IHTMLWindow2>(t);
    // Beyond IUnknown and IDispatch, the window has no methods; its service provider is a separate
    // face.
    return t;
  }();
  return &table;
}

IServiceProviderVtbl* ServicesTable() {
  static IServiceProviderVtbl table = [] {
    IServiceProviderVtbl t;
    // IServiceProvider has no IDispatch slots, so FillDispatch, which sets GetTypeInfoCount,
    // cannot be used here.
    FillNotImplemented(t);
    t.QueryInterface = &QueryT<PageWindow, IServiceProvider>;
    t.AddRef = &AddRefT<PageWindow, IServiceProvider>;
    t.Release = &ReleaseT<PageWindow, IServiceProvider>;
    t.QueryService = &PageWindow::QueryService;
    return t;
  }();
  return &table;
}

PageWindow::PageWindow(Document* page) : document(page) {
  Bind(window, this, PageWindowTable());
  Bind(services, this, ServicesTable());
  document->AddRef();
}

HRESULT STDMETHODCALLTYPE Document::get_parentWindow(IHTMLDocument2* self, IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Document* d = OwnerOf<Document>(self);
  if (d->layout.failing) return E_FAIL;
  *out = &(new PageWindow(d))->window.iface;
  return S_OK;
}

struct Collection : Counted {
  Face<IHTMLElementCollection, Collection> collection;
  Document* document;  // holds a reference

  explicit Collection(Document* owner);
  ~Collection() { document->Release(); }
  void* Query(REFIID iid) {
    if (Is(iid, IID_IUnknown) || Is(iid, IID_IDispatch) || Is(iid, IID_IHTMLElementCollection))
      return &collection.iface;
    return nullptr;
  }
  static HRESULT STDMETHODCALLTYPE get_length(IHTMLElementCollection* self, LONG* out) {
    if (!out) return E_POINTER;
    *out = static_cast<LONG>(OwnerOf<Collection>(self)->document->elements.size());
    return S_OK;
  }
  // A numeric name is an index; a missing element gives S_OK and nothing.
  static HRESULT STDMETHODCALLTYPE item(IHTMLElementCollection* self, VARIANT name, VARIANT index, IDispatch** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT number;
    VariantInit(&number);
    // An empty or VT_ERROR name (an omitted argument) falls back to index. So item(2, empty) and
    // item(empty, 2) both give the third element.
    VARIANT* which = (V_VT(&name) == VT_EMPTY || V_VT(&name) == VT_ERROR) ? &index : &name;
    // A string name is never converted, even "2". Anything else that will not become VT_I4 also
    // gives S_OK with null.
    if (V_VT(which) == VT_BSTR || FAILED(VariantChangeType(&number, which, 0, VT_I4))) return S_OK;
    const auto& elements = OwnerOf<Collection>(self)->document->elements;
    const LONG at = V_I4(&number);
    // For example, index 3 in a three-element collection returns S_OK with null.
    if (at < 0 || at >= static_cast<LONG>(elements.size())) return S_OK;
    IHTMLElement* element = &elements[at]->element.iface;
    element->lpVtbl->AddRef(element);
    *out = reinterpret_cast<IDispatch*>(element);
    return S_OK;
  }
};

IHTMLElementCollectionVtbl* CollectionTable() {
  static IHTMLElementCollectionVtbl table = [] {
    IHTMLElementCollectionVtbl t;
    FillDispatch<Collection, IHTMLElementCollection>(t);
    t.get_length = &Collection::get_length;
    t.item = &Collection::item;
    return t;
  }();
  return &table;
}

Collection::Collection(Document* owner) : document(owner) {
  Bind(collection, this, CollectionTable());
  document->AddRef();
}

HRESULT STDMETHODCALLTYPE Document::get_all(IHTMLDocument2* self, IHTMLElementCollection** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Document* d = OwnerOf<Document>(self);
  if (d->layout.failing) return E_FAIL;
  *out = &(new Collection(d))->collection.iface;
  return S_OK;
}

IHTMLDocument2Vtbl* DocumentTable() {
  static IHTMLDocument2Vtbl table = [] {
    IHTMLDocument2Vtbl t;
    FillDispatch<Document, IHTMLDocument2>(t);
    t.get_all = &Document::get_all;
    t.get_location = &Document::get_location;
    t.get_URL = &Document::get_URL;
    t.get_readyState = &Document::get_readyState;
    t.elementFromPoint = &Document::elementFromPoint;
    t.get_parentWindow = &Document::get_parentWindow;
    return t;
  }();
  return &table;
}

Document::Document(const FakeDocumentLayout& design) : layout(design) {
  Bind(document, this, DocumentTable());
  // Elements are built in layout order, so index i in `all` is layout.elements[i].
  for (const FakeElement& e : layout.elements) elements.push_back(new Element(e));
}

}  // namespace

IDispatch* CreateFakeDocument(const FakeDocumentLayout& layout) {
  // The starting reference goes to the caller. Releasing it deletes the document unless a
  // collection, window or browser still holds one.
  return reinterpret_cast<IDispatch*>(&(new Document(layout))->document.iface);
}

std::vector<std::string>& FakeStoppedMovies() {
  // This function-local static persists across tests; nothing in this file clears it.
  static std::vector<std::string> stopped;
  return stopped;
}

long FakeObjectsAlive() { return alive.load(); }

}  // namespace testsupport
