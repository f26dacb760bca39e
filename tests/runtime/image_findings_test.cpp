// PNG and JPEG files the fuzzer found faults with (fuzz/image_fuzz.cpp): each is refused or read,
// never undefined behaviour or gigabytes asked for. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <string>

#include "../support/picture_files.hpp"
#include "runtime/gfx/image.hpp"

namespace {

TEST(ImageFindings, DamagedPngsFoundByTheFuzzerAreReadSafely) {
    struct Case {
        const char* what;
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
        rt::gfx::Image image;
        std::string error;
        if (rt::gfx::decode_image(c.bytes, image, error)) {
            EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) << c.what;
        } else {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

// The JPEG decoder writes past its tables for a Huffman table of more than 256 codes: such a
// table is refused wherever the decoder would meet it, and bytes that only look like one inside
// another segment are not taken for one.
TEST(ImageFindings, AJpegHuffmanTableOfMoreThan256CodesIsRefusedWhereverItStands) {
    namespace pf = picture_files;
    const std::string good = pf::jpeg(24, 16, [](int x, int y) {
        return pf::Rgb{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 15), 90};
    });
    const size_t dht = good.find("\xff\xc4");
    ASSERT_NE(dht, std::string::npos);
    // A table's 16 code counts follow its segment's length and its class and number byte.
    const auto overfull = [](std::string b, size_t at) {
        for (size_t i = 0; i < 16; ++i) b[at + 5 + i] = '\x40';
        return b;
    };
    const std::string bad_table = overfull(good.substr(dht, 4 + 17 + 12), 0);
    const size_t end = good.rfind("\xff\xd9");
    ASSERT_NE(end, std::string::npos);
    // An APP segment (after the JFIF one) holding bytes that read as such a table.
    const std::string app = std::string("\xff\xe5\x00", 3) + static_cast<char>(2 + bad_table.size()) + bad_table;
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
    };
    const Case cases[] = {
        {"the file as written", good, true},
        {"its first table overfull", overfull(good, dht), false},
        {"an overfull table after the picture's data", good.substr(0, end) + bad_table + good.substr(end), false},
        {"the same bytes inside an APP segment", good.substr(0, 20) + app + good.substr(20), true},
    };
    for (const Case& c : cases) {
        rt::gfx::Image image;
        std::string error;
        EXPECT_EQ(rt::gfx::decode_image(c.bytes, image, error), c.read) << c.what << ": " << error;
        if (!c.read) {
            EXPECT_NE(error.find("Huffman table"), std::string::npos) << c.what << ": " << error;
        }
    }
}

}  // namespace

