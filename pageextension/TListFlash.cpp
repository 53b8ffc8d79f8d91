// The COM object the page extension's script calls.
#include "pageextension/TListFlash.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "pageextension/UnitShowAllSwf.h"
#include "pageextension/comError.h"
#include "pageextension/comServer.h"
#include "pageextension/mainProgram.h"
#include "pageextension/pageMovies.h"

namespace {

// Runs a method's work; whatever goes wrong becomes a failure HRESULT, and
// nothing is thrown across the COM boundary.
template <class Work>
HRESULT Funnel(Work&& work) {
  // Only a ComError keeps its own code. An allocation failure becomes E_OUTOFMEMORY and any other
  // exception becomes E_FAIL, so a caller can tell the three cases apart.
  try {
    work();
    return S_OK;
  } catch (const pageext::ComError& error) {
    return error.code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// The length is passed explicitly, so no terminator is read. If MultiByteToWideChar fails it
// returns 0, and the result is cut to an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring result(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(),
                                         static_cast<int>(result.size()));
  result.resize(length > 0 ? length : 0);
  return result;
}

// The catalogue and the windows of the server serve one dialog at a time: a
// browser calls from the thread of each of its tabs.
std::atomic<bool> dialogOpen{false};

}  // namespace

// Each live object raises the module count that ServerInUse reports, and the destructor lowers it
// again.
TListFlash::TListFlash() { pageext::ObjectMade(); }

TListFlash::~TListFlash() {
  if (typeInfo_) typeInfo_->Release();
  pageext::ObjectFreed();
}

// One pointer serves IUnknown, IDispatch and IListFlash, because the class has the single base
// IListFlash.
HRESULT STDMETHODCALLTYPE TListFlash::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !IsEqualIID(iid, IID_IListFlash))
    return E_NOINTERFACE;
  *out = static_cast<IListFlash*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE TListFlash::AddRef() { return InterlockedIncrement(&refs_); }

// refs_ starts at 1 for the creator's reference, and the object deletes itself when the count
// reaches 0. The value returned is the local copy, so no member is read after delete.
ULONG STDMETHODCALLTYPE TListFlash::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return left;
}

// The library is loaded from this module's own file only on the first call, and the ITypeInfo is
// cached until destruction. Each successful call adds a reference that the caller must release.
HRESULT TListFlash::TypeInfo(ITypeInfo** out) {
  if (!typeInfo_) {
    ITypeLib* library = nullptr;
    HRESULT result = LoadTypeLibEx(Wide(pageext::ServerModulePath()).c_str(), REGKIND_NONE, &library);
    if (FAILED(result)) return result;
    ITypeInfo* described = nullptr;
    result = library->GetTypeInfoOfGuid(IID_IListFlash, &described);
    library->Release();
    if (FAILED(result)) return result;
    // A dual interface is described twice; calls go through its vtable half.
    HREFTYPE vtablePart = 0;
    ITypeInfo* vtable = nullptr;
    // The index -1 asks a dual interface's dispatch description for its paired vtable description.
    // If either step fails, the dispatch description is kept as it is.
    if (SUCCEEDED(described->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtablePart)) &&
        SUCCEEDED(described->GetRefTypeInfo(vtablePart, &vtable))) {
      described->Release();
      described = vtable;
    }
    typeInfo_ = described;
  }
  typeInfo_->AddRef();
  *out = typeInfo_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TListFlash::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TListFlash::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return TypeInfo(out);
}

HRESULT STDMETHODCALLTYPE TListFlash::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  ITypeInfo* info = nullptr;
  HRESULT result = TypeInfo(&info);
  if (FAILED(result)) return result;
  result = DispGetIDsOfNames(info, names, count, ids);
  info->Release();
  return result;
}

HRESULT STDMETHODCALLTYPE TListFlash::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* error, UINT* badArgument) {
  // IDispatch::Invoke's reserved interface argument must be IID_NULL.
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT outcome = TypeInfo(&info);
  if (FAILED(outcome)) return outcome;
  outcome = DispInvoke(static_cast<IListFlash*>(this), info, id, flags, params, result, error, badArgument);
  info->Release();
  return outcome;
}

HRESULT STDMETHODCALLTYPE TListFlash::dealdoc(IDispatch* doc_in) {
  // exchange sets the flag and returns its old value, so only the first caller from any tab
  // proceeds. Later callers raise the open dialog and get ERROR_BUSY.
  if (dialogOpen.exchange(true)) {
    if (HWND open = FindWindowA("TFormShowAllSwf", TFormShowAllSwf::kCaption)) SetForegroundWindow(open);
    return HRESULT_FROM_WIN32(ERROR_BUSY);
  }
  // Funnel catches everything, so the flag below is cleared even when the work threw.
  const HRESULT result = Funnel([&] {
    // The movies are listed before the catalogue starts, so a document error aborts before any
    // catalogue work begins.
    const std::vector<std::string> movies = pageext::ListPageMovies(doc_in);
    pageext::StartCatalogue();
    TFormShowAllSwf dialog(movies);
    // ShowModal returns only once the dialog has closed, so the dialog is destroyed before the
    // flag clears.
    dialog.ShowModal();
  });
  dialogOpen = false;
  return result;
}

// Check turns a failing dealdoc, ERROR_BUSY included, into a ComError, and Funnel returns that
// error's code.
HRESULT STDMETHODCALLTYPE TListFlash::scan(IDispatch* doc_in) {
  return Funnel([&] {
    pageext::MakeSureMainProgramRuns();
    pageext::Check(dealdoc(doc_in), "dealdoc");
  });
}
