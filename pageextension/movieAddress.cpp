#include "pageextension/movieAddress.h"

#include "discovery/textHelpers.h"
#include "mainwindow/ansiText.h"

std::string PageMovieAddress(const std::string& movie, const std::string& pageAddress) {
  const std::string name = movie.substr(0, movie.find('?'));
  if (NodeKey(name).starts_with("http://")) return name;
  // The page's folder comes from its address without the query, so a "/"
  // inside the query never counts as the folder's end.
  const std::string folder = baseUrlOf(pageAddress);
  if (name.starts_with('/')) {
    std::string root;
    getSiteRoot(folder, root);
    return root + name.substr(1);
  }
  return folder + name;
}
