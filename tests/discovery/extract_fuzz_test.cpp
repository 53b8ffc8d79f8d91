// Deterministic fuzzing of the page-text work. Pages are stitched together
// from the fragments the extractors react to; each result must equal the
// plain form below, which reads tags with regular expressions and deletes
// searched text from the front, and nothing may read outside the text (the
// native tree runs with ASan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "discovery/myfunclib.h"
#include "discovery/pageReferences.h"
#include "discovery/urlResolver.h"

using Strings = std::vector<std::string>;

namespace {

// Each test below uses a share of this count: all of it for the agreement test, a quarter for
// random bytes and a twentieth for large pages.
constexpr int kIterations = 20000;

// ---- The slow forms: the text is cut from the front after every step -------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// Backticks count as quotes, both when a literal is read and where a ".swf" reference stops.
bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
// The needle must already be lower case, since only the text is lowered; lowering keeps the
// length, so the index found is valid in the original text.
size_t findCaseBlind(const std::string& text, const std::string& needle) { return lowered(text).find(needle); }
std::string dropBlanks(std::string text) {
  while (!text.empty() && isBlank(text.front())) text.erase(0, 1);
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}
std::string withoutEscapedSlashes(std::string text) {
  // Only the backslash is erased, and the search resumes just past the kept slash. So "a\/b"
  // becomes "a/b", and "\/\/" becomes "//".
  for (size_t at = text.find("\\/"); at != std::string::npos; at = text.find("\\/", at + 1)) text.erase(at, 1);
  return text;
}

// The references are collected in page order; they are resolved and deduplicated only later by
// slowResolve.
struct SlowReferences {
  Strings movies, frames;
  // Set only by the first base tag that has an href, as the check in slowTag requires.
  std::optional<std::string> base;
  void add(Strings& list, const std::string& reference) {
    // Empty references are never collected, so an empty src or literal never reaches the resolver.
    if (!reference.empty()) list.push_back(reference);
  }
};

// The arguments after a call's "(": lone string literals, or nothing.
std::vector<std::optional<std::string>> slowArguments(std::string rest, std::string& after) {
  // An argument is a literal only when it holds exactly one string and no other non-blank
  // character. For example, ('movie', f, "a" + "b") yields "movie", nothing, nothing.
  std::vector<std::optional<std::string>> arguments;
  for (;;) {
    while (!rest.empty() && isBlank(rest[0])) rest.erase(0, 1);
    if (rest.empty()) break;
    // A ")" right after "(" is an empty call. After a comma, as in (a,), the ")" instead ends a
    // second, empty argument, which yields nothing.
    if (rest[0] == ')' && arguments.empty()) {
      rest.erase(0, 1);
      break;
    }
    std::string literal;
    int strings = 0, others = 0, depth = 0;
    bool closed = false;
    for (;;) {
      // Text that ends before the call closes keeps only the arguments already finished; the one
      // being read is dropped.
      if (rest.empty()) {
        after = rest;
        return arguments;
      }
      const char c = rest[0];
      if (isQuote(c)) {
        std::string value;
        size_t i = 1;
        // A string ends at its own quote; a line break or the end of text leaves it unfinished. A
        // backslash takes the next character literally, so "a\"b" reads as a"b.
        while (i < rest.size() && rest[i] != c && rest[i] != '\n' && rest[i] != '\r') {
          if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
          value += rest[i++];
        }
        if (i >= rest.size() || rest[i] != c) {
          after = rest;  // reading goes on at the unfinished string
          return arguments;
        }
        literal = value;
        ++strings;
        rest.erase(0, i + 1);
        continue;
      }
      if (depth == 0 && (c == ',' || c == ')')) {
        closed = c == ')';
        break;
      }
      // Nested parentheses are counted, so commas inside an inner call do not split the argument;
      // f(g(1,2)) gives one argument.
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      others += isBlank(c) ? 0 : 1;
      rest.erase(0, 1);
    }
    arguments.push_back(strings == 1 && others == 0 ? std::optional<std::string>(literal) : std::nullopt);
    // This drops the comma or ")" that ended the argument.
    rest.erase(0, 1);
    if (closed) break;
  }
  after = rest;
  return arguments;
}

void slowText(std::string text, SlowReferences& found) {
  // ".swf" names
  std::string rest = text;
  for (size_t p = findCaseBlind(rest, ".swf"); p != std::string::npos; p = findCaseBlind(rest, ".swf")) {
    size_t end = p + 4;
    // A name character right after ".swf", as in "d.swfx" or ".swf5", means no file name ends
    // here. The text is cut past the hit and the search goes on.
    if (end < rest.size() && isNameChar(rest[end])) {
      rest.erase(0, end);
      continue;
    }
    // A "?" or "#" right after ".swf" extends the reference up to a blank, a quote or an angle
    // bracket, so "c.swf#x" is kept whole until the resolver drops the fragment.
    if (end < rest.size() && (rest[end] == '?' || rest[end] == '#'))
      while (end < rest.size() && !isBlank(rest[end]) && !isQuote(rest[end]) && rest[end] != '<' && rest[end] != '>')
        ++end;
    const std::string stops = " \t\n\r\f'\"`<>(),;=";
    size_t from = p;
    while (from > 0 && stops.find(rest[from - 1]) == std::string::npos) --from;
    // At least one character must precede ".swf", and it must not be a slash. In "see a.swf," the
    // walk back stops at the blank, giving "a.swf", while "dir/.swf" gives nothing.
    if (p > from && rest[p - 1] != '/')
      found.add(found.movies, withoutEscapedSlashes(decodeCharacterReferences(rest.substr(from, end - from))));
    // Cutting at the end of the reference makes the next search start after it, so one reference
    // is never found twice.
    rest.erase(0, end);
  }
  // script calls, one function after the other
  const std::string low = lowered(text);
  // Each function name is searched through the whole text in turn. "embedswf" also matches inside
  // "swfobject.embedSWF(", because the "." before it is not a name character; "swfobject" there is
  // skipped, since "." rather than "(" follows it.
  for (const std::string function : {"swfobject", "embedswf", "ac_fl_runcontent"}) {
    size_t at = 0;
    for (size_t hit = low.find(function, at); hit != std::string::npos; hit = low.find(function, at)) {
      at = hit + function.size();
      if (hit > 0 && isNameChar(text[hit - 1])) continue;
      size_t open = at;
      while (open < text.size() && isBlank(text[open])) ++open;
      if (open >= text.size() || text[open] != '(') continue;
      std::string after;
      const auto arguments = slowArguments(text.substr(open + 1), after);
      // Searching resumes where the argument reading stopped, which is inside an unfinished string
      // if one was met.
      at = text.size() - after.size();
      if (function != "ac_fl_runcontent") {
        // swfobject and embedswf calls yield only their first argument, and only when it is a lone
        // literal.
        if (!arguments.empty() && arguments[0]) found.add(found.movies, *arguments[0]);
        continue;
      }
      // AC_FL_RunContent takes key/value pairs, with the key "movie" or "src" in any case. ".swf"
      // is added before any query or fragment when missing, so 'movie','f' gives "f.swf" and "g?x"
      // gives "g.swf?x".
      for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (!arguments[i] || !arguments[i + 1] || arguments[i + 1]->empty()) continue;
        const std::string key = lowered(*arguments[i]);
        if (key != "movie" && key != "src") continue;
        std::string movie = *arguments[i + 1];
        if (!namesSwfFile(movie)) movie.insert(std::min(movie.find_first_of("?#"), movie.size()), ".swf");
        found.add(found.movies, movie);
      }
    }
  }
}

