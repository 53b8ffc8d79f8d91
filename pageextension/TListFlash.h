// The class ListFlash: the dual interface IListFlash whose scan and dealdoc
// take a page's document, list its movies in the dialog and hand the chosen
// ones to the main program. IDispatch goes through the server's own type
// library, so scripts reach both methods by name or by DISPID.
#pragma once

#include <windows.h>

#include "pageextension/mycom.h"

class TListFlash final : public IListFlash {
 public:
  TListFlash();
  TListFlash(const TListFlash&) = delete;
  TListFlash& operator=(const TListFlash&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* error, UINT* badArgument) override;

  // Lists the document's movies and shows them; S_OK once the dialog closed.
  HRESULT STDMETHODCALLTYPE dealdoc(IDispatch* doc_in) override;
  // Makes sure the main program runs, then dealdoc.
  HRESULT STDMETHODCALLTYPE scan(IDispatch* doc_in) override;

 private:
  ~TListFlash();
  // The interface's type information, loaded from the server on first use.
  HRESULT TypeInfo(ITypeInfo** out);

  LONG refs_ = 1;
  ITypeInfo* typeInfo_ = nullptr;
};
