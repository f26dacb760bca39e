// Registers the charts subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_charts(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