struct SlowAttribute {
  std::string name, value;
  bool used = false;
};

void slowTag(const std::string& name, std::vector<SlowAttribute>& attributes, SlowReferences& found) {
  // The first attribute with a given name wins, so a repeated attribute only matters in the final
  // pass over unused attributes.
  const auto find = [&](const std::string& wanted) -> SlowAttribute* {
    for (SlowAttribute& a : attributes)
      if (a.name == wanted) return &a;
    return nullptr;
  };
  // Values pass through attributeAddress; a missing attribute gives an empty string, which `add`
  // then ignores.
  const auto value = [&](const std::string& wanted) { return find(wanted) ? attributeAddress(find(wanted)->value) : ""; };
  if (name == "base" && find("href") && !found.base) found.base = value("href");
  if ((name == "frame" || name == "iframe") && find("src")) {
    find("src")->used = true;
    found.add(found.frames, value("src"));
  }
  // embed takes its address from src and object from data. The type, the classid holding the fixed
  // identifier shown, or the address itself naming a swf file qualifies the tag.
  const std::string source = name == "embed" ? "src" : "data";
  if ((name == "embed" || name == "object") && find(source) &&
      (lowered(value("type")).find("shockwave-flash") != std::string::npos ||
       lowered(value("classid")).find("d27cdb6e-ae6d-11cf-96b8-444553540000") != std::string::npos ||
       namesSwfFile(value(source)))) {
    find(source)->used = true;
    found.add(found.movies, value(source));
  }
  if (name == "param" && find("value") && lowered(value("name")) == "movie") {
    find("value")->used = true;
    found.add(found.movies, value("value"));
  }
  // Attributes not already taken are read again. An address-like one naming a swf file is kept
  // whole; everything else, including src or href values that name no swf, is searched as text
  // after decoding character references.
  for (SlowAttribute& a : attributes) {
    if (a.used) continue;
    const bool address = a.name == "src" || a.name == "href" || a.name == "data" || a.name == "value";
    if (address && namesSwfFile(attributeAddress(a.value)))
      found.add(found.movies, attributeAddress(a.value));
    else
      slowText(decodeCharacterReferences(a.value), found);
  }
}

