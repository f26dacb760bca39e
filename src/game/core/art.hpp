// The catalogue of the game's art and sounds: every sprite, background, font and sound the game
// names, with the sizes the asset generator draws them at. The generator writes the files from this
// same table, so the game and its data can never disagree on a sprite's frames or origin.
//
// Coordinate spaces. Overlay art (HUD, loading screen, pause menu, hit effects, results screens) is
// drawn in the 640 x 480 overlay that is stretched over the 640 x 960 display, so it is made at half
// height: a 100 x 50 overlay sprite shows as 100 x 100 on the display. Room art (main menu, song
// list, settings) is drawn in 640 x 960 room space and is not stretched. The end rooms are taken to
// draw in the overlay space as well (their texts stand at y = 50 and 174, the exit at y = 336).
//
// Which object shows which implementer-chosen sprite:
//   obj_mulai -> spr_start (animated, 8 frames)     object96 -> spr_settings      obj_exit -> spr_exit
//   obj_cd -> spr_cd (turning, 12 frames)           object84 -> spr_songs
//   tombol_* song buttons -> spr_play (animated)    terkunci_* lock objects -> spr_lock
//   kotak / kotak_betul, vibrate_off / vibrate_on -> spr_check_off / spr_check_on
//   back_berakhir -> spr_back_results (overlay)     screen back buttons -> spr_back
//   object272 (empty star) -> spr_star_empty        object270 (filled star) -> spr_star_full
//   obj_pindah_room -> spr_end_marker (invisible)   object46 -> spr_window (invisible, not drawn)
//   obj_tab_*3 flash forms -> spr_tab_flash: not drawn, only animated; 6 frames at one frame per
//   game frame, so a flash lasts 6 frames, less than the 8 frames between two notes of one lane.
//
// Textures (DATA/textures/N.png): 0..9 lane and sustain colours (orange 0/1, blue 2/3, yellow 4/5,
// red 6/7, green 8/9), 10 tab base, 11 fire (for the fire walls, drawn additively), 12 soft glow,
// 13 chrome rail, 14 fret-board floor (one tile = 50 units of highway, the whole width across),
// 30 the open note's bar, 31 its sustain strip.
//
// Charts at the data folder's root, by the room that reads them:
//   room_indonesia_pusaka ("MUSIC 1") -> small.ini      room_seperti_bintang ("MUSIC 2") -> melodic.ini
//   room_halvik ("MUSIC 3") -> rock.ini                 room_mervon ("MUSIC 4") -> dream.ini
//   room_ini_cinta ("MUSIC 5") -> fast.ini
//   ostrenall.ini and ostren_lagi.ini hold short demo patterns that no room reads.
#pragma once

