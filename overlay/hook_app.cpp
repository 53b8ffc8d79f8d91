// The hook window: shows and hides the shortcut bar as the pointer moves.
#include "overlay/hook_app.h"

#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>

#include <stdexcept>
#include <string>

#include "catalogue/delegate.h"
#include "common/contractNames.h"
#include "discovery/browserWindow.h"
#include "overlay/MapFileUnit.h"
#include "overlay/Unitbar.h"
#include "overlay/overlayRules.h"
#include "ui/Dialogs.h"

// Tracks whether InstallHook succeeded, so that SwitchMouseHook neither installs twice nor removes
// a hook that is not there.
bool HookInstalled = false;
UINT TLNotifyMsg = 0;
THookappForm* HookappForm = nullptr;

namespace {

constexpr const char* kHookFailedText = "Enable Mouse Hook failed.";

// The interfaces by the identities the browser and the movie control answer to.
constexpr IID kIHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr IID kIHTMLObjectElement = {0x3050F24F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr IID kIShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr IID kIServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
constexpr GUID kSWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

// One reference, released when it goes out of scope, whatever path is taken.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) : p_(adopted) {}
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // put and putVoid hand out the slot for an out-parameter and do not release a pointer already
  // held, so they are used only on empty references.
  T** put() { return &p_; }
  void** putVoid() { return reinterpret_cast<void**>(&p_); }
  // Passes the reference on to the caller, who then owns it; the destructor is left with nothing
  // to release.
  T* detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_ = nullptr;
};

// A failed call of the page or the movie ends the notification; the message
// funnel writes it to the crash log.
void Check(HRESULT result, const char* call) {
  if (FAILED(result)) {
    char code[16];
    // An HRESULT prints as "0x" and eight hex digits, 10 characters plus the terminator, which
    // fits in 16.
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
    throw std::runtime_error(std::string(call) + " failed: " + code);
  }
}

class Bstr {
 public:
  // SysFreeString does nothing for null, so a Bstr that was never filled can be destroyed.
  ~Bstr() { SysFreeString(text_); }
  BSTR* put() { return &text_; }
  std::wstring wide() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

 private:
  BSTR text_ = nullptr;
};

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call measures the ANSI length; the second fills a string of exactly that size.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string ansi(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
  return ansi;
}

// A member of the movie control reached by its name, so no private layout of
// the control's interface is assumed.
void InvokeByName(IDispatch* control, const wchar_t* name, WORD kind, VARIANT* result, const char* call) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // Both the lookup and the call go through Check, so a control without the member raises an error
  // instead of giving a default.
  Check(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), call);
  DISPPARAMS none = {};
  Check(control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &none, result, nullptr, nullptr), call);
}

std::string MovieOf(IDispatch* control) {
  VARIANT value;
  VariantInit(&value);
  InvokeByName(control, L"Movie", DISPATCH_PROPERTYGET, &value, "Movie");
  std::string movie;
  // A Movie value that is not a string, or is null, gives an empty address.
  if (value.vt == VT_BSTR && value.bstrVal) movie = ToAnsi(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
  VariantClear(&value);
  return movie;
}

void StopPlayOf(IDispatch* control) {
  VARIANT ignored;
  VariantInit(&ignored);
  InvokeByName(control, L"StopPlay", DISPATCH_METHOD, &ignored, "StopPlay");
  VariantClear(&ignored);
}

std::string ClassOf(HWND window) {
  char name[256] = "";
  // The buffer starts empty, so a failed lookup, as for a null window, gives an empty class name.
  GetClassNameA(window, name, sizeof name);
  return name;
}

}  // namespace

bool ClassifyPointer(POINT& point) {
  // A null window gives two empty class names, which ClassifyWindowClasses treats as Elsewhere.
  HWND window = WindowFromPoint(point);
  HWND parent = window ? GetParent(window) : nullptr;
  switch (ClassifyWindowClasses(ClassOf(window), parent ? ClassOf(parent) : "")) {
    case PointerPlace::BarTools:
      return true;
    case PointerPlace::PageControl: {
      // For a windowed control inside a page, the point becomes relative to the page window, the
      // frame that elementFromPoint works in. A pointer at screen (500, 300) over a page at (100,
      // 80) becomes (400, 220).
      RECT page{};
      GetWindowRect(parent, &page);
      point.x -= page.left;
      point.y -= page.top;
      return true;
    }
    // Over the page itself, or outside the browser's page, the bar is hidden.
    case PointerPlace::Page:
    case PointerPlace::Elsewhere:
      return false;
  }
  return false;
}

