// Reading and writing PNG images (stb_image, stb_image_write) for the drawing backends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt::gfx {

struct Image {
    int width = 0, height = 0;
    int source_channels = 0;            // as stored in the file: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> rgba;     // width * height * 4, top row first
    bool empty() const { return rgba.empty(); }
};

// False with a message when the file is missing or unreadable (or not a regular file).
bool load_image(const std::string& path, Image& out, std::string& error);
// The PNG image in `bytes`; false with the reason when it cannot be decoded.
bool decode_image(const std::string& bytes, Image& out, std::string& error);
constexpr std::size_t max_image_file_bytes = 64u << 20;

// A glyph atlas stored without alpha is a coverage mask: make it white with that coverage as alpha.
void coverage_to_alpha(Image& image);

// Gives fully transparent texels next to visible ones the colour of their neighbours, so that
// filtering at the edge of a sprite or glyph blends toward its own colour, not toward black.
void bleed_transparent_edges(Image& image);

// The parts of an image that show, as rectangles of texels [x0, x1) x [y0, y1) that do not overlap
// and together hold every texel with some alpha, with a margin of `margin` texels around them for
// filtering. Bands of `band_rows` rows are cut into runs of columns that show (gaps narrower than
// `min_gap` are kept, so that a picture does not become a dust of quads); a band's runs that match
// the band above's are merged with them. Drawing an image as these parts gives the same picture
// for a fraction of the pixels when the image is mostly clear (a frame around the screen).
struct TexelRect {
    int x0, y0, x1, y1;
};
std::vector<TexelRect> visible_parts(const Image& image, int band_rows = 8, int min_gap = 32, int margin = 2);

// A magenta and black checker, for art that could not be read: plainly wrong, never a crash.
Image placeholder_image(int width = 16, int height = 16);

// Writes RGB rows (top first) as a PNG through a temporary file renamed over the target.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error);

}  // namespace rt::gfx
