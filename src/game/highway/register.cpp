// Registers the highway subsystem's object kinds.
#include "game/highway/highway.hpp"

namespace game {

void register_highway(rt::World& w, Game& g) {
    register_camera_and_floor(w, g);
    register_tabs(w, g);
    register_notes(w, g);
    register_autoplay(w, g);
}

}  // namespace game
