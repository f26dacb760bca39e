// The catalogue-wide operations.
#include "game/core/song_ops.hpp"

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/engine/world.hpp"

namespace game {

void add_active_score(GameState& s, double points) {
    for (SongRow& r : s.songs)
        if (r.active == 1) r.score += points;
}

void set_song_gain(rt::World& w, const Game& g, double gain) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().set_gain(sound, gain);
    for (const std::string& sound : g.songs().chosen().sounds) w.audio().set_gain(sound, gain);
}

void set_miss_gain(rt::World& w, const Game& g, double gain) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().set_gain(sound, gain);
    const ImportedPlay& chosen = g.songs().chosen();
    if (!chosen.guitar.empty()) {
        w.audio().set_gain(chosen.guitar, gain);
        return;
    }
    for (const std::string& sound : chosen.sounds) w.audio().set_gain(sound, gain);
}

void pause_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().pause(sound);
    for (const std::string& sound : g.songs().chosen().sounds) w.audio().pause(sound);
}

void resume_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().resume(sound);
    for (const std::string& sound : g.songs().chosen().sounds) w.audio().resume(sound);
}

void stop_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().stop(sound);
    for (const std::string& sound : g.songs().chosen().sounds) w.audio().stop(sound);
}

void play_sound(rt::World& w, const rt::SoundRef& sound) { w.audio().play(sound, sound_priority, false); }
void loop_sound(rt::World& w, const rt::SoundRef& sound) { w.audio().play(sound, sound_priority, true); }
void play_named_sound(rt::World& w, const std::string& sound) { w.audio().play(sound, sound_priority, false); }

}  // namespace game
