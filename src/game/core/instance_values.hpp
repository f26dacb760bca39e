// Names of the per-instance values (Instance::value) that each family keeps across changes of kind.
#pragma once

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
}  // namespace values
