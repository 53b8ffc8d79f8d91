// A failed COM call as an exception inside the server; the methods of the
// class turn it back into its HRESULT at the COM boundary.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace pageext {

struct ComError : std::runtime_error {
  ComError(const std::string& call, HRESULT result) : std::runtime_error(call + " failed"), code(result) {}
  HRESULT code;
};

inline void Check(HRESULT result, const char* call) {
  if (FAILED(result)) throw ComError(call, result);
}

}  // namespace pageext
