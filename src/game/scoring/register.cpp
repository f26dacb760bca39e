// Registers the scoring subsystem's object kinds.
#include "game/core/game.hpp"
#include "game/scoring/scoring.hpp"

namespace game {

void register_scoring(rt::World& w, Game& g) {
    scoring::register_hits(w, g);
    scoring::register_effects(w, g);
    scoring::register_milestones(w, g);
    scoring::register_hud(w, g);
}

}  // namespace game
