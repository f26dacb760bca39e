// The font metrics reader (the glyph table beside each font's atlas) on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/gfx/font_atlas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::gfx::FontMetrics metrics;
    std::string message;
    rt::gfx::parse_font_metrics(std::string_view(reinterpret_cast<const char*>(data), size), 16, metrics, message);
    return 0;
}
