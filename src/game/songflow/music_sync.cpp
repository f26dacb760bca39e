// The music-sync objects: the song's start offset follows the activation window, the song is put
// back in step every 501 frames (moved to the window's place while it plays, never stopped), and
// the loop's target frame rate follows the measured one.
#include <functional>
#include <string>
#include <vector>

#include "game/replays/replays.hpp"
#include "game/core/instance_values.hpp"
#include "game/core/layout.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/practice/practice.hpp"
#include "game/settings/calibration.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/audio/audio.hpp"

namespace game::songflow {

namespace {

constexpr int play_frames = 500;  // the song plays this long before its resync point
constexpr double room_default_fps = 30;

using SoundList = std::function<const std::vector<rt::SoundRef>&()>;

// The song's start offset: the point of the music that matches the activation window's place,
// that much further on as the device's audio delay says, so that it is heard in step.
// A song of several sounds (an imported song's stems) moves them all alike, so they stay together.
// A practice play's slowed music lasts longer by its speed: its seconds are the song's over it.
void follow_window(rt::Frame& f, const Game& g, rt::Instance& self, const rt::KindRef& window_kind,
                   const std::vector<rt::SoundRef>& sounds) {
    if (rt::Instance* window = f.first(window_kind)) {
        MusicSyncValues v(self);
        v.seconds = window->x * layout::seconds_per_pixel / practice::speed(g) + v.delay_seconds;
        for (const rt::SoundRef& sound : sounds) f.audio().set_offset(sound, v.seconds);
    }
}

void define_music_sync(rt::World& w, Game& g, const char* name, SoundList sounds) {
    const rt::KindRef window = w.kind_ref("object46");  // the activation window
    w.define({.name = name,
              .visible = false,
              .on_create =
                  [&g](rt::Frame& f, rt::Instance& self) {
                      MusicSyncValues v(self);
                      v.seconds = 0;
                      v.song_held = 0;
                      v.song_started = 0;
                      v.delay_seconds = replays::audio_delay_ms(f, g) / 1000;
                  },
              .on_timer =
                  [&g, sounds, window](rt::Frame& f, rt::Instance& self, int n) {
                      MusicSyncValues v(self);
                      // A put-back that falls due while paused is skipped; the cycle goes on, since
                      // resuming takes the paused song up where it was. One with the song already
                      // out of step (its resync point passed just before the pause), or the very
                      // first play, waits for the frame after the resume instead of leaving the
                      // player 500 frames out of step or in silence.
                      if (n == music_sync_start_timer) {
                          if (g.state.jalan == 0) {
                              // The window has moved since this frame's offset was last set; the
                              // song goes where the highway stands now, as the first play does.
                              follow_window(f, g, self, window, sounds());
                              // A negative delay holds the song's start back until the window has
                              // come that far.
                              if (v.song_started == 0 && v.seconds < 0) {
                                  self.set_timer(music_sync_start_timer, 1);
                                  return;
                              }
                              if (v.song_started == 0) {
                                  // Together, so that every stem starts on the same sample.
                                  f.audio().play_together(sounds(), sound_priority);
                                  v.song_started = 1;
                              } else {
                                  // Stopping and playing again would leave a gap with a click at
                                  // each end; the playing copies are moved there instead.
                                  f.audio().seek_together(sounds(), v.seconds, sound_priority);
                              }
                              v.song_held = 1;
                          } else if (v.song_held == 0) {
                              self.set_timer(music_sync_start_timer, 1);
                              return;
                          }
                          self.set_timer(music_sync_resync_timer, play_frames);
                      } else if (n == music_sync_resync_timer) {
                          // The resync point: the song is put back in step one frame later and
                          // plays on meanwhile.
                          if (g.state.jalan == 0) v.song_held = 0;
                          self.set_timer(music_sync_start_timer, 1);
                      }
                  },
              .on_step =
                  [&g, sounds, window](rt::Frame& f, rt::Instance& self) {
                      f.set_target_fps(governed_target_fps(f.measured_fps(), f.target_fps()));
                      follow_window(f, g, self, window, sounds());
                  },
              // The governor's choice belongs to the song room; other rooms run at the
              // default rate.
              .on_room_end = [](rt::Frame& f, rt::Instance&) { f.set_target_fps(room_default_fps); }});
}

}  // namespace

double governed_target_fps(double m, double current) {
    // The bounds are strict: exactly 20, 30 or 40 keeps what an earlier frame chose.
    if (m > 40) return 30;
    if (m > 30 && m < 40) return 40;
    if (m > 20 && m < 30) return 50;
    if (m < 20) return 80;
    return current;
}

std::vector<double> governor_bounds_fps() { return {20, 30, 40}; }

void register_music_sync(rt::World& w, Game& g) {
    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        // Each of the five is the rest of its music and its charted part, started, moved and put
        // back in step together; an imported song's list is its stems, attached as it was chosen.
        const SongNames& names = g.names.song(song.id);
        define_music_sync(w, g, song.music_sync,
                          [sounds = std::vector<rt::SoundRef>{names.sound, names.charted}]()
                              -> const std::vector<rt::SoundRef>& { return sounds; });
    }
    define_music_sync(w, g, imported_song.music_sync,
                      [&g]() -> const std::vector<rt::SoundRef>& { return g.songs().chosen().sounds; });
}

}  // namespace game::songflow
