// What a page's HTML names, read the way a browser reads the markup: tags
// with quoted and unquoted attributes, script text between them. The result
// holds the references as written (character references decoded); resolving
// them is the caller's work.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The references are views into the page text, or into `decoded` for those
// whose text differs from the page's bytes: valid while both live.
struct TPageReferences {
  std::vector<std::string_view> movies;  // in page order, repeats kept
  std::vector<std::string_view> frames;  // <frame src> and <iframe src>
  std::optional<std::string> base;       // the first <base href>
  std::deque<std::string> decoded;
};

// Movies are found as
// - <embed src>, <object data> naming a ".swf" or marked as Flash by their
//   type or class id; <param name="movie" value>;
// - any address attribute (src, href, data, value) naming a ".swf";
// - a ".swf" address, with its query or fragment, in script text or any
//   other attribute;
// - the first argument of SWFObject(...) and swfobject's embedSWF(...), and
//   the 'movie' and 'src' values of AC_FL_RunContent(...), which names the
//   movie without ".swf".
// The markup is read only around what may name something (the words above,
// the tags that count, character references); the rest is passed over where
// it surely holds no open tag. The work grows linearly with the text's size.
TPageReferences findPageReferences(std::string_view pageText);

// The same, read tag by tag through the whole text: the plain form the
// tests hold the fast one against.
TPageReferences findPageReferencesTagByTag(std::string_view pageText);

// True when the path of `reference` (before any query or fragment) ends
// with ".swf" in any letter case.
bool namesSwfFile(std::string_view reference);
