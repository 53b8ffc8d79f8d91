// The movies of a page's document: every object element whose control is a
// Shockwave Flash control, in document order, each as a full address.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pageext {

// Throws ComError when the object is no document or a document call fails.
std::vector<std::string> ListPageMovies(IDispatch* document);

}  // namespace pageext
