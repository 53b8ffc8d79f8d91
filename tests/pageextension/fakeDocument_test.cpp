// The test page document answers a client written against the browser's own
// C++ interfaces, and every object it hands out goes away with its last
// reference.
#include <windows.h>
#include <mshtml.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeDocument.h"

namespace {

using testsupport::FakeElement;

// The interface asked of a control to tell a movie control from any other.
const IID kShockwaveFlashIid = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

std::string Narrow(BSTR text) {
  std::string result;
  // Takes ownership: the BSTR is freed here. Each UTF-16 unit is cut to one char, so only ASCII
  // survives intact, and a null BSTR gives an empty string.
  for (UINT i = 0; text && i < SysStringLen(text); ++i) result += static_cast<char>(text[i]);
  SysFreeString(text);
  return result;
}

// The element at `i` fetched with name and index both set to it.
IDispatch* ItemAt(IHTMLElementCollection* all, long i) {
  VARIANT name, index;
  VariantInit(&name);
  V_VT(&name) = VT_I4;
  V_I4(&name) = i;
  // Both variants hold the plain integer i, so copying needs no VariantCopy.
  index = name;
  IDispatch* item = nullptr;
  // Past the end, the collection still answers S_OK but hands back null.
  EXPECT_EQ(S_OK, all->item(name, index, &item));
  return item;
}

// The Movie property of an object element's control, or "-" when it is no movie control.
std::string MovieOf(IDispatch* item) {
  IHTMLObjectElement* object = nullptr;
  // An element that is not an object element gives "", so plain elements show as [].
  if (FAILED(item->QueryInterface(IID_IHTMLObjectElement, reinterpret_cast<void**>(&object)))) return "";
  IDispatch* control = nullptr;
  EXPECT_EQ(S_OK, object->get_object(&control));
  object->Release();
  IUnknown* flash = nullptr;
  std::string movie = "-";
  if (SUCCEEDED(control->QueryInterface(kShockwaveFlashIid, reinterpret_cast<void**>(&flash)))) {
    flash->Release();
    // Reads the property through IDispatch: the name is looked up first, then it is invoked as a
    // property get with no arguments.
    LPOLESTR name = const_cast<LPOLESTR>(L"movie");
    DISPID id = 0;
    EXPECT_EQ(S_OK, control->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(S_OK, control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                    nullptr, nullptr));
    EXPECT_EQ(VT_BSTR, V_VT(&value));
    // Narrow frees the BSTR that Invoke returned.
    movie = Narrow(V_BSTR(&value));
  }
  // The control is released whether or not it was a movie.
  control->Release();
  return movie;
}

TEST(FakeDocument, AnswersAClientOfTheDocumentInterfacesAndFreesEverything) {
  // The count of live fake objects before the test, compared again once every reference is
  // released.
  const long before = testsupport::FakeObjectsAlive();
  // The address, the ready state, then a plain "P" element, a movie and another object.
  IDispatch* page = testsupport::CreateFakeDocument(
      {"http://host/dir/page.html?x=1",
       "complete",
       {{FakeElement::Plain, "", "P"}, {FakeElement::Movie, "intro.swf"}, {FakeElement::OtherObject, ""}}});
  IHTMLDocument2* document = nullptr;
  ASSERT_EQ(S_OK, page->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)));

  IHTMLLocation* location = nullptr;
  ASSERT_EQ(S_OK, document->get_location(&location));
  BSTR href = nullptr;
  ASSERT_EQ(S_OK, location->get_href(&href));
  EXPECT_EQ("http://host/dir/page.html?x=1", Narrow(href));
  location->Release();
  BSTR state = nullptr;
  ASSERT_EQ(S_OK, document->get_readyState(&state));
  EXPECT_EQ("complete", Narrow(state));

  IHTMLElementCollection* all = nullptr;
  ASSERT_EQ(S_OK, document->get_all(&all));
  long length = 0;
  ASSERT_EQ(S_OK, all->get_length(&length));
  ASSERT_EQ(3, length);
  std::string seen;
  for (long i = 0; i < length; ++i) {
    IDispatch* item = ItemAt(all, i);
    ASSERT_NE(nullptr, item);
    seen += "[" + MovieOf(item) + "]";
    item->Release();
  }
  // A plain element gives nothing, the movie its address, and the other object "-".
  EXPECT_EQ("[][intro.swf][-]", seen);
  EXPECT_EQ(nullptr, ItemAt(all, 3));
  all->Release();
  document->Release();
  page->Release();
  // Every interface is released, and the live count drops back to where it started.
  EXPECT_EQ(before, testsupport::FakeObjectsAlive());
}

TEST(FakeDocument, AFailingDocumentFailsItsCalls) {
  // The fourth field marks the document as failing: it still gives out its interface, but asking
  // for its elements fails.
  IDispatch* page = testsupport::CreateFakeDocument({"http://host/", "complete", {}, true});
  IHTMLDocument2* document = nullptr;
  ASSERT_EQ(S_OK, page->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)));
  IHTMLElementCollection* all = nullptr;
  EXPECT_EQ(E_FAIL, document->get_all(&all));
  // A failed call also clears its out pointer.
  EXPECT_EQ(nullptr, all);
  document->Release();
  page->Release();
}

}  // namespace
