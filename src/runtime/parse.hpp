// Reading a number from a word given by a user (the command line, an input script): the whole
// word must be the number.
#pragma once
#include <charconv>
#include <string_view>
#include <system_error>

namespace rt {

template <class T>
bool parse_whole(std::string_view s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace rt
