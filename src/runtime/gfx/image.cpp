// PNG in and out. The runtime's one copy of stb_image and stb_image_write lives here.
#include "runtime/gfx/image.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "runtime/storage/storage.hpp"

// Third-party code: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
namespace {
// No block of a PNG's decoding may be larger than this: a small file of well-compressed nothing
// would otherwise inflate to gigabytes before its size is found wrong.
constexpr std::size_t largest_image_block = 320u << 20;
void* capped_malloc(std::size_t n) { return n > largest_image_block ? nullptr : std::malloc(n); }
void* capped_realloc(void* p, std::size_t n) { return n > largest_image_block ? nullptr : std::realloc(p, n); }
}  // namespace
#define STBI_MALLOC(n) capped_malloc(n)
#define STBI_REALLOC(p, n) capped_realloc(p, n)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
// Larger than any art of the game; a damaged or hostile header cannot ask for gigabytes.
#define STBI_MAX_DIMENSIONS 8192
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

// Screenshots are written by tests and tools and read back at once: speed matters, size hardly.
// Their PNGs hold the pixels deflated at level 0 (stored blocks), which costs a copy, where
// stb's own compressor spends some 50 ms on a 640 x 960 frame.
namespace {
unsigned char* deflate_stored(unsigned char* data, int len, int* out_len, int) {
    constexpr int block = 65535;
    const int blocks = len / block + 1;
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(len) + 5u * blocks + 6));
    if (!out) return nullptr;
    std::size_t at = 0;
    out[at++] = 0x78;  // zlib: deflate, 32K window
    out[at++] = 0x01;  // fastest; header check bits
    for (int start = 0, b = 0; b < blocks; ++b, start += block) {
        const int n = std::min(block, len - start);
        out[at++] = b == blocks - 1 ? 1 : 0;  // final bit, stored type
        out[at++] = static_cast<unsigned char>(n & 0xff);
        out[at++] = static_cast<unsigned char>(n >> 8);
        out[at++] = static_cast<unsigned char>(~n & 0xff);
        out[at++] = static_cast<unsigned char>((~n >> 8) & 0xff);
        std::memcpy(out + at, data + start, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
    }
    std::uint32_t a = 1, b = 0;
    for (int i = 0; i < len;) {
        // 5552 bytes is the longest run before the sums must be reduced.
        for (const int end = std::min(len, i + 5552); i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out[at++] = static_cast<unsigned char>(adler >> shift);
    *out_len = static_cast<int>(at);
    return out;
}
}  // namespace
#define STBIW_ZLIB_COMPRESS deflate_stored
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace rt::gfx {

namespace {

// The PNG with its empty IDAT chunks left out. They mean nothing, and stb_image copies from a
// null buffer for them (a zero-length memcpy, undefined behaviour that the fuzzer's sanitizer
// stops on). Anything that does not look like PNG chunks is passed on unchanged, for stb_image to
// refuse.
std::string without_empty_data_chunks(const std::string& png) {
    constexpr std::size_t signature = 8;
    if (png.size() < signature) return png;
    std::string out = png.substr(0, signature);
    std::size_t at = signature;
    bool changed = false;
    while (at + 8 <= png.size()) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length == 0 && png.compare(at + 4, 4, "IDAT") == 0) {  // even one cut short before its CRC
            changed = true;
            at += std::min<std::size_t>(12, png.size() - at);
            continue;
        }
        if (png.size() - at < 12 || length > png.size() - at - 12) break;
        const std::size_t whole = 12 + static_cast<std::size_t>(length);
        out.append(png, at, whole);
        at += whole;
    }
    if (!changed) return png;
    out.append(png, at, std::string::npos);
    return out;
}

}  // namespace

bool decode_image(const std::string& file_bytes, Image& out, std::string& error) {
    const std::string bytes = without_empty_data_chunks(file_bytes);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "too large";
        return false;
    }
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                            &w, &h, &n, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        error = why ? why : "unknown error";
        return false;
    }
    out.width = w;
    out.height = h;
    out.source_channels = n;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool load_image(const std::string& path, Image& out, std::string& error) {
    std::string why;
    // Only a regular file is read (a FIFO in its place would hold the game up), and not without end.
    std::optional<std::string> bytes = read_whole_file(path, max_image_file_bytes, &why);
    if (!bytes || !decode_image(*bytes, out, why)) {
        error = "cannot read image " + path + ": " + why;
        return false;
    }
    return true;
}