IWebBrowser2* GetBrowserFromServer(HWND server) {
  using ObjectFromLresultProc = HRESULT(WINAPI*)(LRESULT, REFIID, WPARAM, void**);
  // Oleacc is loaded for this call only; once the guard exists, it frees the library on every
  // return.
  HMODULE oleacc = LoadLibraryA("Oleacc.dll");
  if (!oleacc) return nullptr;
  auto objectFromLresult =
      reinterpret_cast<ObjectFromLresultProc>(reinterpret_cast<void*>(GetProcAddress(oleacc, "ObjectFromLresult")));
  ComRef<IWebBrowser2> browser;
  struct Unload {
    HMODULE module;
    ~Unload() { FreeLibrary(module); }
  } unload{oleacc};
  if (!objectFromLresult) return nullptr;
  // The page window answers this registered message with a value that ObjectFromLresult turns into
  // its document.
  const UINT getObject = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  DWORD_PTR answer = 0;
  // A hung page window costs at most a second and never blocks the program.
  SendMessageTimeoutA(server, getObject, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer);
  ComRef<IHTMLDocument2> document;
  if (objectFromLresult(static_cast<LRESULT>(answer), kIHTMLDocument2, 0, document.putVoid()) != S_OK || !document)
    return nullptr;
  ComRef<IHTMLWindow2> window;
  Check(document->get_parentWindow(window.put()), "parentWindow");
  if (!window) return nullptr;
  ComRef<IServiceProvider> services;
  // From the document's window, the service provider leads to the browser object that hosts the
  // page.
  Check(window->QueryInterface(kIServiceProvider, services.putVoid()), "IServiceProvider");
  services->QueryService(kSWebBrowserApp, kIWebBrowser2, browser.putVoid());  // only the object counts
  return browser.detach();
}

IHTMLDocument2* GetBrowserDocument() {
  // Goes from the browser frame through the document view down to the first page window; a missing
  // level gives null.
  HWND window = findBrowserWindow();
  if (!window) return nullptr;
  window = FindWindowExA(window, nullptr, "Shell DocObject View", nullptr);
  if (!window) return nullptr;
  window = FindWindowExA(window, nullptr, "Internet Explorer_Server", nullptr);
  if (!window) return nullptr;
  ComRef<IWebBrowser2> browser(GetBrowserFromServer(window));
  if (!browser) return nullptr;
  ComRef<IDispatch> dispatch;
  // The Document property comes as IDispatch and is then asked for the HTML document interface
  // that callers need.
  if (FAILED(browser->get_Document(dispatch.put())) || !dispatch) return nullptr;
  ComRef<IHTMLDocument2> document;
  if (FAILED(dispatch->QueryInterface(kIHTMLDocument2, document.putVoid()))) return nullptr;
  return document.detach();
}

THookappForm::THookappForm() {
  ui::FormArgs args;
  args.className = "THookappForm";
  args.caption = "THookappForm";
  args.border = ui::Border::None;
  args.position = ui::Position::Designed;
  // A 0 x 0 window that exists only to receive the hook's messages.
  args.width = args.height = 0;
  Create(args);
  // Set before the hook is installed below, because InstallMouseHook gives HookappForm's window to
  // the library.
  HookappForm = this;
  // The page's document comes across apartments; the main thread joins COM here.
  comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // Registering the same name gives the same number in every process, so the library and this
  // window agree on the message.
  TLNotifyMsg = RegisterWindowMessageA(kMouseNotifyMessage);
  // When no block can be mapped, MouseBlock stays null and WndProc ignores every notification.
  OpenMouseBlock();
  // At start, a missing library is not reported to the user.
  if (AppOptions && AppOptions->b_show_stashbar) InstallMouseHook(true);
}

THookappForm::~THookappForm() {
  // The hook is removed before the window is destroyed, so the library is no longer told to notify
  // a window that is going away.
  RemoveMouseHook();
  if (HookappForm == this) HookappForm = nullptr;
  Destroy();
  if (comReady_) CoUninitialize();
}

