// Text keys of tree nodes: names are compared trimmed and lower-cased by the
// system's ANSI rules (CharLowerBuffA on Windows, Windows-1252 elsewhere).
#pragma once

#include <string>

std::string LowerAnsi(std::string text);
// Blanks and control characters at both ends removed.
std::string TrimText(const std::string& text);
// Trimmed and lower-cased: the form in which node texts are compared.
std::string NodeKey(const std::string& text);
