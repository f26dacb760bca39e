// The catalogue of the game's art and sounds: names the game uses, with what the backends need to
// find and cut them. The game fills it at start; backends load the files lazily from the data folder.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/handles.hpp"

namespace rt {

// A sprite is a horizontal strip of `frames` sub-images, each width x height pixels, in
// DATA/sprites/NAME.png. The origin is the point of the sub-image placed at the drawing position.
struct SpriteInfo {
    std::string name;
    int frames = 1;
    int width = 1;
    int height = 1;
    double xorigin = 0;
    double yorigin = 0;
    // The collision box relative to the origin; without one, the whole sub-image.
    bool has_mask = false;
    double mask_left = 0, mask_top = 0, mask_right = 0, mask_bottom = 0;
};

// A background is a whole image, DATA/backgrounds/NAME.png.
struct BackgroundInfo {
    std::string name;
    int width = 1;
    int height = 1;
};

// A font is a glyph atlas baked from TrueType: DATA/fonts/NAME.png and DATA/fonts/NAME.txt.
struct FontInfo {
    std::string name;
    int pixel_size = 16;
    double vertical_scale = 1.0;  // < 1: baked squashed, for text drawn in the stretched overlay
};

// A sound is DATA/sounds/NAME.ogg (or .wav). `number` is its place in the game's list of sounds.
struct SoundInfo {
    int number = -1;
    std::string name;
};

class Assets {
public:
    void add_sprite(SpriteInfo s) { sprites_[s.name] = std::move(s); }
    void add_background(BackgroundInfo b) { backgrounds_[b.name] = std::move(b); }
    void add_font(FontInfo f) { fonts_[f.name] = std::move(f); }
    void add_sound(SoundInfo s) { sounds_.push_back(std::move(s)); }

    const SpriteInfo* sprite(const std::string& name) const {
        auto it = sprites_.find(name);
        return it == sprites_.end() ? nullptr : &it->second;
    }
    const BackgroundInfo* background(const std::string& name) const {
        auto it = backgrounds_.find(name);
        return it == backgrounds_.end() ? nullptr : &it->second;
    }
    const FontInfo* font(const std::string& name) const {
        auto it = fonts_.find(name);
        return it == fonts_.end() ? nullptr : &it->second;
    }
    const std::vector<SoundInfo>& sounds() const { return sounds_; }
    bool has_sound(const std::string& name) const {
        for (const SoundInfo& s : sounds_)
            if (s.name == name) return true;
        return false;
    }
    // The name of sound number n of the game's list, or empty.
    std::string sound_name(int number) const {
        for (const SoundInfo& s : sounds_)
            if (s.number == number) return s.name;
        return {};
    }

    // A sound whose file lies outside the data folder (a song folder's audio): found by this path
    // instead of DATA/sounds.
    void set_sound_file(const std::string& name, const std::string& path) { sound_files_[name] = path; }
    // The same, giving back the handle the game plays, moves and stops that sound by.
    SoundRef attach_sound_file(const std::string& name, const std::string& path) {
        set_sound_file(name, path);
        return NameBook::attached_sound(name);
    }
    const std::string* sound_file(const std::string& name) const {
        auto it = sound_files_.find(name);
        return it == sound_files_.end() ? nullptr : &it->second;
    }

    std::string data_dir;  // where the files are

private:
    std::unordered_map<std::string, std::string> sound_files_;
    std::unordered_map<std::string, SpriteInfo> sprites_;
    std::unordered_map<std::string, BackgroundInfo> backgrounds_;
    std::unordered_map<std::string, FontInfo> fonts_;
    std::vector<SoundInfo> sounds_;
};

}  // namespace rt
