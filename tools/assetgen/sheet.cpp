// The contact sheet: every texture, sprite (all frames) and background of a data folder on one
// image, over a checkerboard, with overlay art stretched 2x vertically as the display shows it.
//   assetgen --sheet DATA_DIR OUT.png
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "game/core/art.hpp"
#include "image.hpp"
#include "output.hpp"

namespace assetgen {

namespace {

// Asks stb_image for four channels whatever the file holds, so the loop can step four bytes a
// pixel. A file that can't be decoded throws, which ends contact_sheet before it writes its
// output.
img::Image load(const std::string& path) {
    int w, h, n;
    unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!d) throw std::runtime_error("cannot read " + path);
    img::Image im(w, h);
    for (int i = 0; i < w * h; ++i) {
        const float a = d[i * 4 + 3] / 255.0f;
        // Colour is premultiplied by alpha: a red byte of 255 under an alpha byte of 51 (0.2) is
        // stored as 0.2, not 1.0.
        for (int k = 0; k < 3; ++k) im.px[i * 4 + k] = d[i * 4 + k] / 255.0f * a;
        im.px[i * 4 + 3] = a;
    }
    stbi_image_free(d);
    return im;
}

// Nearest-neighbour scaling, enough for a preview.
img::Image scaled(const img::Image& src, float sx, float sy) {
    // At least one pixel each way: a source 1 pixel wide at 0.5 would otherwise truncate to 0.
    img::Image out(std::max(1, int(src.w * sx)), std::max(1, int(src.h * sy)));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            // Each output pixel looks back to its source: with sy = 2, rows 6 and 7 both read row
            // 3. The min keeps a rounded-up quotient inside the image.
            const float* s = src.at(std::min(src.w - 1, int(x / sx)), std::min(src.h - 1, int(y / sy)));
            for (int k = 0; k < 4; ++k) out.at(x, y)[k] = s[k];
        }
    return out;
}

}  // namespace

int contact_sheet(const std::string& data, const std::string& out_path) {
    const std::set<std::string> overlay = {"sprite5", "sprite26", "sprite64", "sprite27", "sprite28", "sprite29",
                                           "spr_facebook", "spr_twitter", "sprite33", "sprite34", "sprite35",
                                           "sprite36", "sprite37", "sprite50", "sprite51", "sprite52", "sprite53",
                                           "sprite54", "sprite60", "sprite61", "sprite62", "spr_word_miss",
                                           "spr_word_early", "spr_word_late", "spr_back_results",
                                           "tesyu", "pause_back", "bg_results"};
    const int W = 2000;
    img::Image sheet(W, 3000);
    for (int y = 0; y < sheet.h; ++y)
        for (int x = 0; x < sheet.w; ++x) {
            const float c = ((x / 16 + y / 16) % 2) ? 0.22f : 0.32f;
            float* p = sheet.at(x, y);
            p[0] = p[1] = p[2] = c;
            p[3] = 1;
        }
    int x = 10, y = 10, row_h = 0;
    // Fills rows from left to right. At x = 1500 an image 500 wide would need 2010 with its
    // margin, so it starts a new row, 14 pixels below the tallest image of the last one.
    auto place = [&](const img::Image& im) {
        if (x + im.w + 10 > W) {
            x = 10;
            y += row_h + 14;
            row_h = 0;
        }
        sheet.draw(im, x, y);
        x += im.w + 14;
        row_h = std::max(row_h, im.h);
    };
    for (int t = 0; t <= 14; ++t) place(load(data + "/textures/" + std::to_string(t) + ".png"));
    for (const art::ArtSprite& s : art::sprites) {
        img::Image im = load(data + "/sprites/" + s.name + ".png");
        place(overlay.count(s.name) ? scaled(im, 1, 2) : im);
    }
    // Backgrounds start on a fresh row; row_h is cleared so that the sprites' height isn't added
    // again at the next wrap.
    x = 10;
    y += row_h + 14;
    row_h = 0;
    for (const art::ArtBackground& b : art::backgrounds) {
        img::Image im = load(data + "/backgrounds/" + b.name + ".png");
        // Both cases halve the width; overlay art keeps its full height, which gives the same 2:1
        // stretch as the sprites at half the size.
        place(overlay.count(b.name) ? scaled(im, 0.5f, 1.0f) : scaled(im, 0.5f, 0.5f));
    }
    // Crops to the bottom of the last row plus a margin, never taller than the sheet itself.
    const int used = std::min(sheet.h, y + row_h + 10);
    img::Image cut(W, used);
    cut.draw(sheet, 0, 0);
    out::write_png(out_path, cut.w, cut.h, cut.rgba8());
    std::printf("assetgen: contact sheet %s (%d x %d)\n", out_path.c_str(), cut.w, cut.h);
    return 0;
}

}  // namespace assetgen
