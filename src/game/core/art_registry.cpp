// Puts the game's art and sounds into the runtime's catalogue. Sprites' sub-images, origins and
// collision boxes are read from the data's manifest (sprites.ini); a sprite the manifest lacks, or
// a manifest that is missing or damaged, falls back to the values the data was made with.
#include <cmath>
#include <cstdio>

#include "game/core/art.hpp"
#include "game/core/game.hpp"
#include "runtime/assets.hpp"
#include "runtime/storage/ini.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

namespace {

rt::SpriteInfo built_in(const art::ArtSprite& s) {
    rt::SpriteInfo info{s.name, s.frames, s.width, s.height, s.xorigin, s.yorigin};
    info.has_mask = true;
    info.mask_left = s.has_mask ? s.mask_left : -s.xorigin;
    info.mask_top = s.has_mask ? s.mask_top : -s.yorigin;
    info.mask_right = s.has_mask ? s.mask_right : s.width - s.xorigin;
    info.mask_bottom = s.has_mask ? s.mask_bottom : s.height - s.yorigin;
    return info;
}

// The manifest's values where they make sense; the built-in ones where they do not.
rt::SpriteInfo from_manifest(const rt::IniFile& manifest, const art::ArtSprite& s) {
    rt::SpriteInfo info = built_in(s);
    const std::string n = s.name;
    auto whole = [&](const char* key, int def) {
        double v = manifest.read_real(n, key, def);
        return v >= 1 && v <= 65536 && v == std::floor(v) ? static_cast<int>(v) : def;
    };
    auto real = [&](const char* key, double def) {
        double v = manifest.read_real(n, key, def);
        return std::isfinite(v) && std::fabs(v) < 1e6 ? v : def;
    };
    info.frames = whole("frames", info.frames);
    info.width = whole("width", info.width);
    info.height = whole("height", info.height);
    info.xorigin = real("xorigin", info.xorigin);
    info.yorigin = real("yorigin", info.yorigin);
    info.mask_left = real("mask_left", info.mask_left);
    info.mask_top = real("mask_top", info.mask_top);
    info.mask_right = real("mask_right", info.mask_right);
    info.mask_bottom = real("mask_bottom", info.mask_bottom);
    if (info.mask_right < info.mask_left || info.mask_bottom < info.mask_top) {
        rt::SpriteInfo b = built_in(s);
        info.mask_left = b.mask_left, info.mask_top = b.mask_top;
        info.mask_right = b.mask_right, info.mask_bottom = b.mask_bottom;
    }
    return info;
}

}  // namespace

void register_art(rt::Assets& assets) {
    const std::string path = assets.data_dir + "/sprites.ini";
    std::optional<std::string> text = assets.data_dir.empty() ? std::nullopt : rt::read_whole_file(path);
    rt::IniFile manifest = text ? rt::IniFile::parse(*text) : rt::IniFile{};
    int missing = 0;
    for (const art::ArtSprite& s : art::sprites) {
        if (!manifest.section_exists(s.name)) ++missing;
        assets.add_sprite(from_manifest(manifest, s));
    }
    if (text && missing > 0)
        std::fprintf(stderr, "tavlorin: %s lacks %d sprites; using the built-in values for them\n", path.c_str(),
                     missing);
    for (const art::ArtBackground& b : art::backgrounds) assets.add_background({b.name, b.width, b.height});
    for (const art::ArtFont& f : art::fonts) assets.add_font({f.name, f.pixel_size, f.vertical_scale});
    for (const art::ArtSound& s : art::sounds) assets.add_sound({s.number, s.name});
    for (const char* s : art::unnumbered_sounds) assets.add_sound({-1, s});
}

}  // namespace game
