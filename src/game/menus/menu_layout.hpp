// Where the menu, the song list and the settings screen put their controls (room pixels; the three
// rooms show their view 1:1 on the 640 x 960 portrait display).
#pragma once

namespace menu_layout {

constexpr double centre_x = 320;

// Main menu: the title and the music disc above, the three big buttons in the lower half, where
// a thumb rests.
// (The game's name and its tagline are part of the backdrop, down to y = 280.)
constexpr double disc_y = 376;
constexpr double disc_caption_y = 452;  // top of the caption under the disc
constexpr double start_y = 560;
constexpr double settings_y = 680;
constexpr double exit_y = 800;

// Song list. The rows' texts and stars stand where the song catalogue puts them; the room is one
// row taller than the view, so the list scrolls by one row and every row can be brought up.
constexpr double list_width = 640;
constexpr double list_height = 1065;
constexpr double song_button_x = 528;    // right of the stars (which end at x = 428)
constexpr double song_button_dy = 33;    // below the row's title: the middle of title and score line
constexpr double row_plate_left = 40;
constexpr double row_plate_right = 602;
constexpr double row_plate_above_title = 14;  // the plate starts this far above the title's top
constexpr double row_plate_below_score = 36;  // and ends this far below the score line's top
// The backdrop's panel begins 80 pixels below the top of the display, under the heading. A row
// that scrolls up past it fades out over `row_fade_px` and cannot be tapped once mostly gone.
constexpr double list_panel_top = 80;
constexpr double row_fade_margin = 8;
constexpr double row_fade_px = 36;
constexpr double list_hint_y = 668;  // display y of the hint under the rows

// The back button keeps its place on the display (bottom left, under the thumb) while a view
// scrolls: its position relative to the view's top-left corner.
constexpr double back_dx = 64;
constexpr double back_dy = 892;
constexpr double back_half_size = 36;  // half its picture's 72 pixels
// The song list's rows after the five songs' (which never scroll down this far) end above the back
// button: below that line the backdrop is drawn over them.
constexpr double list_rows_end = back_dy - back_half_size;

// With the player's songs the band beside the back button holds a search field and the order
// button (display pixels, as the back button's place).
constexpr double band_control_top = 868, band_control_bottom = 916;
constexpr double search_left = 116, search_right = 400;
constexpr double order_left = 412, order_right = 602;
// The style toggle: at the left of the heading band above the list's panel, fixed on the display,
// clear of the PLAY buttons (which fade out under the heading at x = 528) and of the back button's band.
constexpr double style_left = 24, style_right = 184, style_top = 22, style_bottom = 66;

// Settings screen: each control beside or under the text that names it.
constexpr double suara_box_x = 82, suara_box_y = 158;
constexpr double suara_label_x = 112, suara_label_y = 142;
constexpr double getar_box_x = 82, getar_box_y = 494;
constexpr double getar_label_x = 112, getar_label_y = 478;
constexpr double radio_y = 345;
constexpr double radio_x[5] = {101, 229, 357, 477, 591};  // under the middle of "1 CM" .. "5 CM"
constexpr double songs_button_y = 760;  // object84: straight on to the song list

// The options added since sit in a right-hand column level with the first and last checkbox,
// drawn as those are (the name above, the box under it, ON / OFF beside it): strict mode beside
// the miss effect, smooth motion beside vibration.
constexpr double option_caption_x = 352;
constexpr double option_box_x = option_caption_x + (suara_box_x - 64);  // as far in as the left column's boxes
constexpr double strict_caption_y = 102, strict_box_y = suara_box_y;
constexpr double smooth_caption_y = 431, smooth_box_y = getar_box_y;
// Timed play's note speed: a row of its own under vibration and smooth motion, its name at the
// left, and - and + either side of its value at the right, above the row of screen buttons.
constexpr double note_speed_caption_y = 541, note_speed_y = 556;
constexpr double note_speed_down_x = 432, note_speed_value_x = 492, note_speed_up_x = 552;
constexpr double note_speed_button_w = 48, note_speed_button_h = 40;
// And the two screens they lead to, as a row of two equal buttons between the checkboxes and the
// SONGS button, their outer edges under the texts' left margin and its mirror on the right.
constexpr double screen_button_w = 240, screen_button_h = 64;
constexpr double screen_buttons_y = 624;
constexpr double controls_button_x = 64 + screen_button_w / 2, controls_button_y = screen_buttons_y;
constexpr double calibration_button_x = 640 - 64 - screen_button_w / 2, calibration_button_y = screen_buttons_y;

}  // namespace menu_layout
