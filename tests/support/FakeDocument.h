// A web page's document for tests: hand-written COM objects answering the
// part of the browser's document interfaces the program uses.
//
//   document   IHTMLDocument2: all, location, readyState, URL,
//              elementFromPoint (by the elements' boxes), parentWindow
//   window     IHTMLWindow2 answering IServiceProvider, whose web browser
//              service is a browser (IWebBrowser2) with the document
//   all        IHTMLElementCollection: length, item(name, index) where a
//              numeric name is taken as the index, as the browser does
//   element    IHTMLElement (tagName); <object> elements also answer
//              IHTMLObjectElement, whose `object` is the embedded control
//   control    IDispatch; a movie control also answers the Shockwave Flash
//              interface, has the property "Movie" and the method
//              "StopPlay" (reached by name)
//   location   IHTMLLocation: href
//
// Every other method answers E_NOTIMPL. Objects are counted so a test can
// see that a client released every reference it took.
#pragma once

#include <string>
#include <vector>

struct IDispatch;

namespace testsupport {

struct FakeElement {
  enum Kind { Plain, Movie, OtherObject };
  Kind kind = Plain;
  std::string movie;        // Movie: the control's "Movie" property
  std::string tag = "DIV";  // Plain: the tag name (objects are "OBJECT")
  // Where elementFromPoint finds it, in page coordinates; an empty box is
  // never hit. Of overlapping boxes the later element wins.
  long left = 0, top = 0, right = 0, bottom = 0;
};

struct FakeDocumentLayout {
  std::string href;  // location.href and URL
  std::string readyState = "complete";
  std::vector<FakeElement> elements;  // document order
  bool failing = false;               // every document call answers E_FAIL
};

// A new document holding one reference, which the caller releases.
IDispatch* CreateFakeDocument(const FakeDocumentLayout& layout);

// The movies whose StopPlay was called, in call order; cleared by the caller.
std::vector<std::string>& FakeStoppedMovies();

// The fake objects alive in this process (documents, collections, elements,
// controls, locations).
long FakeObjectsAlive();

}  // namespace testsupport
