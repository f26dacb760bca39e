// Registers the charts subsystem's object kinds.
#include "game/charts/loaders.hpp"
#include "game/core/game.hpp"

namespace game {

void register_charts(rt::World& w, Game& g) {
    register_chart_loaders(w, g);
}

}  // namespace game
