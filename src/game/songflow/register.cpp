// Registers the song flow's kinds: loading and start, music sync, pause menu, results.
#include "game/core/game.hpp"
#include "game/songflow/songflow.hpp"

namespace game {

void register_songflow(rt::World& w, Game& g) {
    songflow::register_loading(w, g);
    songflow::register_music_sync(w, g);
    songflow::register_pause(w, g);
    songflow::register_results(w, g);
}

}  // namespace game
