/*
 * Lists a page's movies as full addresses. ListPageMovies walks the document's element collection
 * by index and asks FlashMovieOf for each element's Movie property. It turns each non-empty name
 * into an address against the page's own address, which is read only once. Narrow and TakeText
 * turn BSTRs into text in the ANSI code page. A failing document call throws ComError through
 * Check, while a failing call on one element only skips that element.
 */
#include "pageextension/pageMovies.h"

#include <mshtml.h>
#include <oleauto.h>
#include <wrl/client.h>

#include "overlay/overlayRules.h"
#include "pageextension/comError.h"

namespace pageext {
namespace {

using Microsoft::WRL::ComPtr;

// The interface of the Shockwave Flash control.
const IID kShockwaveFlashIid = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Converts in two passes: the first asks for the needed size, the second fills the string.
// SysStringLen bounds the input, so no terminator is counted. A null BSTR gives an empty string.
std::string Narrow(BSTR text) {
  if (!text) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), nullptr, 0, nullptr,
                                         nullptr);
  std::string result(length > 0 ? length : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), result.data(), length, nullptr, nullptr);
  return result;
}

// Takes ownership of a returned BSTR.
std::string TakeText(BSTR text) {
  std::string result = Narrow(text);
  SysFreeString(text);
  return result;
}

// The Movie property of a Shockwave Flash control; empty for any other
// control, an object element without one, or a control that will not say.
std::string FlashMovieOf(IDispatch* element) {
  ComPtr<IHTMLObjectElement> object;
  if (FAILED(element->QueryInterface(IID_PPV_ARGS(&object)))) return {};
  ComPtr<IDispatch> control;
  if (FAILED(object->get_object(&control)) || !control) return {};
  ComPtr<IUnknown> flash;
  // The query serves only as a type test: a control without this interface yields an empty name.
  if (FAILED(control->QueryInterface(kShockwaveFlashIid, reinterpret_cast<void**>(flash.GetAddressOf())))) return {};
  LPOLESTR name = const_cast<LPOLESTR>(L"Movie");
  DISPID id = 0;
  // The property is looked up by name through IDispatch, so no type library is needed.
  if (FAILED(control->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return {};
  DISPPARAMS none{};
  VARIANT value;
  VariantInit(&value);
  if (FAILED(control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                             nullptr)))
    return {};
  std::string movie;
  // Converting in place turns a non-string value into text; when the conversion fails, the name
  // stays empty.
  if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR))) movie = Narrow(V_BSTR(&value));
  VariantClear(&value);
  return movie;
}

std::string PageAddressOf(IHTMLDocument2* document) {
  ComPtr<IHTMLLocation> location;
  Check(document->get_location(&location), "IHTMLDocument2::get_location");
  if (!location) throw ComError("IHTMLDocument2::get_location", E_FAIL);
  BSTR href = nullptr;
  Check(location->get_href(&href), "IHTMLLocation::get_href");
  return TakeText(href);
}

}  // namespace

std::vector<std::string> ListPageMovies(IDispatch* document) {
  if (!document) throw ComError("dealdoc", E_INVALIDARG);
  ComPtr<IHTMLDocument2> page;
  Check(document->QueryInterface(IID_PPV_ARGS(&page)), "QueryInterface(IHTMLDocument2)");
  ComPtr<IHTMLElementCollection> all;
  Check(page->get_all(&all), "IHTMLDocument2::get_all");
  if (!all) throw ComError("IHTMLDocument2::get_all", E_FAIL);
  LONG count = 0;
  Check(all->get_length(&count), "IHTMLElementCollection::get_length");

  std::vector<std::string> movies;
  std::string pageAddress;
  bool pageAddressRead = false;
  for (LONG i = 0; i < count; ++i) {
    VARIANT at;
    VariantInit(&at);
    V_VT(&at) = VT_I4;
    V_I4(&at) = i;
    ComPtr<IDispatch> element;
    // The index goes in as both name and index. An element that cannot be fetched is skipped
    // rather than thrown on.
    if (FAILED(all->item(at, at, &element)) || !element) continue;
    const std::string movie = FlashMovieOf(element.Get());
    // A control without a movie names nothing worth saving.
    if (movie.empty()) continue;
    // The location is read lazily, at the first movie found, so a page without movies never calls
    // get_location and can never throw from it.
    if (!pageAddressRead) {
      pageAddress = PageAddressOf(page.Get());
      pageAddressRead = true;
    }
    movies.push_back(ComposeMovieUrl(StripMovieQuery(movie), pageAddress));
  }
  return movies;
}

}  // namespace pageext
