// Registers the scoring subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_scoring(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
