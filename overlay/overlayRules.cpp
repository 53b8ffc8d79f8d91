#include "overlay/overlayRules.h"

#include "catalogue/catalogue.h"
#include "common/ansiText.h"
#include "discovery/urlResolver.h"

std::string StripMovieQuery(const std::string& movieAddress) {
  return movieAddress.substr(0, movieAddress.find('?'));
}

std::string ComposeMovieUrl(const std::string& movieUrl, const std::string& pageUrl) {
  // Without a web page behind it a site root would invent a host out of the
  // movie's first folder; the text is kept as it is instead.
  const std::string movie = TrimText(movieUrl);
  if (!isWebAddress(TrimText(pageUrl))) return isWebAddress(movie) ? movie : pageUrl + movieUrl;
  return resolveReference(TrimText(pageUrl), movie);
}

PointerPlace ClassifyWindowClasses(const std::string& windowClass, const std::string& parentClass) {
  if (windowClass == "Tstashbar" || windowClass == "TFlatButton" || windowClass == "#32768")
    return PointerPlace::BarTools;
  // The bar's pictures and buttons are windows of their own inside it.
  if (parentClass == "Tstashbar") return PointerPlace::BarTools;
  if (windowClass == "Internet Explorer_Server") return PointerPlace::Page;
  if (parentClass == "Internet Explorer_Server") return PointerPlace::PageControl;
  return PointerPlace::Elsewhere;
}

std::vector<CategoryMenuEntry> CategoryMenuEntries(const std::vector<TCategoryObject>& categories) {
  std::vector<CategoryMenuEntry> entries{{"Downloaded", kDownloadedCategoryId}, {"-", 0}};
  for (const TCategoryObject& category : categories)
    if (!IsSystemCategoryName(category.name))
      entries.push_back({category.name, static_cast<int32_t>(category.id)});
  entries.push_back({"-", 0});
  entries.push_back({kSaveToCaption, 0});
  return entries;
}
