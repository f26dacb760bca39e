// The check of every handle once the game's definitions are finished.
#include "runtime/handles.hpp"

#include "runtime/assets.hpp"

namespace rt {

// Marks sprite, background, font and sound handles as checked once the catalogue has their names,
// and words the error for a missing one; resolve() numbers the rooms first.
const char* name_kind_word(NameKind kind) {
    switch (kind) {
        case NameKind::room: return "room";
        case NameKind::sprite: return "sprite";
        case NameKind::background: return "background";
        case NameKind::font: return "font";
        case NameKind::sound: return "sound";
    }
    return "name";
}

std::logic_error NameBook::unknown(NameKind kind, const std::string& name) {
    return std::logic_error(std::string("the game's code names unknown ") + name_kind_word(kind) + " " + name);
}

// The first missing name ends the check, so slots after it keep id -1 and id() still throws for
// them.
void NameBook::check(const Assets& assets) {
    for (const auto& s : sprites_) {
        if (!assets.sprite(s->name)) throw unknown(NameKind::sprite, s->name);
        // Not an index but a mark that the name was found: id() throws while this is negative, and
        // copies of the handle share the slot.
        s->id = 0;
    }
    for (const auto& b : backgrounds_) {
        if (!assets.background(b->name)) throw unknown(NameKind::background, b->name);
        b->id = 0;
    }
    for (const auto& f : fonts_) {
        if (!assets.font(f->name)) throw unknown(NameKind::font, f->name);
        f->id = 0;
    }
    for (const auto& s : sounds_) {
        if (!assets.has_sound(s->name)) throw unknown(NameKind::sound, s->name);
        s->id = 0;
    }
}

}  // namespace rt
