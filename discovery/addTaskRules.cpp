/*
 * Decides whether a typed address may become a download item and which file name to propose. It
 * also rewrites the video site's watch-page addresses into the site's direct file address. Both
 * functions build their address forms from the site root passed in.
 */
#include "discovery/addTaskRules.h"

#include "common/ansiText.h"
#include "discovery/textHelpers.h"

namespace {

std::string ShortWatchForm(const std::string& root) { return root + "/?v="; }
std::string WatchForm(const std::string& root) { return root + "/watch?v="; }
std::string DirectForm(const std::string& root) { return root + "/get_video.php?video_id="; }

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

// The first occurrence of `from`, matched ignoring case, replaced by `to`.
std::string ReplaceFirstIgnoringCase(const std::string& text, const std::string& from, const std::string& to) {
  // Lowering never changes the length, so a position in the lowered text is the same position in
  // the original.
  const size_t at = ansiLowerCase(text).find(ansiLowerCase(from));
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

}  // namespace

TAddressCheck CheckTaskAddress(const std::string& url, const std::string& siteRoot) {
  TAddressCheck check;
  if (Contains(url, "swf")) {
    check.acceptable = true;
    const int slash = lastCharPos("/", url);
    check.fileName = url.substr(slash);
  }
  // Runs after the "swf" rule, so a watch address's "<id>.swf" name wins. For example, root +
  // "/watch?v=abc" proposes "abc.swf".
  if (!siteRoot.empty() && (Contains(url, ShortWatchForm(siteRoot)) || Contains(url, WatchForm(siteRoot)))) {
    check.acceptable = true;
    check.fileName = url.substr(url.rfind('=') + 1) + ".swf";
  }
  return check;
}

// For example, root + "/watch?v=abc" becomes root + "/get_video.php?video_id=abc". The direct form
// contains neither watch form, so the second replacement never acts on the first one's result.
std::string RewriteWatchAddress(const std::string& url, const std::string& siteRoot) {
  if (siteRoot.empty()) return url;
  std::string rewritten = url;
  if (Contains(rewritten, ShortWatchForm(siteRoot)))
    rewritten = ReplaceFirstIgnoringCase(rewritten, ShortWatchForm(siteRoot), DirectForm(siteRoot));
  if (Contains(rewritten, WatchForm(siteRoot)))
    rewritten = ReplaceFirstIgnoringCase(rewritten, WatchForm(siteRoot), DirectForm(siteRoot));
  return rewritten;
}
