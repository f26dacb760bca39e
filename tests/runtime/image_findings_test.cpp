// PNG files the fuzzer found faults with (fuzz/image_fuzz.cpp): each is refused or read, never
// undefined behaviour or gigabytes asked for. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <string>

#include "runtime/gfx/image.hpp"

namespace {

TEST(ImageFindings, DamagedPngsFoundByTheFuzzerAreReadSafely) {
    struct Case {
        const char* what;
        // The lengths are given by hand because the data holds zero bytes. Built from the bare
        // literal, the string would end at the first one, right after the eight-byte PNG
        // signature.
        std::string bytes;
    };
    const Case cases[] = {
        {"an empty IDAT chunk (stb_image copied from a null buffer)",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x2a\x00\x00\x00\x04\x08"
                     "\x06\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f"
                     "\x08\x1b\xc0\x14\x10\x35\x90\x2e\x00\x00\x51\x70\x21\xe1\x30\x14\x22\x92\x00\x00\x00\x00\x49\x45"
                     "\x4e\x44\xae\x42\x20\x00\x00\x00\x60\x82",
                     83)},
        {"an empty IDAT chunk cut short before its CRC",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x49\x44\x41\x54\x78\x9c\x82",
                     44)},
        {"87 bytes that asked for 2 GB",
         std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08"
                     "\x06\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x16\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f"
                     "\x08\x1a\xc0\x14\x10\x30\x90\x2e\x00\x00\x51\x9e\x7e\x00\x00\x00\x16\x49\x44\x70\x21\xe1\x49\x44"
                     "\x41\x54\x00\x7e\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                     87)},
    };
    for (const Case& c : cases) {
        // Both are made anew for each case, so a size or message left by the case before cannot
        // satisfy the checks.
        rt::gfx::Image image;
        std::string error;
        // Either answer passes, as long as it is consistent: a decoded image has four bytes for
        // each texel of its stated size, and a refusal gives a reason. The product is taken in
        // size_t so that a large width and height do not overflow int.
        if (rt::gfx::decode_image(c.bytes, image, error)) {
            EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) << c.what;
        } else {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

}  // namespace
