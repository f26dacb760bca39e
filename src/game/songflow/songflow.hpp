// The song flow's families of kinds, and the small rules they share that tests check directly.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/core/game.hpp"

namespace rt {
class Renderer;
}

namespace game::songflow {

// Families of kinds, each in its own file.
void register_loading(rt::World& w, Game& g);     // loading overlay, loading controllers, starters
void register_music_sync(rt::World& w, Game& g);  // sd_* objects
void register_pause(rt::World& w, Game& g);       // pause watcher, pause menu, share buttons
void register_results(rt::World& w, Game& g);     // end-of-song marker, results screens

// Whether a timed song's loading screen ends, `waited_frames` after it began: at a watched
// replay's own figure; else once the song is ready, never before 15 frames (the coming song's
// name is read) and never after 30 (a second).
bool timed_loading_over(int waited_frames, bool song_ready, std::optional<int> replay_frames);

// The loop's target frame rate for a measured one; the three boundary rates keep the current one.
double governed_target_fps(double measured_fps, double current_target_fps);
// Those three rates: a measurement the governor reads need only make up its mind across them.
std::vector<double> governor_bounds_fps();

// The share page and tweet page links, built from the build's settings.
// An imported song's links name it (its title, empty for the five songs).
std::string share_page_link(const BuildSettings& s, const std::string& song_title = "");
std::string tweet_page_link(const BuildSettings& s, const std::string& song_title = "");
// The title the share links carry: the imported song's while it is the active one, else empty.
std::string shared_song_title(const Game& g);

// Where the results screen puts its three numbers across, by their size.
double results_score_x(double score);
double results_hits_x(double hits);
double results_misses_x(double misses);

// The results screen's figures of the run: the timing histogram has one bar per frame of the
// hit window at 30 frames a second, the middle one on time; offsets beyond it join the end bars.
constexpr int timing_bins = 9;
constexpr double timing_bin_ms = 1000.0 / 30;
std::array<int, timing_bins> timing_histogram(const RunFigures& r);
bool full_combo(const GameState& s, const RunFigures& r);  // hits, and no miss of any kind
bool new_best(double score, const RunFigures& r);           // better than the best when it started
// The figures' panel; `badges` adds FULL COMBO and NEW BEST where they apply.
void draw_run_figures(rt::Frame& f, const Game& g, double score, bool badges);

// A title wider than `px` in the renderer's current font, cut on a whole character with an ellipsis.
std::string fitted_title(rt::Renderer& d, const std::string& text, double px);

// Screen overlays draw in a 640 x 480 space stretched over the display, with hidden-surface
// removal off while they draw.
void begin_overlay(rt::Renderer& d);
void end_overlay(rt::Renderer& d);

// The phone's back key, Backspace; on a desktop Escape as well, where a player reaches for it.
bool is_back_key(rt::World& w, int key);

// Sounds of the song flow.
constexpr const char* button_sound = "button_sound";
constexpr const char* notice_sound = "pemberitahuan";
constexpr const char* offline_message = "you are not connected to the Internet!";

}  // namespace game::songflow
