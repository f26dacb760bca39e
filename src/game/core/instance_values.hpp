// The per-instance values (Instance::value) that each family keeps across changes of kind: which
// slot holds what, and a small view per family that reads them by name. A view is made on the
// spot from an instance (`CameraValues v(self);`) and is const where the instance is.
#pragma once
#include <type_traits>

#include "runtime/engine/instance.hpp"

namespace values {
// Camera obj_player
constexpr int z = 0;
constexpr int zdirection = 1;
// Fires obj_fire, obj_fire2: the wall's height
constexpr int h = 0;
// Sparks: their screen row
constexpr int row_y = 0;
// Music-sync objects: the start offset last set; 1 while the song plays in step (0 from the cycle's
// resync point until the song is put back in step); 1 once the song's first play has been made
constexpr int seconds = 0;
constexpr int song_held = 1;
constexpr int song_started = 2;
constexpr int delay_seconds = 3;  // the audio delay, added to every start offset
// Song list scroller scrool_obj
constexpr int scroll = 0;
constexpr int prevy = 1;
constexpr int fling = 2;  // display pixels a frame the list keeps moving after the finger lifts
// effec_room: its opacity
constexpr int opacity = 0;
// Pause-menu controller tombol_pause: the menu keys that went down while it was paused (bits)
constexpr int menu_keys_down = 0;
// The calibration screen's audio-delay button: the delay it shows, in milliseconds
constexpr int delay_ms = 0;
// Loading controllers in timed play: the frames the loading has waited for its song so far
constexpr int waited_frames = 0;
}  // namespace values

namespace game {

// One value of a view: a reference into the instance's slots, const for a const instance.
template <class I>
using ValueOf = std::conditional_t<std::is_const_v<I>, const double&, double&>;

template <class I>
ValueOf<I> value_slot(I& self, int slot) {
    return self.value[static_cast<size_t>(slot)];
}

template <class I>
struct CameraValues {
    explicit CameraValues(I& self) : z(value_slot(self, values::z)), zdirection(value_slot(self, values::zdirection)) {}
    ValueOf<I> z, zdirection;
};

template <class I>
struct FireValues {
    explicit FireValues(I& self) : h(value_slot(self, values::h)) {}
    ValueOf<I> h;
};

template <class I>
struct SparkValues {
    explicit SparkValues(I& self) : row_y(value_slot(self, values::row_y)) {}
    ValueOf<I> row_y;
};

template <class I>
struct MusicSyncValues {
    explicit MusicSyncValues(I& self)
        : seconds(value_slot(self, values::seconds)),
          song_held(value_slot(self, values::song_held)),
          song_started(value_slot(self, values::song_started)),
          delay_seconds(value_slot(self, values::delay_seconds)) {}
    ValueOf<I> seconds, song_held, song_started, delay_seconds;
};

template <class I>
struct ScrollerValues {
    explicit ScrollerValues(I& self)
        : scroll(value_slot(self, values::scroll)),
          prevy(value_slot(self, values::prevy)),
          fling(value_slot(self, values::fling)) {}
    ValueOf<I> scroll, prevy, fling;
};

template <class I>
struct VeilValues {
    explicit VeilValues(I& self) : opacity(value_slot(self, values::opacity)) {}
    ValueOf<I> opacity;
};

template <class I>
struct PauseValues {
    explicit PauseValues(I& self) : menu_keys_down(value_slot(self, values::menu_keys_down)) {}
    ValueOf<I> menu_keys_down;
};

template <class I>
struct DelayButtonValues {
    explicit DelayButtonValues(I& self) : delay_ms(value_slot(self, values::delay_ms)) {}
    ValueOf<I> delay_ms;
};

}  // namespace game
