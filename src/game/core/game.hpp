// The game as a whole: its state and the registration of every subsystem's kinds and rooms.
#pragma once
#include "runtime/storage/storage.hpp"
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "game/core/game_state.hpp"
#include "game/core/run_figures.hpp"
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
    bool no_smooth = false;      // draw no frames between logic frames, whatever the setting says
    std::string chart_override;  // a chart file (path) to play instead of the room's own
    std::string record_song;     // "MUSIC 3": start in that song's recording room
    std::string start_room;      // after the boot, go here instead of `menu` (state loaded first)
    std::vector<std::string> song_dirs;  // folders searched for song folders (--songs), to any depth
    std::string song_dir;        // a song folder to play at once after the boot (--song)
    int difficulty = -1;         // 0 easy .. 3 expert for --song; -1: the hardest the chart has
};

// The imported song chosen to play: everything its room needs, set before the room starts.
struct ImportedPlay {
    std::string title, artist;
    std::string key;             // made from the chart file's content: where its best scores live
    int difficulty = 3;
    std::vector<rt::Placement> chart;  // the notes and the end marker, in creation order
    double room_width = 2000;
    double flawless_score = 0;
};

struct Game {
    GameState state;
    BuildSettings settings;
    Options options;
    PlayOptions play;
    RunFigures figures;  // of the song being played or just ended
    // What the readers of the settings, best-score and unlock files load, for a start straight
    // into a room (the menu's readers are skipped then). Each subsystem adds its own.
    std::vector<std::function<void(rt::World&)>> load_saved_state;
    // Run by the boot object when it is created, in the game's first frame.
    std::vector<std::function<void(rt::World&)>> on_boot;
    ImportedPlay imported;
    // What the song list adds after the five songs once song folders were found (the library
    // sets them before the rooms are defined): its objects, its taller room, or else a line that
    // says where to put song folders.
    std::vector<rt::Placement> song_list_extras;
    double song_list_height = 0;  // 0: the list's own height
    // The opaque cards those objects draw this frame, as room y top and bottom each (all as wide
    // as the five songs' cards): the list's backdrop is drawn around them, not beneath.
    std::function<void(const rt::World&, std::vector<std::pair<double, double>>& cards)> song_list_cards;
    std::string songs_hint;
    // Stores a new best of the imported song (the library owns its file).
    std::function<rt::BestStore(rt::World&, double best)> store_imported_best;
    // A line that tells the player a store failed ("Could not save ..."), empty when none did: the
    // best score's on the results screen (and the song list it leads to), the settings' on the
    // settings screen.
    struct StoreNotices {
        std::string best, settings;
    } notices;
};

// Whether a window or a page draws frames between logic frames: the setting, unless --no-smooth.
inline bool smooth_motion(const Game& g) { return g.play.smooth && !g.options.no_smooth; }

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
namespace library {
void register_library(rt::World& w, Game& g);
}

}  // namespace game
