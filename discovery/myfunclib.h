// The page scanner's text work: finding movie and frame addresses in page
// text, keeping address lists, and turning a round's bytes into page text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Sorts `list` case-blind (the locale's order), then appends `value` unless an
// entry equals it case-blind. The list ends up sorted except its last entry.
void addSortedUnique(std::vector<std::string>& list, const std::string& value);

// Appends every movie `pageText` names (findPageReferences), resolved as the
// browser resolves it against the page's <base href> or `pageUrl`, to
// `movies` (through addSortedUnique). Letter case is kept. A page address
// that is itself a movie is appended as it is, and nothing else.
void extractMovieUrls(std::string_view pageText, const std::string& pageUrl, std::vector<std::string>& movies);

// The src addresses of the page's <frame> and <iframe> tags, resolved as the
// movies are, sorted and unique as addSortedUnique keeps them.
std::vector<std::string> extractFrameUrls(std::string_view pageText, const std::string& pageUrl);

// Both of the above from one reading of the page: the movies appended to
// `movies`, the frames returned.
std::vector<std::string> extractPageUrls(std::string_view pageText, const std::string& pageUrl,
                                         std::vector<std::string>& movies);

// The page text of a round: the bytes split into lines at CR, LF or CR LF,
// each line cut at its first NUL, every line ended with CR LF.
std::string buildPageText(const std::string& roundBuffer);

// Host and port from the browser's "ProxyServer" text, split at the last ":";
// from a per-scheme list ("http=h:p;ftp=...") only the http entry counts.
// False, leaving both untouched, when no usable proxy is named.
bool parseProxyServer(const std::string& value, std::string& host, std::string& port);
