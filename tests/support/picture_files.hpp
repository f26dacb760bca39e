// Pictures written by the tests: PNG and JPEG bytes of a picture drawn by a function, through the
// runtime's own copy of stb_image_write.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace picture_files {

struct Rgb {
    std::uint8_t r, g, b;
};

// Rows run from the top, with three bytes a pixel and no padding, so pixel (x, y) starts at byte
// (y * w + x) * 3: in a picture 4 wide, (1, 2) starts at 27.
inline std::vector<std::uint8_t> pixels(int w, int h, const std::function<Rgb(int, int)>& at) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = at(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

// The writer may hand over its output in several pieces, so this appends to the string behind
// context rather than assigning.
inline void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

inline std::string png(int w, int h, const std::function<Rgb(int, int)>& at) {
    const std::vector<std::uint8_t> p = pixels(w, h, at);
    std::string out;
    // The stride w * 3 must match the unpadded rows that pixels() makes.
    stbi_write_png_to_func(append, &out, w, h, 3, p.data(), w * 3);
    return out;
}

// JPEG is lossy, so decoded pixels come back near the values of `at`, not always equal to them.
inline std::string jpeg(int w, int h, const std::function<Rgb(int, int)>& at) {
    const std::vector<std::uint8_t> p = pixels(w, h, at);
    std::string out;
    stbi_write_jpg_to_func(append, &out, w, h, 3, p.data(), 92);
    return out;
}

inline std::function<Rgb(int, int)> plain(Rgb c) {
    return [c](int, int) { return c; };
}

}  // namespace picture_files
