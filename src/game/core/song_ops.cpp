// The catalogue-wide operations.
#include "game/core/song_ops.hpp"

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/engine/world.hpp"

namespace game {

// Acts on whichever song is running without the caller naming it. Points go to song rows by their
// active flag, so with no flag at 1 they are dropped, while the sound calls go out in batches
// through the world's audio. A batch covers the catalogue's sounds first, then the active song's
// charted part if there is one, then the chosen song folder's sounds. The miss functions narrow
// that set, and the charted one falls back on the other.
void add_active_score(GameState& s, double points) {
    for (SongRow& r : s.songs)
        if (r.active == 1) r.score += points;
}

namespace {

// The charted part of the song of the five whose active flag is up (the one playing, or last
// played): it goes with that song's own sound wherever the song's sounds are acted on.
const rt::SoundRef* active_charted(const Game& g) {
    const SongEntry* song = active_song(g.state);
    if (!song) return nullptr;
    const rt::SoundRef& charted = g.names.song(song->id).charted;
    // No active song and a charted reference that tests false both end as null, so callers need a
    // single check before they touch the charted part.
    return charted ? &charted : nullptr;
}

}  // namespace

void set_song_gain(rt::World& w, const Game& g, double gain) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().set_gain(sound, gain);
    if (const rt::SoundRef* charted = active_charted(g)) w.audio().set_gain(*charted, gain);
    for (const rt::SoundRef& sound : g.songs().chosen().sounds) w.audio().set_gain(sound, gain);
}

void set_charted_miss_gain(rt::World& w, const Game& g, double gain) {
    if (const rt::SoundRef* charted = active_charted(g)) {
        w.audio().set_gain(*charted, gain);
        return;
    }
    // Reached only when no charted part was found: a folder song's guitar stem then drops alone,
    // and without a stem every song sound does.
    set_miss_gain(w, g, gain);
}

void set_miss_gain(rt::World& w, const Game& g, double gain) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().set_gain(sound, gain);
    if (const rt::SoundRef* charted = active_charted(g)) w.audio().set_gain(*charted, gain);
    const ImportedPlay& chosen = g.songs().chosen();
    // The return below skips the loop over the folder's sounds, so its other stems keep the gain
    // they had.
    if (chosen.guitar) {
        w.audio().set_gain(chosen.guitar, gain);
        return;
    }
    for (const rt::SoundRef& sound : chosen.sounds) w.audio().set_gain(sound, gain);
}

void pause_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().pause(sound);
    if (const rt::SoundRef* charted = active_charted(g)) w.audio().pause(*charted);
    for (const rt::SoundRef& sound : g.songs().chosen().sounds) w.audio().pause(sound);
}

void resume_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().resume(sound);
    if (const rt::SoundRef* charted = active_charted(g)) w.audio().resume(*charted);
    for (const rt::SoundRef& sound : g.songs().chosen().sounds) w.audio().resume(sound);
}

void stop_song_sounds(rt::World& w, const Game& g) {
    for (const rt::SoundRef& sound : g.names.song_sounds) w.audio().stop(sound);
    if (const rt::SoundRef* charted = active_charted(g)) w.audio().stop(*charted);
    for (const rt::SoundRef& sound : g.songs().chosen().sounds) w.audio().stop(sound);
}

void play_sound(rt::World& w, const rt::SoundRef& sound) { w.audio().play(sound, sound_priority, false); }
void loop_sound(rt::World& w, const rt::SoundRef& sound) { w.audio().play(sound, sound_priority, true); }

}  // namespace game
