// Where the song rooms put the highway: one layout for the five song rooms, shared by the rooms,
// the charts the asset generator writes, autoplay and the recording mode.
#pragma once
#include <array>

namespace layout {

// The song rooms: long enough for the longest song, as wide as the display, and the view fixed.
constexpr double song_room_width = 14000;
constexpr double song_room_height = 960;

// Across the highway: the five lanes, 5.6 units apart, green (smallest y) to orange.
constexpr double lane_spacing = 5.6;
constexpr double lane_centre_y = 480;
constexpr std::array<double, 5> lane_y = {lane_centre_y - 2 * lane_spacing, lane_centre_y - lane_spacing,
                                          lane_centre_y, lane_centre_y + lane_spacing,
                                          lane_centre_y + 2 * lane_spacing};

// Along the highway. The activation window starts at 0 so that the music starts from its
// beginning (the music stands at window x * 0.01667 seconds); it runs ahead of the tabs so that
// notes wake and show well before they reach them.
constexpr double window_x = 0;
constexpr double window_lead = 250;  // how far the window runs ahead of the tabs
constexpr double tab_x = window_x - window_lead;
constexpr double camera_x = tab_x - 42;  // the camera steps 2 (and the chosen distance) further back itself
constexpr double camera_y = lane_centre_y;
constexpr double end_line_x = tab_x - 24;  // behind the tabs: a note that passes them un-hit meets it
constexpr double floor_x = tab_x - 50;
constexpr double floor_y = lane_centre_y + 2;  // the floor spans y - 22.5 to y + 18.5

constexpr double seconds_per_pixel = 0.01667;
constexpr double pixels_per_frame = 2;

// The chart X at which a note lies under the tabs when the music stands at `seconds`.
constexpr double note_x_for_seconds(double seconds) { return seconds / seconds_per_pixel + tab_x - window_x; }
constexpr double seconds_for_note_x(double x) { return (x - tab_x + window_x) * seconds_per_pixel; }

// Sustain segments are laid this far apart along a long note, starting one step after the head.
constexpr double sustain_step = 10;

}  // namespace layout
