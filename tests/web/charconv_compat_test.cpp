// The web build's floating-point to_chars and from_chars (its C++ library has none) held to the
// native library's: the same shortest text for every value, the same reading of every text.
#include <gtest/gtest.h>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/platform/web_charconv.hpp"

namespace {

namespace cc = rt::charconv_compat;

// The reference side of the comparisons. std::to_chars without a format or precision writes the
// shortest text that reads back to the same value, and it writes no terminator, so the string is
// cut at r.ptr. 64 bytes hold the longest such double.
std::string native_text(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// The same steps through the web build's writer. A refusal is reported with EXPECT, since gtest's
// ASSERT can't be used in a function that returns a value.
std::string compat_text(double v) {
    char buf[64];
    auto r = cc::format_double(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}
std::string native_text(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// Floats need format_float. Widened to double first, 0.1f would be written as 0.10000000149011612
// instead of 0.1.
std::string compat_text(float v) {
    char buf[64];
    auto r = cc::format_float(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

TEST(CharconvCompat, WritesTheSameShortestTextAsTheStandardLibrary) {
    // Picked for signed zero, switches between fixed and exponent form, and both ends of the
    // range. 9007199254740993 has no double of its own, so that literal is already rounded to
    // ...992.
    const double values[] = {0.0, -0.0, 1, -1, 0.1, 0.2, 0.3, 1.5, 100, 1000, 123456, 1e15, 1e16, 1e17,
                             1e21, 1e22, 1e-5, 1e-7, 0.000123, 123456789012345678.0, 9007199254740993.0,
                             36680.5, 2.5e-3, 3.141592653589793, 1.0 / 3, 2.0 / 3, DBL_MAX, DBL_MIN,
                             DBL_TRUE_MIN, 5e-324, 1.7976931348623157e308, 4.35, 0.5, 64, 1e100, 1e-100,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double v : values) EXPECT_EQ(compat_text(v), native_text(v)) << "value " << native_text(v);

    // Values across the whole range, and the kinds the game writes (scores, offsets in seconds).
    std::mt19937_64 rng(42);
    // Random bit patterns spread over all exponents, subnormals included. The fixed seed repeats
    // the same run, and the bits in the message rebuild a failing value.
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) continue;
        ASSERT_EQ(compat_text(v), native_text(v)) << "bits " << bits;
    }
    std::uniform_real_distribution<double> seconds(0, 300);
    for (int i = 0; i < 5000; ++i) {
        // Rounds to whole milliseconds, so 12.34567 becomes 12346 / 1000 = 12.346.
        const double v = std::round(seconds(rng) * 1000) / 1000;
        ASSERT_EQ(compat_text(v), native_text(v));
    }
    for (int i = 0; i < 5000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) continue;
        ASSERT_EQ(compat_text(v), native_text(v)) << "float bits " << bits;
    }
}

TEST(CharconvCompat, AShortBufferIsRefused) {
    char buf[4];
    // 123456.5 needs eight characters and the buffer has four. As with std::to_chars, the refusal
    // must return the buffer's end in ptr.
    auto r = cc::format_double(buf, buf + sizeof buf, 123456.5);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(CharconvCompat, ReadsTextAsTheStandardLibraryDoes) {
    // The expected results aren't listed: they come from std::from_chars below. It refuses "+1"
    // and " 1", reads 1 from "1e" and stops before the e, and reads 0 from "0x10" and stops before
    // the x.
    const char* texts[] = {"1",      "-1",     "+1",    " 1",      "1e5",     "1E5",    "1e",      "1e+",
                           ".5",     "5.",     "-.5",   "0.1",     "36680",   "1.5x",   "abc",     "",
                           "-",      "inf",    "-inf",  "infinity", "INF",    "0x10",   "-0x10",   "1e400",
                           "-1e400", "1e-400", "0",     "-0",      "00012.5", "1e-310", "2.2250738585072014e-308",
                           "1.7976931348623157e308", "1.7976931348623159e308", "4.9406564584124654e-324",
                           "123456789012345678901234567890", "1.2.3", "e5", "1_000", "\t1", "1 "};
    for (const char* t : texts) {
        const char* end = t + std::strlen(t);
        // None of the texts reads as -7, so a value still at -7 shows that nothing was stored.
        double native = -7, compat = -7;
        auto n = std::from_chars(t, end, native);
        auto c = cc::parse_double(t, end, compat, std::chars_format::general);
        EXPECT_EQ(c.ec, n.ec) << "'" << t << "'";
        EXPECT_EQ(c.ptr - t, n.ptr - t) << "'" << t << "'";
        if (n.ec == std::errc()) {
            // Compared as bytes, because == would take -0 and 0 for equal.
            EXPECT_EQ(std::memcmp(&compat, &native, sizeof native), 0) << "'" << t << "': " << compat << " vs " << native;
        } else {
            EXPECT_EQ(compat, -7) << "'" << t << "': a failed read leaves the value";
        }
    }
}

TEST(CharconvCompat, ReadsBackWhatItWrites) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 5000; ++i) {
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string text = compat_text(v);
        double back = 0;
        auto r = cc::parse_double(text.data(), text.data() + text.size(), back, std::chars_format::general);
        ASSERT_EQ(r.ec, std::errc()) << text;
        // The read has to use up the whole text, or a trailing part such as an exponent could be
        // dropped unnoticed.
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

}  // namespace
