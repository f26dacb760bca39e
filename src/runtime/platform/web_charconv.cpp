// Shortest round-trip formatting and strict parsing of floating-point numbers on top of the C
// library; the web build's std::to_chars and std::from_chars for them.
#include "runtime/platform/web_charconv.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rt::charconv_compat {

using std::errc;
using std::chars_format;
using std::from_chars_result;
using std::to_chars_result;

namespace {

// Digits and decimal exponent of the shortest scientific form that reads back exactly:
// value = 0.d1d2d3... * 10^(exp + 1), i.e. d1.d2d3... * 10^exp.
template <class T>
void shortest_digits(T value, std::string& digits, int& exp) {
    char buf[64];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        const T back = static_cast<T>(std::strtod(buf, nullptr));
        if (back == value || precision == 17) break;
    }
    // buf is "d.ddde[+-]XX" (no sign: the caller passes a positive value).
    const char* e = std::strchr(buf, 'e');
    digits.clear();
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exp = std::atoi(e + 1);
}

template <class T>
to_chars_result format(char* first, char* last, T value) {
    std::string out;
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else {
        if (std::signbit(value)) out += '-';
        if (value == 0) {
            out += '0';
        } else {
            std::string digits;
            int exp = 0;
            shortest_digits(std::fabs(value), digits, exp);
            // Scientific: d[.ddd]e[+-]XX, with at least two exponent digits as printf writes them.
            std::string sci = digits.substr(0, 1);
            if (digits.size() > 1) sci += "." + digits.substr(1);
            char e[16];
            std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
            sci += e;
            // Fixed: the same digits with the point moved.
            std::string fixed;
            const int n = static_cast<int>(digits.size());
            if (exp >= 0) {
                if (n <= exp + 1) {
                    // A whole number: its exact digits, which are as short as the rounded ones
                    // padded with zeros and differ from the value by nothing.
                    char whole[400];
                    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
                    fixed = whole;
                } else {
                    fixed = digits.substr(0, static_cast<size_t>(exp + 1)) + "." + digits.substr(static_cast<size_t>(exp + 1));
                }
            } else {
                fixed = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
            }
            out += fixed.size() <= sci.size() ? fixed : sci;
        }
    }
    if (static_cast<size_t>(last - first) < out.size()) return {last, errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), errc()};
}

template <class T>
from_chars_result parse(const char* first, const char* last, T& value, chars_format fmt) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // What strtod takes and the standard's from_chars does not.
    if (p == last || *p == '+' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return {first, errc::invalid_argument};
    const bool hex_prefix = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex_prefix && fmt != chars_format::hex) {
        // "0x1p3" reads as the number 0 followed by other text.
        value = (first[0] == '-') ? static_cast<T>(-0.0) : static_cast<T>(0.0);
        return {p + 1, errc()};
    }
    std::string text(first, last);
    if (fmt == chars_format::hex) text.insert(first[0] == '-' ? 1 : 0, "0x");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    size_t used = static_cast<size_t>(end - text.c_str());
    if (used == 0 || (fmt == chars_format::hex && used <= 2)) return {first, errc::invalid_argument};
    if (fmt == chars_format::hex) used -= 2;
    const char* stop = first + used;
    // Without an exponent allowed, strtod's exponent part is not taken.
    if (fmt == chars_format::fixed) {
        for (const char* q = p; q < stop; ++q)
            if (*q == 'e' || *q == 'E') {
                std::string cut(first, q);
                return parse(cut.data(), cut.data() + cut.size(), value, fmt).ec == errc()
                           ? from_chars_result{q, errc()}
                           : from_chars_result{first, errc::invalid_argument};
            }
    }
    const T out = static_cast<T>(v);
    // Too large, or too small to be anything but zero; a tiny (subnormal) number reads as itself.
    const bool zero_from_nonzero = out == 0 && (v != 0 || errno == ERANGE);
    if ((std::isinf(out) && !std::isinf(v)) || (errno == ERANGE && std::isinf(v)) || zero_from_nonzero)
        return {stop, errc::result_out_of_range};
    value = out;
    return {stop, errc()};
}

}  // namespace

to_chars_result format_double(char* first, char* last, double value) { return format(first, last, value); }
to_chars_result format_float(char* first, char* last, float value) { return format(first, last, value); }
from_chars_result parse_double(const char* first, const char* last, double& value, chars_format fmt) {
    return parse(first, last, value, fmt);
}
from_chars_result parse_float(const char* first, const char* last, float& value, chars_format fmt) {
    return parse(first, last, value, fmt);
}

}  // namespace rt::charconv_compat

#ifdef TAVLORIN_WEB_CHARCONV
namespace std {

to_chars_result to_chars(char* first, char* last, double value) {
    return rt::charconv_compat::format_double(first, last, value);
}
to_chars_result to_chars(char* first, char* last, float value) {
    return rt::charconv_compat::format_float(first, last, value);
}
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format fmt) {
    return rt::charconv_compat::parse_double(first, last, value, fmt);
}
from_chars_result from_chars(const char* first, const char* last, float& value, chars_format fmt) {
    return rt::charconv_compat::parse_float(first, last, value, fmt);
}

}  // namespace std
#endif  // TAVLORIN_WEB_CHARCONV
