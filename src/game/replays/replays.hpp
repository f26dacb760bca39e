// Replays: every finished song kept as its input and the few values that make it play the same,
// and played again frame for frame (the game is deterministic: same start, same input, same run).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/game.hpp"
#include "runtime/engine/input.hpp"

namespace game::replays {

// The storage folder the replays are kept in, and how many ordinary ones each song keeps (a run
// that set a best is kept for good).
constexpr const char* folder = "replays";
constexpr size_t kept_per_song = 20;
// A replay file is a few kilobytes; one much larger is not one of ours.
constexpr size_t max_replay_file_bytes = 8u << 20;

struct Event {
    long frame = 0;  // from the frame the song's room started in
    rt::InputEvent input;
};

struct Replay {
    std::string song;        // its key in the song table
    std::string folder;      // a song folder's run: the folder, as a whole path
    uint64_t chart = 0;      // chart_identity() of the chart played
    int level = 0;
    bool timed = false, strict = false, autoplay = false;
    double audio_delay_ms = 0;
    uint64_t seed = 1;       // the run's --seed, for the record
    uint64_t random = 0;     // the random source as the song's room started
    rt::World::Stage start_stage = rt::World::Stage::input;  // when in its frame the room started
    // How long a timed song's loading screen lasted, which waits for the song to be ready (files
    // from before it was kept were played after the fixed second these say).
    int loading_frames = 30;
    long frames = 0;         // from the room's start to the results (or to leaving a looped section)
    double score = 0;
    // A practice play's: its speed, and the section it looped (nothing: the whole song).
    int speed_percent = 100;
    std::optional<practice::Section> section;
    std::vector<Event> events;
};

// The text of a replay file, and back; a file that is not a whole replay gives nullopt with the
// line and what is wrong with it in `error`.
std::string write_text(const Replay& r);
std::optional<Replay> parse_text(std::string_view text, std::string& error);
std::optional<Replay> read_replay_file(const std::string& path, std::string& error);

// What a chart's bytes are: a run is only played again over the very chart it was played on.
uint64_t chart_identity(std::string_view chart_text);
// What a song folder's chart is as the game plays it at the level chosen: its notes placed for
// both styles (so that an edited chart, another delay in its song.ini or audio of another length
// all say so).
uint64_t folder_chart_identity(const ImportedPlay& chosen);
// The identity of the chart the replay's song and level read now in this world (the --chart
// file, when one is given).
uint64_t current_chart_identity(rt::World& w, const Game& g, const Replay& r);
// Empty when the replay can be played here, else why not ("the chart of MUSIC 3 has changed ...").
std::string why_not_playable(rt::World& w, const Game& g, const Replay& r);

// Sets the game up to play `r` from the boot (--replay): the options it was played with, and a
// start through the room that starts its song at the moment in the frame the original did. With
// `quit_when_done`, the game ends as the replay's results appear.
void watch_from_boot(Game& g, const Replay& r, bool quit_when_done);

// Whether a replay is being played now (its song stores no best, and records nothing).
bool watching(const Game& g);
// The replay being played now, or null.
const Replay* watched_replay(const Game& g);
// Whether one is to be played, its song not started yet.
bool about_to_watch(const Game& g);
// The audio delay the song's music is placed by: the replay's while one is watched.
double audio_delay_ms(rt::World& w, const Game& g);

// A timed song's loading screen: as long as the watched replay's did, if one is watched; and how
// long it lasted, kept with the run being recorded.
std::optional<int> watched_loading_frames(const Game& g);
void loading_ended(Game& g, int frames);

// The song room starts: recording begins (or, while watching, the replay's run does).
void song_starts(rt::World& w, Game& g, const SongEntry& song);
// The frame's input, after the controls have mapped it: kept while recording, replaced by the
// replay's own while watching.
void take_input(rt::World& w, Game& g, std::vector<rt::InputEvent>& events);
// The results screen starts: the run's replay is stored (or the watched one ends). A practice
// play's is stored too (never as a best); a looped section's when the player leaves its room.
void song_ends(rt::World& w, Game& g, const SongEntry& song, bool new_best);
// The run just ended can be watched (WATCH on the results screen).
bool can_watch_last(const Game& g);
void watch_last(rt::World& w, Game& g);
// WATCH on the results screen, in display pixels: top right, clear of the buttons along the
// bottom (the way out, the share buttons, and whatever else a style adds there). W presses it too.
struct Box {
    double left, top, right, bottom;
};
constexpr Box watch_button = {470, 24, 620, 84};
constexpr const char* watch_word = "WATCH";
// The results screen's every frame: WATCH, once it is shown (`shown`) and pressed, plays the run.
void results_step(rt::World& w, Game& g, bool shown);

// The kinds and the room replays use.
void register_replays(rt::World& w, Game& g);

}  // namespace game::replays
