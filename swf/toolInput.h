// What the command-line tools (swf2png, swfrun, swf2wav) read from their
// arguments: whole numbers, and the movie file itself with one message per
// way it can be refused.
#pragma once

#include <memory>
#include <string>

#include "swf/swfDocument.h"

namespace swf {

// A plain decimal of at most nine digits; false for anything else.
bool ParseDecimal(const std::string& text, int& out);

// Reads and decodes the movie at `path`. On failure returns nullptr and puts
// the reason in `error` ("cannot open …", "… is a damaged movie", …).
std::shared_ptr<const Document> LoadMovieFile(const std::string& path, std::string& error);

}  // namespace swf
