// Text keys of tree nodes: names are compared trimmed and lower-cased by the
// system's ANSI rules (discovery/ansiText.h).
#pragma once

#include <string>

// Blanks and control characters at both ends removed.
std::string TrimText(const std::string& text);
// Trimmed and lower-cased: the form in which node texts are compared.
std::string NodeKey(const std::string& text);
