// Puts the game's art and sounds into the runtime's catalogue.
#include "game/core/art.hpp"
#include "game/core/game.hpp"
#include "runtime/assets.hpp"

namespace game {

void register_art(rt::Assets& assets) {
    for (const art::ArtSprite& s : art::sprites)
        assets.add_sprite({s.name, s.frames, s.width, s.height, s.xorigin, s.yorigin});
    for (const art::ArtBackground& b : art::backgrounds) assets.add_background({b.name, b.width, b.height});
    for (const art::ArtFont& f : art::fonts) assets.add_font({f.name, f.pixel_size});
    for (const art::ArtSound& s : art::sounds) assets.add_sound({s.number, s.name});
}

}  // namespace game
