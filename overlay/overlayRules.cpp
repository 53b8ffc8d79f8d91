#include "overlay/overlayRules.h"

#include "catalogue/appDao.h"
#include "common/ansiText.h"
#include "discovery/textHelpers.h"

std::string StripMovieQuery(const std::string& movieAddress) {
  return movieAddress.substr(0, movieAddress.find('?'));
}

namespace {

bool StartsWithHttp(const std::string& address) {
  return ansiLowerCase(TrimText(address).substr(0, 7)) == "http://";
}

}  // namespace

std::string ComposeMovieUrl(const std::string& movieUrl, const std::string& pageDirectory) {
  if (StartsWithHttp(movieUrl)) return movieUrl;
  // Without a web page behind it a site root would invent a host out of the
  // movie's first folder; the text is kept as it is instead.
  if (!StartsWithHttp(pageDirectory)) return pageDirectory + movieUrl;
  // "//host/a.swf" names another host in the page's scheme, not a folder of this site.
  if (movieUrl.starts_with("//")) return "http:" + movieUrl;
  if (movieUrl.starts_with('/')) {
    std::string root;
    getSiteRoot(pageDirectory, root);
    return root + movieUrl.substr(1);
  }
  return pageDirectory + movieUrl;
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
