// The game as a whole: its state and the registration of every subsystem's kinds and rooms.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/game_state.hpp"
#include "game/core/player_songs.hpp"
#include "game/core/names.hpp"
#include "game/core/run_figures.hpp"
#include "game/core/song_levels.hpp"
#include "game/practice/practice.hpp"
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

namespace replays {
struct Replay;
struct Session;
}  // namespace replays

struct Options {
    bool autoplay = false;
    bool no_smooth = false;      // draw no frames between logic frames, whatever the setting says
    std::string chart_override;  // a chart file (path) to play instead of the room's own
    std::string record_song;     // "MUSIC 3": start in that song's recording room
    std::string start_room;      // after the boot, go here instead of `menu` (state loaded first)
    std::vector<std::string> song_dirs;  // folders searched for song folders (--songs), to any depth
    std::string song_dir;        // a song folder to play at once after the boot (--song)
    int difficulty = -1;         // 0 easy .. 3 expert for --song, or for --room of one of the five songs;
                                 // -1: the hardest the chart has, or the song's chosen level
    std::optional<bool> timed;   // --style: timed (true) or classic for this run, whatever play.ini says
    std::optional<int> note_speed;  // --note-speed: timed play's note speed for this run
    uint64_t seed = 1;           // --seed, kept with each replay
    std::shared_ptr<const replays::Replay> replay;  // --replay: the run to play again from the boot
    bool quit_after_replay = false;  // and end the game as its results appear
    bool on_page = false;        // the browser's page: no EXIT in the menu (a page is closed by its tab)
    // Search the song folders on a thread of their own, taken in when done (a window: the menu
    // never waits for a large library). Off, each search runs where it is asked for, so a
    // headless run's trace is the same every time.
    bool search_in_background = false;
    int speed_percent = 100;     // --speed: every song of the run at this speed (50 to 100)
    std::string practice_section;  // --practice: the section (name or number) the song loops
};

namespace timed {
struct Run;
}

// What the song list keeps between visits: the search typed, the order of the player's songs, and
// the row the keys and pads have selected (the five songs first, then the player's as shown).
struct SongListChoice {
    std::string filter;
    ListOrder order = ListOrder::artist;
    size_t row = 0;
    int item = -1;        // on the row, left to right; -1: its last (PLAY)
    bool in_band = false; // on the band of buttons at the foot instead (back, search, order)
    int band_item = 0;
    bool keys_used = false;  // the selection is shown once a key or pad has moved it
    std::string traced;      // the last "list" line's fields, so that only a change is written
};

struct Game {
    GameState state;
    BuildSettings settings;
    Options options;
    PlayOptions play;
    RunFigures figures;  // of the song being played or just ended
    // The timed judge of the song being played in the timed style (null in classic play).
    std::shared_ptr<timed::Run> timed_run;
    // The replay being recorded or watched, and the run just ended (replays/).
    std::shared_ptr<replays::Session> replays;
    SongLevels levels;   // the level each of the five songs is played at, and what its run needs
    // The song folders' library, set by its registration before the rooms are defined.
    std::unique_ptr<PlayerSongs> player_songs;
    PlayerSongs& songs() const {
        if (!player_songs) throw std::logic_error("the player's songs are asked for before the library is registered");
        return *player_songs;
    }
    Names names;         // the handles handlers use, taken before any kind is registered
    // A line that tells the player a store failed ("Could not save ..."), empty when none did: the
    // best score's on the results screen (and the song list it leads to), the settings' on the
    // settings screen.
    struct StoreNotices {
        std::string best, settings;
    } notices;
    SongListChoice list_choice;
    // The practice chooser's choice for the song it starts, and the practice play going on.
    practice::Choice practice_choice;
    practice::Play practice;
    practice::Refs practice_refs;
};

// Whether a window or a page draws frames between logic frames: the setting, unless --no-smooth.
inline bool smooth_motion(const Game& g) { return g.play.smooth && !g.options.no_smooth; }
// Whether the five songs play in the timed style: the setting, unless --style says otherwise.
inline bool timed_style(const Game& g) { return g.options.timed.value_or(g.play.timed); }
// Whether the song being played now is judged on time.
inline bool timed_play(const Game& g) { return g.figures.timed; }
// Timed play's note speed: the setting, unless --note-speed says otherwise.
inline int note_speed(const Game& g) { return g.options.note_speed.value_or(g.play.note_speed); }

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
