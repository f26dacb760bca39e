// JSON numbers in their shortest exact form; strings escaped for JSON Lines.
#include "runtime/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rt {

// Both functions append to the caller's string and never clear it. NaN and infinities become null,
// as JSON has no form for them.
void append_json_number(std::string& out, double v) {
    if (!std::isfinite(v)) { out += "null"; return; }
    if (v == 0) { out += '0'; return; }  // also folds -0
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative, pass the control test below and
    // are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace rt
