// Registers the menus subsystem's object kinds: one family per file.
#include "game/core/game.hpp"
#include "game/menus/list_keys.hpp"
#include "game/menus/menus.hpp"

namespace game {

void register_menus(rt::World& w, Game& g) {
    const auto list_keys = menus::register_list_keys(w, g);
    menus::register_navigation(w, g, list_keys);
    menus::register_main_menu(w, g);
    menus::register_song_list(w, g, list_keys);
    menus::register_saved_scores(w, g, list_keys);
    menus::register_stars(w, g);
}

}  // namespace game
