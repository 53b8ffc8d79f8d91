// Fetching the bytes of a movie from a file or a web address. Runs on the
// movie control's worker thread; nothing here touches a window.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace moviecontrol {

// "http://" or "https://" at the start, in any case.
bool IsWebAddress(std::string_view source);

// The whole file or response body, or nothing when it cannot be had (missing
// file, an HTTP status other than 200, more than kMaxBodyBytes, cancelled).
// `cancelled` is looked at between reads.
std::optional<std::string> FetchMovieBytes(const std::string& source, const std::atomic<bool>& cancelled);

}  // namespace moviecontrol