SlowReferences slowReferences(std::string rest) {
  // A tag needs a letter after "<". So "<!--", "<![CDATA[" and a lone "<" are not tags, and their
  // contents, such as an embed inside a comment, are still read.
  static const std::regex tagName("<[A-Za-z][^ \t\n\r\f/>]*");
  // The groups are: 1 the name; 2 and 4 the quoted values, with 3 and 5 their closing quotes; 6
  // the unquoted value.
  static const std::regex attribute(
      "([^ \t\n\r\f/>][^ \t\n\r\f/>=]*)(?:[ \t\n\r\f]*=[ \t\n\r\f]*(?:\"([^\"]*)(\"?)|'([^']*)('?)|([^ \t\n\r\f>]*)))?");
  SlowReferences found;
  while (!rest.empty()) {
    const size_t open = rest.find('<');
    slowText(rest.substr(0, open), found);
    if (open == std::string::npos) break;
    rest.erase(0, open);
    std::smatch m;
    if (!std::regex_search(rest, m, tagName, std::regex_constants::match_continuous)) {
      // Only the "<" itself is dropped, so the text after it, as in "a > b.swf", is still
      // searched.
      rest.erase(0, 1);
      continue;
    }
    const std::string name = lowered(m.str().substr(1));
    rest.erase(0, m.length());
    std::vector<SlowAttribute> attributes;
    for (;;) {
      while (!rest.empty() && (isBlank(rest[0]) || rest[0] == '/')) rest.erase(0, 1);
      // A tag the text ends inside is discarded; nothing from it is reported.
      if (rest.empty()) return found;  // the text ends inside the tag
      if (rest[0] == '>') break;
      // rest[0] is neither blank, slash nor ">", so the name group always matches at least one
      // character and the loop advances.
      std::regex_search(rest, m, attribute, std::regex_constants::match_continuous);
      // An opening quote with no closing one runs to the end of the text, so reading stops there
      // with what was found before.
      if ((m[2].matched && !m[3].length()) || (m[4].matched && !m[5].length())) return found;
      // At most one of groups 2, 4 and 6 matched, so joining them gives the value; a bare
      // attribute gets an empty value.
      attributes.push_back({lowered(m.str(1)), m.str(2) + m.str(4) + m.str(6)});
      rest.erase(0, m.length());
    }
    rest.erase(0, 1);
    slowTag(name, attributes, found);
    // A script body is read only as text up to "</script", in any case, so markup written inside a
    // script is never taken as tags. An unclosed script consumes the rest.
    if (name == "script") {
      const size_t close = findCaseBlind(rest, "</script");
      slowText(rest.substr(0, close), found);
      rest.erase(0, close == std::string::npos ? rest.size() : close);
    }
  }
  return found;
}

