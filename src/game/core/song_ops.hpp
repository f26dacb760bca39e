// Operations over the whole catalogue that several subsystems share: the active song's score,
// and the gain, pause, resume and stop of every song sound.
#pragma once
#include <string>

#include "game/core/game.hpp"
#include "game/core/game_state.hpp"
#include "runtime/handles.hpp"

namespace rt {
class World;
}

namespace game {

struct Game;

constexpr int sound_priority = 10;

// The timers of a song's music-sync object (sd_*). The start timer is how the others start the
// song's music: the song's starter, and the recording room, set it to 1 and the sync object plays
// the music (or puts it back in step) in the next frame, where the highway then stands.
constexpr int music_sync_resync_timer = 0;  // the resync point, every 500 frames of play
constexpr int music_sync_start_timer = 1;

// Adds the points to the score counter of every song whose active-song flag is 1.
void add_active_score(GameState& s, double points);
// The gain of every song sound, at once (the chosen song folder's sounds too, and the charted part
// of the song of the five last played).
void set_song_gain(rt::World& w, const Game& g, double gain);
// After a miss: every song sound, except that a song folder's song with a guitar stem drops only
// that stem, as players of such songs know it.
void set_miss_gain(rt::World& w, const Game& g, double gain);
// After a miss in timed play: only the part the chart follows, where the song has one apart (each
// of the five songs, a song folder's guitar stem); every song sound otherwise.
void set_charted_miss_gain(rt::World& w, const Game& g, double gain);
void pause_song_sounds(rt::World& w, const Game& g);
void resume_song_sounds(rt::World& w, const Game& g);
void stop_song_sounds(rt::World& w, const Game& g);
// Every sound of the game plays at the same priority.
void play_sound(rt::World& w, const rt::SoundRef& sound);
void loop_sound(rt::World& w, const rt::SoundRef& sound);
// A sound named by the game's data rather than its code (an imported song's stems).

}  // namespace game
