// Deterministic fuzzing of the page-text work. Pages are stitched together
// from the fragments the extractors react to; each result must equal the
// one-step-at-a-time form that deletes searched text from the front, and
// nothing may read outside the text (the native tree runs with ASan).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/ansiText.h"
#include "discovery/myfunclib.h"
#include "discovery/textHelpers.h"

using Strings = std::vector<std::string>;

namespace {

constexpr int kIterations = 20000;

// ---- The slow forms: the text is cut from the front after every step -------

bool isQuote(char c) { return c == '\'' || c == '"'; }
bool looksAbsolute(const std::string& a) { return firstPos("www", a) || firstPos("://", a); }

void slowMovieUrls(const std::string& pageText, const std::string& pageUrl, Strings& movies) {
  std::string low = ansiLowerCase(pageText);
  size_t b = 0, e = pageUrl.size();
  while (b < e && static_cast<unsigned char>(pageUrl[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(pageUrl[e - 1]) <= ' ') --e;
  std::string base = pageUrl.substr(b, e - b);
  if (base.size() >= 3 && base.substr(base.size() - 3) == "swf") {
    movies.push_back(pageUrl);
    return;
  }
  const int n = countOccurrences(".swf", low);
  for (int i = 0; i < n; ++i) {
    const int p = firstPos(".swf", low);
    while (static_cast<size_t>(p + 4) <= low.size() && low[p + 3] == ' ') low.erase(p + 3, 1);
    if (static_cast<size_t>(p + 4) <= low.size() && isQuote(low[p + 3])) {
      const int q = lastCharPos(std::string(1, low[p + 3]), low.substr(0, p - 1));
      const std::string candidate = low.substr(q, p - 1 - q);
      if (looksAbsolute(candidate)) {
        addSortedUnique(movies, candidate + ".swf");
      } else {
        if (const int mark = firstPos("?", base)) base = base.substr(0, mark - 1);
        const int slash = lastCharPos("/", base);
        std::string address = slash != 0 && slash != firstPos("http://", base) + 6 ? base.substr(0, slash) + candidate
                                                                                   : base + "/" + candidate;
        if (countOccurrences("/", address) < 2) address = "http://" + address;
        addSortedUnique(movies, address + ".swf");
      }
    }
    low.erase(0, p + 3);
  }
}

void dropLeading(std::string& text, const char* set) {
  while (!text.empty() && std::string(set).find(text[0]) != std::string::npos) text.erase(0, 1);
}

Strings slowFrameUrls(const std::string& pageText, const std::string& pageUrl) {
  Strings frames;
  std::string low = ansiLowerCase(pageText);
  std::string base = ansiLowerCase(pageUrl);
  const int n = countOccurrences("<iframe", low);
  char quote = '\'';
  for (int i = 0; i < n; ++i) {
    int p = firstPos("<iframe", low);
    if (p == 0) break;
    low.erase(0, p + 6);
    p = firstPos("src", low);
    if (p == 0) break;
    low.erase(0, p + 2);
    dropLeading(low, " ");
    if (!low.empty() && low[0] == '=') low.erase(0, 1);
    dropLeading(low, " \r\n");
    if (low.empty()) break;
    if (isQuote(low[0])) quote = low[0];
    low.erase(0, 1);
    dropLeading(low, " ");
    int e = firstPos(std::string(1, quote), low);
    if (e == 0) continue;
    while (e > 1 && (low[e - 2] == ' ' || low[e - 2] == '\r' || low[e - 2] == '\n')) --e;
    std::string address = low.substr(0, e - 1);
    if (!looksAbsolute(address)) {
      if (const int mark = firstPos("?", base)) base = base.substr(0, mark - 1);
      const int slash = lastCharPos("/", base);
      address = slash == firstPos("://", base) + 2 ? base + "/" + address : base.substr(0, slash) + address;
    }
    addSortedUnique(frames, address);
    low.erase(0, e - 1);
  }
  return frames;
}

// CR LF first becomes LF, then every CR; the pieces between LFs are the lines.
std::string slowPageText(std::string buffer) {
  for (size_t at = buffer.find("\r\n"); at != std::string::npos; at = buffer.find("\r\n", at + 1))
    buffer.replace(at, 2, "\n");
  for (char& c : buffer)
    if (c == '\r') c = '\n';
  std::string text;
  size_t start = 0;
  while (start < buffer.size()) {
    size_t end = buffer.find('\n', start);
    if (end == std::string::npos) end = buffer.size();
    const std::string line = buffer.substr(start, end - start);
    text += line.substr(0, line.find('\0')) + "\r\n";
    start = end + 1;
  }
  return text;
}

// ---- Generated input ---------------------------------------------------------

const std::vector<std::string> kFragments = {
    ".swf", ".SWF", ".Swf", "'", "\"", " ", "  ", "\r", "\n", "\r\n", std::string(1, '\0'), "a", "B/", "/", "//",
    "www", "://", "http://", "?", "x=1", "<iframe", "<IFRAME", " src", "SRC", "=", " = ", "f.html", "\xC4",
    "..", "swf", "<embed ", ">", "\t", "sr", "<ifram"};

const std::vector<std::string> kPageUrls = {
    "http://host/dir/page.html?x=1", "http://host", "host/page.htm", "", "a", "http://host/x.swf", "HTTP://Host/D/",
    "  http://h/p  ", "://", "h?q/r", "/", "http://h/a?b/c.swf"};

std::string randomPage(std::mt19937& random) {
  std::string page;
  const int pieces = static_cast<int>(random() % 40);
  for (int i = 0; i < pieces; ++i) page += kFragments[random() % kFragments.size()];
  return page;
}

}  // namespace

TEST(ExtractFuzz, FastFormsAgreeWithTheStepByStepForms) {
  std::mt19937 random(20240505);
  for (int i = 0; i < kIterations; ++i) {
    const std::string page = randomPage(random);
    const std::string pageUrl = kPageUrls[random() % kPageUrls.size()];
    Strings initial;
    if (random() % 4 == 0) initial = {"http://h/z.swf", "http://h/A.swf"};

    Strings fast = initial, slow = initial;
    extractMovieUrls(page, pageUrl, fast);
    slowMovieUrls(page, pageUrl, slow);
    ASSERT_EQ(fast, slow) << "movies of [" << page << "] on " << pageUrl;
    ASSERT_EQ(extractFrameUrls(page, pageUrl), slowFrameUrls(page, pageUrl))
        << "frames of [" << page << "] on " << pageUrl;
    const std::string text = buildPageText(page);
    ASSERT_EQ(text, slowPageText(page)) << "page text of [" << page << "]";
    Strings movies;
    extractMovieUrls(text, pageUrl, movies);
    extractFrameUrls(text, pageUrl);
  }
}

TEST(ExtractFuzz, RandomBytesAreReadSafely) {
  std::mt19937 random(7);
  for (int i = 0; i < kIterations / 4; ++i) {
    std::string bytes(random() % 200, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Strings movies;
    extractMovieUrls(bytes, "http://h/p", movies);
    extractFrameUrls(bytes, bytes.substr(0, bytes.size() / 8));
    buildPageText(bytes);
  }
}