void slowResolve(const Strings& references, const SlowReferences& found, const std::string& pageUrl, Strings& list) {
  std::string base = pageUrl;
  while (!base.empty() && isBlank(base.front())) base.erase(0, 1);
  while (!base.empty() && isBlank(base.back())) base.pop_back();
  if (base.find("://") == std::string::npos) base = "http://" + base;
  // The base tag's address is itself resolved against the page address before any reference uses
  // it.
  if (found.base) base = resolveReference(base, *found.base);
  for (const std::string& reference : references) {
    std::string address = resolveReference(base, reference);
    // The fragment is cut before the address is checked and added, so "a.swf#x" and "a.swf" count
    // as the same address.
    address = address.substr(0, address.find('#'));
    if (isWebAddress(address)) addSortedUnique(list, address);
  }
}

void slowMovieUrls(const std::string& pageText, const std::string& pageUrl, Strings& movies) {
  // A page address ending in "swf", once blanks are trimmed, is the movie itself. It is appended
  // as given, untrimmed and without a duplicate check, and the page text is not read.
  if (dropBlanks(pageUrl).ends_with("swf")) {
    movies.push_back(pageUrl);
    return;
  }
  const SlowReferences found = slowReferences(pageText);
  slowResolve(found.movies, found, pageUrl, movies);
}

Strings slowFrameUrls(const std::string& pageText, const std::string& pageUrl) {
  const SlowReferences found = slowReferences(pageText);
  Strings frames;
  slowResolve(found.frames, found, pageUrl, frames);
  return frames;
}

// CR LF first becomes LF, then every CR; the pieces between LFs are the lines.
std::string slowPageText(std::string buffer) {
  // Each CR LF becomes one LF, and the search resumes after it. So "\r\r\n" becomes "\r\n", then
  // "\n\n", which is two empty lines.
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
    // Each line is cut at its first NUL and ends in CR LF. A final line break adds no empty line,
    // so "a\nb\n" gives "a\r\nb\r\n".
    text += line.substr(0, line.find('\0')) + "\r\n";
    start = end + 1;
  }
  return text;
}

// ---- Generated input ---------------------------------------------------------

const std::vector<std::string> kFragments = {
    ".swf", ".SWF", ".Swf", "'", "\"", "`", " ", "  ", "\r", "\n", "\r\n", std::string(1, '\0'), "a", "B/", "/",
    "//", "../", "./", "www", "://", "http://", "?", "#", "x=1", "&amp;", "&#47;", "&", ";", "<iframe", "<IFRAME",
    "<frame ", " src", "SRC", "=", " = ", "f.html", "\xC4", "..", "swf", "<embed ", "<object data=", ">", "/>",
    "\t", "sr", "<ifram", "<", "<!--", "-->", "<base href=", "<script>", "</script>", "</SCRIPT >", "<param ",
    "name=movie ", "value=", " type=application/x-shockwave-flash", "SWFObject(", "swfobject.embedSWF (",
    "AC_FL_RunContent(", "'movie',", "'src' ,", "(", ")", ",", "\\/", "\\", "_", "javascript:"};

// The page addresses cover a missing scheme, an empty string, an upper-case scheme, padding
// blanks, addresses ending in swf, a port with a fragment, and a non-web scheme.
const std::vector<std::string> kPageUrls = {
    "http://host/dir/page.html?x=1", "http://host", "host/page.htm", "", "a", "http://host/x.swf", "HTTP://Host/D/",
    "  http://h/p  ", "://", "h?q/r", "/", "http://h/a?b/c.swf", "https://h:81/a/b/c#f", "about:blank"};

std::string randomPage(std::mt19937& random) {
  std::string page;
  // A page has from zero to 39 fragments.
  const int pieces = static_cast<int>(random() % 40);
  for (int i = 0; i < pieces; ++i) page += kFragments[random() % kFragments.size()];
  return page;
}

}  // namespace

