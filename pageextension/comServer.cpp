// reelkeepmenu.dll: the in-process server of the class ListFlash. A class
// factory with its own count, a module count of live objects and locks,
// a DllMain that does nothing, and registration that writes
// and removes exactly the keys the server owns.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <new>
#include <string>

#include "pageextension/TListFlash.h"
#include "pageextension/comServer.h"

namespace {

constexpr const char* kProgId = "mycom.ListFlash";
constexpr const char* kClassDescription = "oletest Object";
// The browser's page context menu: the entry's text is the key's name, its
// value the page that runs when it is chosen.
constexpr const char* kMenuKey = "Software\\Microsoft\\Internet Explorer\\MenuExt\\Save flashes in this webpage";
constexpr DWORD kMenuContextDefault = 0x1;
constexpr WORD kTypeLibMajor = 1, kTypeLibMinor = 0;
constexpr LCID kTypeLibLocale = 0x409;

std::string GuidText(REFGUID guid) {
  wchar_t wide[64] = L"";
  StringFromGUID2(guid, wide, 64);
  std::string text;
  for (const wchar_t* c = wide; *c; ++c) text += static_cast<char>(*c);
  return text;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide(path.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length - 1 : 0);
  return wide;
}

class TListFlashFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    const LONG now = InterlockedIncrement(&refs_);
    if (now == 1) pageext::ObjectMade();
    return now;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) pageext::ObjectFreed();
    return left;
  }
  // Every call makes a new object (a multi-instance class).
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* made = new (std::nothrow) TListFlash();
    if (!made) return E_OUTOFMEMORY;
    const HRESULT result = made->QueryInterface(iid, out);
    made->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    pageext::ServerLock(lock != FALSE);
    return S_OK;
  }

 private:
  LONG refs_ = 0;
};

// One factory for the module; its references count as a live object.
TListFlashFactory factory;

bool SetValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

bool SetNumber(HKEY root, const std::string& key, const char* name, DWORD value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS status =
      RegSetValueExA(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

void RemoveTree(HKEY root, const std::string& key) { RegDeleteTreeA(root, key.c_str()); }

std::string ClassKey() { return "CLSID\\" + GuidText(CLSID_ListFlash); }

}  // namespace

extern "C" {

// The module handle is found from an address when needed; loading does no work.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_ListFlash)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return pageext::ServerInUse() ? S_FALSE : S_OK; }

HRESULT STDAPICALLTYPE DllRegisterServer() {
  const std::string path = pageext::ServerModulePath();
  if (path.empty()) return SELFREG_E_CLASS;
  const std::string classKey = ClassKey();
  const bool classWritten = SetValue(HKEY_CLASSES_ROOT, classKey, nullptr, kClassDescription) &&
                            SetValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, path) &&
                            SetValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                            SetValue(HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr, kProgId) &&
                            SetValue(HKEY_CLASSES_ROOT, classKey + "\\TypeLib", nullptr, GuidText(LIBID_mycom)) &&
                            SetValue(HKEY_CLASSES_ROOT, kProgId, nullptr, kClassDescription) &&
                            SetValue(HKEY_CLASSES_ROOT, std::string(kProgId) + "\\CLSID", nullptr,
                                     GuidText(CLSID_ListFlash));
  if (!classWritten) return SELFREG_E_CLASS;

  ITypeLib* library = nullptr;
  const HRESULT loaded = LoadTypeLibEx(WidePath(path).c_str(), REGKIND_REGISTER, &library);
  if (FAILED(loaded)) return SELFREG_E_TYPELIB;
  library->Release();

  // The browser runs the page resource when the entry is chosen.
  if (!SetValue(HKEY_CURRENT_USER, kMenuKey, nullptr, "res://" + path + "/MENU.HTM") ||
      !SetNumber(HKEY_CURRENT_USER, kMenuKey, "Contexts", kMenuContextDefault))
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT STDAPICALLTYPE DllUnregisterServer() {
  RemoveTree(HKEY_CURRENT_USER, kMenuKey);
  UnRegisterTypeLib(LIBID_mycom, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, SYS_WIN64);
  RemoveTree(HKEY_CLASSES_ROOT, kProgId);
  RemoveTree(HKEY_CLASSES_ROOT, ClassKey());
  return S_OK;
}

}  // extern "C"