LRESULT THookappForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // TLNotifyMsg is 0 until it is registered, and the check keeps message 0 from counting as a
  // notification. Every message, handled or not, still reaches the base window procedure.
  if (msg == TLNotifyMsg && TLNotifyMsg != 0 && MouseBlock) HandleMouseNotify(ReadMousePoint());
  return Form::WndProc(msg, wp, lp);
}

void THookappForm::HandleMouseNotify(POINT point) {
  // Only a browser in the foreground, with a bar in existence, is considered; otherwise the bar is
  // left as it is.
  HWND browser = findBrowserWindow();
  if (!browser || GetForegroundWindow() != browser || !stashbar) return;
  // The bar may have been destroyed with an earlier browser window, so it is built again before
  // use.
  stashbar->MakeAgainIfGone();
  // The window is taken before ClassifyPointer, which may change the point to page-relative
  // coordinates; the bar later becomes this window's child.
  HWND candidate = WindowFromPoint(point);
  if (!ClassifyPointer(point)) {
    stashbar->HideOnDesktop();
    return;
  }
  // A bar already showing stays where it is, so moving over the movie neither moves it nor queries
  // the page again.
  if (stashbar->Visible()) return;

  ComRef<IHTMLDocument2> document(GetBrowserDocument());
  if (!document) return;
  Bstr state;
  Check(document->get_readyState(state.put()), "readyState");
  // A page still loading is skipped; the next pointer move asks again.
  if (state.wide() != L"complete") return;
  ComRef<IHTMLElement> element;
  Check(document->elementFromPoint(point.x, point.y, element.put()), "elementFromPoint");
  if (!element) return;
  ComRef<IHTMLObjectElement> object;
  // The element must be an object element whose control answers to the Flash interface; any other
  // element ends the check without an error.
  if (FAILED(element->QueryInterface(kIHTMLObjectElement, object.putVoid())) || !object) return;
  ComRef<IDispatch> control;
  Check(object->get_object(control.put()), "object");
  if (!control) return;
  ComRef<IUnknown> flash;
  if (FAILED(control->QueryInterface(kIShockwaveFlash, flash.putVoid())) || !flash) return;
  const std::string movie = MovieOf(control.get());
  // The address is read first; playback stops only when the option asks for it.
  if (AppOptions && AppOptions->b_pause_movie) StopPlayOf(control.get());
  // The bar becomes a child of the window under the pointer and keeps the address up to its "?":
  // "a/b.swf?x=1" becomes "a/b.swf".
  if (!stashbar->Visible()) stashbar->ShowOnMovie(candidate, StripMovieQuery(movie));
}

bool InstallMouseHook(bool atStart) {
  THookLibrary& library = THookLibrary::Instance();
  if (!library.Load()) {
    // Without the library the bar simply never shows; the user hears why
    // when switching it on, not at every start.
    if (atStart) return false;
    ui::GetDialogs().ShowMessage(std::string(kHookFailedText) + " The library " + library.Path() +
                                 " is missing, so the shortcut bar cannot appear.");
    return false;
  }
  // Without the hook window, the install counts as failed and the user is told.
  HookInstalled = HookappForm && library.InstallHook(HookappForm->hwnd());
  // Unlike a missing library, a failed install is reported even at start.
  if (!HookInstalled) ui::GetDialogs().ShowMessage(kHookFailedText);
  return HookInstalled;
}

void RemoveMouseHook() {
  // Called whatever HookInstalled says; afterwards the flag is always false.
  THookLibrary::Instance().RemoveHook();
  HookInstalled = false;
}

void SwitchMouseHook(bool wanted) {
  // Only a change acts: wanting an installed hook, or not wanting an absent one, does nothing.
  if (wanted && !HookInstalled)
    InstallMouseHook();
  else if (!wanted && HookInstalled)
    RemoveMouseHook();
}

void SetShortcutBarEnabled(bool on) {
  if (!AppOptions) return;
  // The option is stored before the hook is switched, and saved whether or not the install
  // succeeded.
  AppOptions->b_show_stashbar = on;
  SwitchMouseHook(on);
  OptionsDelegate->SaveOptions(*AppOptions);
}