TEST(ExtractFuzz, FastFormsAgreeWithTheStepByStepForms) {
  // A fixed seed makes every failing page reproducible from its round.
  std::mt19937 random(20240505);
  for (int i = 0; i < kIterations; ++i) {
    const std::string page = randomPage(random);
    const std::string pageUrl = kPageUrls[random() % kPageUrls.size()];
    Strings initial;
    // In a quarter of the rounds the list starts with two entries, in the order shown rather than
    // by bytes, so adding to an existing list is compared too.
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
    // The built page text is fed back through both extractors. Only reading stays inside the text
    // is checked here, not the results.
    extractMovieUrls(text, pageUrl, movies);
    extractFrameUrls(text, pageUrl);
  }
}

TEST(ExtractFuzz, RandomBytesAreReadSafely) {
  std::mt19937 random(7);
  for (int i = 0; i < kIterations / 4; ++i) {
    // Up to 199 arbitrary bytes, NULs and high bytes included. The results are ignored.
    std::string bytes(random() % 200, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Strings movies;
    extractMovieUrls(bytes, "http://h/p", movies);
    // The first eighth of the bytes also serves as a page address, so odd addresses reach the
    // resolver.
    extractFrameUrls(bytes, bytes.substr(0, bytes.size() / 8));
    buildPageText(bytes);
  }
}

// ---- Reading around hits against reading every tag ---------------------------

namespace {

// The fast reading passes over stretches it proves hold no open tag; whatever
// it passes over, both readings must list the same.
void expectSameAsTagByTag(const std::string& page) {
  // Movies, frames and base are compared separately, so a failure names the field that differs.
  const TPageReferences fast = findPageReferences(page);
  const TPageReferences plain = findPageReferencesTagByTag(page);
  ASSERT_EQ(fast.movies, plain.movies) << "movies of [" << page << "]";
  ASSERT_EQ(fast.frames, plain.frames) << "frames of [" << page << "]";
  ASSERT_EQ(fast.base, plain.base) << "base of [" << page << "]";
}

// Ordinary markup between the hits, as most of a large page is.
const std::string kFiller = "<p class=\"text\">Clips of the week, with <a href=\"/list/page.html\">more</a>.</p>\n";

// Markup that decides where tags stand, each with something to find after it.
const std::vector<std::string> kTrickyMarkup = {
    "<p title=\"a>b\"> x.swf",
    "<p title=\"a> y.swf <embed src=z.swf>",
    "<p a=\">\"> <embed src=a.swf>",
    "<p a= \"x>y\"><embed src=a.swf>",
    "<p a ='x>y' b=c.swf>",
    "<p =\">x.swf\">",
    "<p a=b=\"c>d.swf\">",
    "<p a==\"x>\" e.swf>",
    "<script>var s = \"<embed src='a.swf'>\";</script><iframe src=f.html>",
    "<SCRIPT type=text/javascript>document.write('<iframe src=x.html>')</SCRIPT >b.swf",
    "<script src=\"s.js\">a>b.swf</script >",
    "<!-- <embed src=c.swf> -->",
    "<![CDATA[ <embed src=\"d.swf\"> ]]>",
    "<a href=\"x&#46;swf\">",
    "<p title=\"&#46;swf y&#46;swf\">",
    "<div data-x='a\"b'>c.swf</div>",
    "<EMBED SRC=Upper.SWF>",
    "<embed\nsrc=\n\"split.swf\"\n>",
    "see a.swf, b.swf? c.swf#x and d.swfx",
    "a > b.swf",
    "x = \"y > z.swf\" w",
    "x='y > z.swf'",
    "so.addVariable(\"m\", \"/flash/a.swf  \");",
    "<object data=\"movie\" type=\"application/x-shockwave-flash\"></object>",
    "<param name=movie value=m>",
    "swfobject.embedSWF(\"e.swf\", \"box\")",
    "AC_FL_RunContent('movie','f','src','g')",
    "<base href=\"http://other/dir/\">",
    "<frame src='left.html'>",
    "<p title=\"",
    "<p title='",
    "\"",
    "'",
    "=",
    ">",
    "<",
    "<p",
    "&amp;",
};

}  // namespace

TEST(ExtractFuzz, ReadingAroundHitsFindsWhatReadingEveryTagFinds) {
  for (const std::string& markup : kTrickyMarkup) {
    Strings fast, slow;
    // Each piece is first checked alone against the slow forms. It is then wrapped in filler with
    // a later embed, so a misplaced tag boundary shows up as a missed or extra "after.swf".
    extractMovieUrls(markup, "http://host/page.html", fast);
    slowMovieUrls(markup, "http://host/page.html", slow);
    EXPECT_EQ(fast, slow) << "movies of [" << markup << "]";
    EXPECT_EQ(extractFrameUrls(markup, "http://host/"), slowFrameUrls(markup, "http://host/")) << "frames of [" << markup << "]";
    expectSameAsTagByTag(markup);
    expectSameAsTagByTag(kFiller + markup + kFiller + "<embed src=\"after.swf\">" + kFiller);
  }
  // Large pages: ordinary markup with tricky pieces and the fuzzer's
  // fragments at random places, unterminated pieces included.
  std::mt19937 random(27);
  for (int i = 0; i < kIterations / 20; ++i) {
    std::string page;
    const int pieces = static_cast<int>(random() % 120);
    for (int k = 0; k < pieces; ++k) {
      // Half the pieces are filler, and a quarter each are tricky markup or raw fragments, so
      // unterminated quotes and tags can swallow the filler after them.
      switch (random() % 4) {
        case 0: page += kTrickyMarkup[random() % kTrickyMarkup.size()]; break;
        case 1: page += kFragments[random() % kFragments.size()]; break;
        default: page += kFiller; break;
      }
    }
    expectSameAsTagByTag(page);
  }
}

// ---- Many addresses at once --------------------------------------------------

// Past a few dozen addresses the list is sorted by the bytes of the keys'
// heads rather than by comparing: large lists are held against adding each
// address one by one. Letter case, bytes past the heads, repeats and
// addresses already listed all decide where an address goes or whether it
// goes at all.
TEST(ExtractFuzz, ManyAddressesAreListedAsAddingThemOneByOne) {
  const std::vector<std::string> pieces = {"a", "A", "b", "\xC4", "\xE4", "z", "/", "x/", "clip", "Clip", "0", "1",
                                           "9", ".", "-", "_", "%20", "a-folder-name-longer-than-the-heads/"};
  const std::string pageUrl = "http://host/dir/page.html";
  std::mt19937 random(99);
  for (int round = 0; round < 12; ++round) {
    // Every round lists at least 30 addresses: up to 229 in the first six rounds and up to 2029
    // after that.
    const size_t count = 30 + random() % (round < 6 ? 200 : 2000);
    Strings references;
    std::string page;
    while (references.size() < count) {
      std::string reference;
      // A quarter of the references repeat an earlier one, and half of those repeats are
      // upper-cased, so repeats may differ only in letter case.
      if (!references.empty() && random() % 4 == 0) {
        // A repeat, in the same or another letter case.
        reference = references[random() % references.size()];
        if (random() % 2) std::transform(reference.begin(), reference.end(), reference.begin(), ::toupper);
      } else {
        static const char* const kStarts[] = {"", "/", "http://h1/", "HTTP://H1/", "https://h2/deep/"};
        reference = kStarts[random() % 5];
        for (int k = static_cast<int>(random() % 8); k > 0; --k) reference += pieces[random() % pieces.size()];
        // Two thirds end in ".swf" and the rest in ".SWF", and a fifth get a query. The query
        // survives resolution, since only a fragment is cut.
        reference += random() % 3 ? ".swf" : ".SWF";
        if (random() % 5 == 0) reference += "?v=" + std::to_string(random() % 20);
      }
      references.push_back(reference);
      // Each reference becomes its own double-quoted embed src, so extraction should recover
      // exactly `references`.
      page += "<embed src=\"" + reference + "\">\n";
    }
    // Every third round starts from two listed addresses, so new addresses are also checked
    // against ones already present.
    const Strings initial = round % 3 == 0 ? Strings{"http://host/dir/b.swf", "HTTP://H1/A.SWF"} : Strings{};
    Strings fast = initial, slow = initial;
    extractMovieUrls(page, pageUrl, fast);
    // An empty SlowReferences means no base tag, so the references resolve against the page
    // address alone and are added one by one.
    slowResolve(references, SlowReferences(), pageUrl, slow);
    ASSERT_EQ(fast, slow) << "round " << round << " of " << count << " addresses";
  }
}
