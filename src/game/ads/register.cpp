// Registers the ads subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_ads(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
