// Floating-point std::to_chars and std::from_chars for the web build's C++ library (libc++ 13 in
// Debian's emscripten), which has only the integer ones. The web build includes this header in
// every C++ file (cmake/web.cmake), so the runtime's code stays the same on every platform.
// Elsewhere it declares nothing.
#pragma once
#include <charconv>
#include <system_error>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define TAVLORIN_WEB_CHARCONV 1
namespace std {
// The shortest text that reads back as exactly `value`, fixed or scientific, whichever is shorter.
to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, float value);
// As the standard's: no leading whitespace or '+', no hexadecimal without chars_format::hex.
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format fmt = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format fmt = chars_format::general);
}  // namespace std
#endif
