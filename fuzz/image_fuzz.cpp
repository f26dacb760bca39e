// The PNG reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/gfx/image.hpp"

// Runs the input through decode_image and, when it decodes, traps unless the RGBA buffer holds
// exactly four bytes a pixel, then puts the image through both pixel passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::gfx::Image image;
    std::string error;
    if (rt::gfx::decode_image(std::string(reinterpret_cast<const char*>(data), size), image, error)) {
        if (image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) __builtin_trap();
        rt::gfx::coverage_to_alpha(image);
        rt::gfx::bleed_transparent_edges(image);
    }
    return 0;
}
