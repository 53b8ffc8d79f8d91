/*
 * Turns command-line text into tool inputs: ParseDecimal accepts only plain digit strings, and
 * LoadMovieFile reads a file whole, refuses one larger than kMaxBodyBytes, decodes it and gives
 * one message for each refusing header status.
 */
#include "swf/toolInput.h"

#include <fstream>
#include <iterator>

namespace swf {

bool ParseDecimal(const std::string& text, int& out) {
  // Nine digits keep the value below INT_MAX, so stoi cannot throw. Signs and spaces are refused,
  // while "0" is accepted.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::stoi(text);
  return true;
}

std::shared_ptr<const Document> LoadMovieFile(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() > kMaxBodyBytes) {
    error = path + " is too large to be a movie";
    return nullptr;
  }
  std::shared_ptr<const Document> movie = LoadDocument(std::move(bytes));
  // Only Ok hands the document back. NotAMovie falls to the default message.
  switch (movie->header.status) {
    case SwfStatus::Ok: return movie;
    case SwfStatus::Unsupported: error = path + " is an LZMA-compressed movie, which is not supported"; break;
    case SwfStatus::Damaged: error = path + " is a damaged movie"; break;
    default: error = path + " is not a SWF movie"; break;
  }
  return nullptr;
}

}  // namespace swf
