// The catalogue-wide operations.
#include "game/core/song_ops.hpp"

#include "game/core/song_table.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/engine/world.hpp"

namespace game {

void add_active_score(GameState& s, double points) {
    for (const SongEntry& e : song_table)
        if (s.*(e.active_flag) == 1) s.*(e.score_counter) += points;
}

void set_song_gain(rt::World& w, double gain) {
    for (const char* sound : song_sounds) w.audio().set_gain(sound, gain);
}

void pause_song_sounds(rt::World& w) {
    for (const char* sound : song_sounds) w.audio().pause(sound);
}

void resume_song_sounds(rt::World& w) {
    for (const char* sound : song_sounds) w.audio().resume(sound);
}

void stop_song_sounds(rt::World& w) {
    for (const char* sound : song_sounds) w.audio().stop(sound);
}

void play_sound(rt::World& w, const std::string& sound) { w.audio().play(sound, sound_priority, false); }
void loop_sound(rt::World& w, const std::string& sound) { w.audio().play(sound, sound_priority, true); }

}  // namespace game
