// Small text rules on addresses. Addresses are plain 8-bit text and positions
// are 1-based, 0 meaning "not there".
#pragma once

#include <string>

// Position of the last `ch` (one character) in `s`; 0 when there is none, when
// `ch` is not exactly one character, and whenever `s` is shorter than 2.
int lastCharPos(const std::string& ch, const std::string& s);

// Non-overlapping, case-sensitive occurrences of `sub` in `s`; 0 for an empty `sub`.
int countOccurrences(const std::string& sub, const std::string& s);

// Scheme and host of `url`: "http://" + the text up to and including its
// first "/" once a leading "http://" is taken off.
void getSiteRoot(const std::string& url, std::string& root);

// The page's directory from an address-bar text, with its trailing "/";
// empty text and "about:blank" come back as they are.
std::string baseUrlOf(const std::string& address);

// 1-based position of the first `sub` in `s`, 0 when absent.
int firstPos(const std::string& sub, const std::string& s);

// The directory of an address that carries no query: up to and including its
// last "/", or the address with "/" appended when that "/" is missing or only
// ends a leading "http://".
std::string directoryOf(const std::string& address);
