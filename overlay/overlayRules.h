// The browser overlay's text and window-class rules, kept apart from the
// windows so both trees test them: where the pointer is, which address the
// shortcut bar files, and which categories its menu lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/valueObject.h"

// The movie address the bar keeps: cut before its first "?".
std::string StripMovieQuery(const std::string& movieAddress);

// The absolute address of a movie as its control reports it, resolved as the
// browser resolves it against the address of the page. While the browser
// shows no web address (empty, "about:blank") the movie address is appended
// to that text unchanged.
std::string ComposeMovieUrl(const std::string& movieUrl, const std::string& pageUrl);

// What the window under the pointer means for the bar.
enum class PointerPlace {
  BarTools,     // the bar or a window in it, a flat button, an open pop-up menu: the bar stays
  Page,         // the page outside any windowed control: the bar hides
  PageControl,  // a windowed control inside the page: a movie may be there
  Elsewhere,    // any other window: the bar hides
};
PointerPlace ClassifyWindowClasses(const std::string& windowClass, const std::string& parentClass);

// One entry of the bar's category menu; a separator has the caption "-".
struct CategoryMenuEntry {
  std::string caption;
  int32_t tag = 0;
};
inline constexpr const char* kSaveToCaption = "Save to ...";
inline constexpr int32_t kDownloadedCategoryId = 2;

// "Downloaded", a separator, the user's categories in list order (the three
// system categories left out), a separator, "Save to ...".
std::vector<CategoryMenuEntry> CategoryMenuEntries(const std::vector<TCategoryObject>& categories);
