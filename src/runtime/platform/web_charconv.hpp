// Floating-point std::to_chars and std::from_chars for the web build's C++ library (libc++ 13 in
// Debian's emscripten), which has only the integer ones. The web build includes this header in
// every C++ file (cmake/web.cmake), so the runtime's code stays the same on every platform.
// Elsewhere it declares only the functions behind them, for tests.
#pragma once
#include <charconv>
#include <system_error>

namespace rt::charconv_compat {
// What the standard's plain floating-point to_chars and from_chars do, built on snprintf and
// strtod. Compiled everywhere, so that native tests can hold them to the real ones.
std::to_chars_result format_double(char* first, char* last, double value);
std::to_chars_result format_float(char* first, char* last, float value);
std::from_chars_result parse_double(const char* first, const char* last, double& value, std::chars_format fmt);
std::from_chars_result parse_float(const char* first, const char* last, float& value, std::chars_format fmt);
}  // namespace rt::charconv_compat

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
