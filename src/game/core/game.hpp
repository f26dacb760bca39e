// The game as a whole: its state and the registration of every subsystem's kinds and rooms.
#pragma once
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "game/core/game_state.hpp"
#include "runtime/engine/world.hpp"

namespace game {

// Settings of the build (share links, ad units). The values are placeholders on reserved domains,
// so that nothing real is opened or asked for; a release build puts the game's store page, the two
// share sites and its own ad units here. The sites are scheme and host only, without a final '/'.
struct BuildSettings {
    std::string store_page = "https://store.example.invalid/store/apps/details?id=com.tavlorin.game";
    std::string share_site = "https://share.example.invalid";
    std::string tweet_site = "https://tweet.example.invalid";
    std::string banner_unit = "banner-unit-placeholder";
    std::string interstitial_unit = "interstitial-unit-placeholder";
};

struct Options {
    bool autoplay = false;
    std::string chart_override;  // a chart file (path) to play instead of the room's own
    std::string record_song;     // "MUSIC 3": start in that song's recording room
    std::string start_room;      // after the boot, go here instead of `menu` (state loaded first)
};

struct Game {
    GameState state;
    BuildSettings settings;
    Options options;
    // What the readers of the settings, best-score and unlock files load, for a start straight
    // into a room (the menu's readers are skipped then). Each subsystem adds its own.
    std::vector<std::function<void(rt::World&)>> load_saved_state;
};

// Registers the art, every kind, group and room of the game into the world.
void install(rt::World& world, Game& game);

// Each subsystem registers its own kinds (and rooms, where it owns them).
void register_core(rt::World& w, Game& g);
void register_highway(rt::World& w, Game& g);
void register_scoring(rt::World& w, Game& g);
void register_songflow(rt::World& w, Game& g);
void register_charts(rt::World& w, Game& g);
void register_menus(rt::World& w, Game& g);
void register_settings(rt::World& w, Game& g);
void register_ads(rt::World& w, Game& g);
void register_art(rt::Assets& assets);

}  // namespace game