void coverage_to_alpha(Image& image) {
    if (image.source_channels != 1 && image.source_channels != 3) return;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        image.rgba[i + 3] = image.rgba[i];
        image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 255;
    }
}

void bleed_transparent_edges(Image& image) {
    const int w = image.width, h = image.height;
    if (image.rgba.size() != static_cast<std::size_t>(w) * h * 4) return;
    const std::vector<std::uint8_t> src = image.rgba;
    auto at = [&](int x, int y) { return &src[(static_cast<std::size_t>(y) * w + x) * 4]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y)[3] != 0) continue;
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny)[3] == 0) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += at(nx, ny)[k];
                    ++n;
                }
            if (n == 0) continue;
            std::uint8_t* d = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(sum[k] / n);
        }
}

std::vector<TexelRect> visible_parts(const Image& image, int band_rows, int min_gap, int margin) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.rgba.size() < static_cast<std::size_t>(w) * h * 4) return {};
    band_rows = std::max(1, band_rows);
    std::vector<TexelRect> out;
    std::vector<TexelRect> above;  // the previous band's runs, still open in `out` by index
    std::vector<std::size_t> above_at;
    std::vector<char> shows(static_cast<std::size_t>(w));
    for (int y0 = 0; y0 < h; y0 += band_rows) {
        const int y1 = std::min(h, y0 + band_rows);
        // A column shows in this band when a texel of it, or of the margin around the band, does.
        std::fill(shows.begin(), shows.end(), 0);
        for (int y = std::max(0, y0 - margin); y < std::min(h, y1 + margin); ++y) {
            const std::uint8_t* row = &image.rgba[static_cast<std::size_t>(y) * w * 4];
            for (int x = 0; x < w; ++x)
                if (row[x * 4 + 3] != 0) shows[static_cast<std::size_t>(x)] = 1;
        }
        std::vector<TexelRect> runs;
        for (int x = 0; x < w;) {
            if (!shows[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x;
            for (int gap = 0, k = x; k < w && gap < min_gap; ++k) {
                if (shows[static_cast<std::size_t>(k)]) {
                    end = k + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            runs.push_back({std::max(0, x - margin), y0, std::min(w, end + margin), y1});
            x = end;
        }
        // Runs touching through their margins become one.
        std::vector<TexelRect> merged;
        for (const TexelRect& r : runs) {
            if (!merged.empty() && r.x0 <= merged.back().x1) merged.back().x1 = std::max(merged.back().x1, r.x1);
            else merged.push_back(r);
        }
        std::vector<TexelRect> next;
        std::vector<std::size_t> next_at;
        for (const TexelRect& r : merged) {
            std::size_t at = out.size();
            for (std::size_t i = 0; i < above.size(); ++i)
                if (above[i].x0 == r.x0 && above[i].x1 == r.x1) at = above_at[i];
            if (at == out.size()) out.push_back(r);
            else out[at].y1 = y1;
            next.push_back(r);
            next_at.push_back(at);
        }
        above = std::move(next);
        above_at = std::move(next_at);
    }
    return out;
}

Image placeholder_image(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.source_channels = 4;
    img.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool magenta = ((x / 4) + (y / 4)) % 2 == 0;
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    return img;
}

bool write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error) {
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) {
        error = "no picture to write to " + path;
        return false;
    }
    stbi_write_force_png_filter = 0;  // no row filter: with nothing compressed it would only cost time
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &length);
    if (!png || length <= 0) {
        if (png) STBIW_FREE(png);
        error = "cannot encode the picture for " + path;
        return false;
    }
    const std::string bytes(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
    STBIW_FREE(png);
    // Every byte is checked on its way to the disk, and only a whole file takes the name: a full
    // disk leaves no empty or cut picture behind.
    std::string why;
    if (write_file_atomically(path, bytes, &why)) return true;
    error = "cannot write " + path + ": " + why;
    return false;
}

}  // namespace rt::gfx
