// The full address of a movie found in a page: the control's movie name
// without its query, taken as it is when it starts with "http://" (any case,
// blanks before it ignored), under the page's site root when it starts with
// "/", and under the page's folder otherwise.
#pragma once

#include <string>

std::string PageMovieAddress(const std::string& movie, const std::string& pageAddress);
