// The add-task dialog's address rules and the rewriting of a video site's
// watch-page address into the address of its file.
#pragma once

#include <string>

// The video site whose watch pages the dialog knows: scheme and host, no
// trailing "/". The program reads its own value from the registry.
inline constexpr const char* kDefaultVideoSiteRoot = "http://www.youtube.com";

// What the address rules make of a typed address: whether OK may be pressed,
// and the file name to propose (empty when OK stays disabled).
struct TAddressCheck {
  bool acceptable = false;
  std::string fileName;
};

// An address naming "swf" (exact case) proposes the text after its last "/"
// (the whole address when it has none); a watch-page address of the site
// (root + "/?v=" or root + "/watch?v=") proposes the text after its last "="
// followed by ".swf". Anything else is refused.
TAddressCheck CheckTaskAddress(const std::string& url, const std::string& siteRoot);

// The watch forms, found in exact case, each have their first occurrence
// replaced by the direct form root + "/get_video.php?video_id=" (matched
// ignoring case); other addresses come back as they are.
std::string RewriteWatchAddress(const std::string& url, const std::string& siteRoot);
