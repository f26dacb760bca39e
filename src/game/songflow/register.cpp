// Registers the songflow subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_songflow(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