namespace art {

// The collision box, relative to the origin, where it is not the whole sub-image. The generator
// writes all of this into the data's sprite manifest (sprites.ini), which the game reads.
struct ArtSprite {
    const char* name;
    int frames, width, height;
    double xorigin, yorigin;
    bool has_mask = false;
    double mask_left = 0, mask_top = 0, mask_right = 0, mask_bottom = 0;
};
struct ArtBackground {
    const char* name;
    int width, height;
};
// vertical_scale < 1: the glyphs are baked squashed, for text drawn in the stretched overlay.
// own_words_only: the font draws only the game's own words and figures, never a song's names or
// what a player types, so the page's atlas of other characters leaves its size out.
struct ArtFont {
    const char* name;
    const char* ttf;
    int pixel_size;
    double vertical_scale = 1.0;
    bool own_words_only = false;
};
struct ArtSound {
    int number;
    const char* name;
};

inline constexpr ArtSprite sprites[] = {
    // Loading screen, overlay: the guitar icon, placed by its top-left corner.
    {"sprite5", 1, 64, 48, 0, 0},
    // Settings screen, room space: radio button off / on, origin at the centre.
    {"sprite21", 1, 48, 48, 24, 24},
    {"sprite22", 1, 48, 48, 24, 24},
    // HUD, overlay: the top bar with the score plate (placed at 0, 0) and the animated meters.
    {"sprite26", 1, 640, 40, 0, 0},
    {"sprite64", 8, 144, 36, 0, 0},
    // Pause menu, overlay: home, resume, restart and the two share icons, origin at the centre so
    // that each stands over its touch region.
    {"sprite27", 1, 100, 60, 50, 30},
    {"sprite28", 1, 100, 60, 50, 30},
    {"sprite29", 1, 100, 60, 50, 30},
    {"spr_facebook", 1, 80, 44, 40, 22},
    {"spr_twitter", 1, 80, 44, 40, 22},
    // Hit effects, overlay. Sparks: placed by the top-left at the lane column, centred 60 to its right.
    {"sprite33", 1, 120, 40, 0, 0},
    {"sprite34", 1, 120, 40, 0, 0},
    {"sprite35", 1, 120, 40, 0, 0},
    {"sprite36", 1, 120, 40, 0, 0},
    {"sprite37", 1, 120, 40, 0, 0},
    // Colour bursts (50 blue, 51 green, 52 yellow, 53 red, 54 orange): a 100-pixel burst whose centre
    // lies 50 right of and 42 below the burst's point, which puts it over the lane's tab.
    {"sprite50", 1, 128, 64, 14, -10},
    {"sprite51", 1, 128, 64, 14, -10},
    {"sprite52", 1, 128, 64, 14, -10},
    {"sprite53", 1, 128, 64, 14, -10},
    {"sprite54", 1, 128, 64, 14, -10},
    // Judgement words, overlay, by the top-left corner; each centred on x = 320 at its point.
    {"sprite60", 2, 120, 40, 0, 0},
    {"sprite61", 2, 130, 40, 0, 0},
    {"sprite62", 2, 208, 40, 0, 0},
    // Timed play's MISS, EARLY and LATE, overlay, by their centre.
    {"spr_word_miss", 1, 130, 40, 65, 20},
    {"spr_word_early", 1, 104, 40, 52, 20},
    {"spr_word_late", 1, 104, 40, 52, 20},
    // Main menu and song list, room space, origin at the centre.
    {"spr_start", 8, 320, 96, 160, 48},
    {"spr_settings", 1, 320, 88, 160, 44},
    {"spr_exit", 1, 320, 88, 160, 44},
    {"spr_songs", 1, 320, 88, 160, 44},
    {"spr_cd", 12, 128, 128, 64, 64},
    {"spr_play", 4, 140, 72, 70, 36},
    {"spr_lock", 1, 140, 72, 70, 36},
    {"spr_star_empty", 1, 36, 36, 18, 18},
    {"spr_star_full", 1, 36, 36, 18, 18},
    {"spr_check_off", 1, 48, 48, 24, 24},
    {"spr_check_on", 1, 48, 48, 24, 24},
    {"spr_back", 1, 72, 72, 36, 36},
    // Results screen, overlay: the exit button, by its top-left corner.
    {"spr_back_results", 1, 160, 60, 0, 0},
    // Not drawn: the end-of-song marker, the activation window and the tabs' flash animation.
    {"spr_end_marker", 1, 8, 8, 4, 4, true, -2, -2.5, 2, 2.5},
    {"spr_window", 1, 16, 16, 8, 8},
    {"spr_tab_flash", 6, 8, 8, 4, 4, true, -7.5, -2.5, 6.5, 2.5},
    // Collision shapes of the highway's 3D objects, never drawn. A note's box is its drawn block,
    // x - 1.5 to x + 0.5; a tab's reaches 6 units beyond it on either side, so a tab and a note
    // overlap while the tab stands within 8 units of the note (+-133 ms at 2 units a frame, 30
    // frames a second); across, both stay within 2.5 of the lane's line (lanes are 5.6 apart).
    {"spr_note", 1, 4, 8, 2, 4, true, -1.5, -2.5, 0.5, 2.5},
    {"spr_sustain", 1, 4, 8, 2, 4, true, -1.5, -2, 0.5, 2},
    {"spr_tab", 1, 16, 8, 8, 4, true, -7.5, -2.5, 6.5, 2.5},
    // An open note and its segment: as long as a note's, across all five lanes, so that any lane's
    // tab meets them (their place is the middle lane's line; the outer lanes' lines lie 11.2 off).
    {"spr_open_note", 1, 4, 8, 2, 4, true, -1.5, -13.6, 0.5, 13.6},
    {"spr_open_sustain", 1, 4, 8, 2, 4, true, -1.5, -13.6, 0.5, 13.6},
    // The end line: thin along the highway, across all five lanes.
    {"spr_end_line", 1, 4, 80, 2, 40, true, -2, -40, 2, 40},
};

inline constexpr ArtBackground backgrounds[] = {
    {"tesyu", 640, 480},         // loading screen and HUD frame, overlay; transparent centre
    {"pause_back", 640, 480},    // pause menu panel, overlay, semi-transparent
    {"background8", 640, 960},   // main menu backdrop
    {"bisa", 640, 960},          // song list backdrop (light centre panel for the red and olive texts)
    {"bg_setting", 640, 960},    // settings screen backdrop (light, for the black texts)
    {"bg_results", 640, 480},    // results screen, overlay: captions and light plates for the numbers
};

inline constexpr ArtFont fonts[] = {
    // Room fonts (640 x 960, not stretched).
    {"font2", "DejaVuSans-Bold.ttf", 25},        // song titles, settings texts ("5 CM" at x 554 must end inside the panel)
    {"font4", "DejaVuSans.ttf", 22},             // best-score lines
    {"font_level", "DejaVuSans-Bold.ttf", 12},   // the song list's level tabs beside the best scores
    {"font5", "DejaVuSans-Bold.ttf", 28},        // settings ON / OFF labels
    {"font_title", "DejaVuSans-Bold.ttf", 64, 1.0, true},   // screen titles
    {"font_menu", "DejaVuSans-Bold.ttf", 36},    // menu texts
    // Overlay fonts, baked at half height so that the stretched overlay shows them upright.
    {"font6", "DejaVuSans-Bold.ttf", 26, 0.5},       // results numbers
    {"font_figures", "DejaVuSans-Bold.ttf", 17, 0.5},  // results figures' captions
    {"font7", "DejaVuSans-Bold.ttf", 30, 0.5},       // results title
    {"font8", "DejaVuSans-Bold.ttf", 28, 0.5},       // COMBO banner
    {"font9", "DejaVuSansMono-Bold.ttf", 34, 0.5},   // HUD score
    {"debug", "DejaVuSansMono-Bold.ttf", 26, 0.5},   // HUD counters, bonus labels
    {"font_loading", "DejaVuSans-Bold.ttf", 26, 0.5},  // "Loading . . ."
    {"font_count_in", "DejaVuSans-Bold.ttf", 120, 0.5, true},  // the 3, 2, 1 before a timed song resumes
};

inline constexpr ArtSound sounds[] = {
    {0, "button_sound"},
    {1, "combo_combo"},
    {2, "rock_bagimu_negri"},  // also the recording mode's sound 2
    {3, "garuda_pancasila"},
    {4, "buka_dikit_joss"},
    {5, "satu_nusa"},
    {6, "flame"},
    {7, "sound_kotak"},
    {8, "ostren_lagi"},
    {9, "start1"},
    {10, "start2"},
    {11, "start3"},
    {12, "pemberitahuan"},
    {13, "miss_note"},  // timed play: a note missed
    {14, "indonesia_pusaka"},
    {15, "seperti_bintang"},
    {16, "diujung_jalan"},
    {17, "mervon_mimpi_indah"},
    {18, "ini_cinta"},
    {19, "bg_sound"},
};

// Sounds outside the game's numbered list: the calibration screen's click, and the charted part of
// each of the five songs (the notes the chart stands on), played beside the song's own sound so
// that a miss can quieten it alone.
inline constexpr const char* unnumbered_sounds[] = {
    "calibration_click",          "indonesia_pusaka_charted", "seperti_bintang_charted",
    "diujung_jalan_charted",      "mervon_mimpi_indah_charted", "ini_cinta_charted"};

// The chart file of each song room.
struct ArtChart {
    const char* room;
    const char* file;
};
inline constexpr ArtChart charts[] = {
    {"room_indonesia_pusaka", "small.ini"}, {"room_seperti_bintang", "melodic.ini"},
    {"room_halvik", "rock.ini"},            {"room_mervon", "dream.ini"},
    {"room_ini_cinta", "fast.ini"},
};

}  // namespace art
