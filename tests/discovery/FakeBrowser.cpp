#include "tests/discovery/FakeBrowser.h"

#include <commctrl.h>

#include <stdexcept>

namespace discoverytest {

namespace {

// The browser's own classes are plain windows here; the bars are the real
// common controls.
void registerPlainClass(const char* name) {
  WNDCLASSA existing;
  if (GetClassInfoA(GetModuleHandleA(nullptr), name, &existing)) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  if (!RegisterClassA(&windowClass)) throw std::runtime_error(std::string("RegisterClass failed: ") + name);
}

HWND child(HWND parent, const char* className, DWORD style = 0) {
  HWND window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 600, 200, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) throw std::runtime_error(std::string("CreateWindow failed: ") + className);
  return window;
}

// The page window answers the accessibility request for its document as the
// browser's does: LresultFromObject with the IHTMLDocument2 identity.
LRESULT CALLBACK PageProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  static const UINT getObject = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  if (msg == getObject && getObject != 0) {
    auto* document = reinterpret_cast<IUnknown*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!document) return 0;
    using LresultFromObjectProc = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    static const auto lresultFromObject = reinterpret_cast<LresultFromObjectProc>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("oleacc.dll"), "LresultFromObject")));
    static const IID kIHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
    return lresultFromObject ? lresultFromObject(kIHTMLDocument2, wp, document) : 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

}  // namespace

FakeBrowser::FakeBrowser(const std::string& address, const char* frameClass) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_COOL_CLASSES | ICC_USEREX_CLASSES};
  InitCommonControlsEx(&controls);
  registerPlainClass(frameClass);
  registerPlainClass("WorkerW");
  frame_ = CreateWindowExA(0, frameClass, "Fake browser", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!frame_) throw std::runtime_error("CreateWindow failed: browser frame");
  HWND rebar = child(child(frame_, "WorkerW"), REBARCLASSNAMEA);
  HWND comboEx = child(rebar, WC_COMBOBOXEXA, CBS_DROPDOWN);
  edit_ = reinterpret_cast<HWND>(SendMessageA(comboEx, CBEM_GETEDITCONTROL, 0, 0));
  if (!edit_) throw std::runtime_error("ComboBoxEx32 has no edit window");
  SendMessageA(edit_, EM_LIMITTEXT, 0, 0);
  SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
}

FakeBrowser::~FakeBrowser() {
  DestroyWindow(frame_);
  if (document_) document_->Release();
}

HWND FakeBrowser::page() {
  if (page_) return page_;
  registerPlainClass("Shell DocObject View");
  WNDCLASSA pageClass = {};
  if (!GetClassInfoA(GetModuleHandleA(nullptr), "Internet Explorer_Server", &pageClass)) {
    pageClass.lpfnWndProc = PageProc;
    pageClass.hInstance = GetModuleHandleA(nullptr);
    pageClass.lpszClassName = "Internet Explorer_Server";
    pageClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (!RegisterClassA(&pageClass)) throw std::runtime_error("RegisterClass failed: page");
  }
  HWND view = CreateWindowExA(0, "Shell DocObject View", "", WS_CHILD | WS_VISIBLE, 0, 60, 780, 480, frame_,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  page_ = CreateWindowExA(0, "Internet Explorer_Server", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 780,
                          480, view, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!view || !page_) throw std::runtime_error("CreateWindow failed: page");
  // Above the bars, which this fake lays out over the whole frame.
  SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowLongPtrA(page_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(document_));
  return page_;
}

HWND FakeBrowser::addMovieWindow(int left, int top, int width, int height, const char* className) {
  registerPlainClass(className);
  HWND movie = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE, left, top, width, height, page(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!movie) throw std::runtime_error(std::string("CreateWindow failed: ") + className);
  return movie;
}

void FakeBrowser::setDocument(IUnknown* document) {
  if (document) document->AddRef();
  if (document_) document_->Release();
  document_ = document;
  if (page_) SetWindowLongPtrA(page_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(document_));
}

void FakeBrowser::showInFront() const {
  ShowWindow(frame_, SW_SHOW);
  // A window manager may activate a window without raising it.
  bringToFront();
  SetForegroundWindow(frame_);
}

void FakeBrowser::bringToFront() const {
  SetWindowPos(frame_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace discoverytest
