// Every room: its size, view, the instances it starts with and the code it runs when it starts.
//
// Each subsystem's kinds are placed here, in the order in which they are created; creation order
// is the order in which instances act within a frame.
#include "game/core/rooms.hpp"

#include "game/core/layout.hpp"
#include "game/core/song_ops.hpp"
#include "game/highway/lanes.hpp"
#include "game/menus/menu_layout.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game {

// clang-format off
const std::array<NamedRegion, 10> play_regions = {{
    {"hijau",     {30, 550, 140, 500, 65}, true},
    {"merahhh",   {183, 550, 80, 500, 83}, true},
    {"kuning",    {275, 550, 82, 500, 68}, true},
    {"biru",      {380, 550, 90, 500, 70}, true},
    {"oranye",    {475, 550, 130, 500, 71}, true},
    {"fb",        {100, 640, 110, 200, 89}, true},
    {"tw",        {440, 640, 110, 200, 84}, true},
    {"rumah",     {110, 360, 90, 200, 90}, false},
    {"ulang",     {280, 360, 90, 200, 88}, false},
    {"mulailagi", {450, 360, 90, 200, 67}, false},
}};
// clang-format on

namespace {

std::vector<rt::Placement> song_room_instances(const SongEntry& song) {
    std::vector<rt::Placement> p;
    // highway (camera first: it sets the projection before any 3D object draws)
    p.push_back({"obj_player", layout::camera_x, layout::camera_y});
    p.push_back({"obj_lantai", layout::floor_x, layout::floor_y});
    for (size_t lane = 0; lane < lane_table.size(); ++lane)
        p.push_back({lane_table[lane].released, layout::tab_x, layout::lane_y[lane]});
    p.push_back({"object46", layout::window_x, layout::lane_centre_y});
    p.push_back({"batas_akhir", layout::end_line_x, layout::lane_centre_y});  // scoring
    p.push_back({song.chart_loader, 0, 0});  // charts
    p.push_back({song.loading_controller, 0, 0});  // songflow
    p.push_back({song.music_sync, 0, 0});
    p.push_back({"ads_interestial", 0, 0});  // ads: an interstitial ready for the first pause
    p.push_back({"ads_overlay", 0, 0});
    // scoring: the HUD (pictures behind, numbers over them) and the combo watcher
    for (const char* kind : {"obj_hud", "object167", "object254", song.hud_score, "draw_tinggal", "draw_dapat",
                             "buat_combo20"})
        p.push_back({kind, 0, 0});
    (void)song;
    return p;
}

// The best-score reader that doubles as a back key stands on the song list, where the back key
// leads to the menu anyway; in the menu it would only start the menu afresh.
constexpr const char* reader_with_back_key = "read_buka_dikit";

// The menu's readers come first, so that everything they load is there before anything uses it.
std::vector<rt::Placement> menu_instances() {
    using namespace menu_layout;
    std::vector<rt::Placement> p = {{"setting_read", 0, 0}};
    for (const SongEntry& song : song_table) {
        if (song.best_reader[0] != '\0' && std::string(song.best_reader) != reader_with_back_key)
            p.push_back({song.best_reader, 0, 0});
        if (song.unlock_reader[0] != '\0') p.push_back({song.unlock_reader, 0, 0});
    }
    p.push_back({"draw_back", 0, 0});
    p.push_back({"disc_caption", 0, 0});
    p.push_back({"obj_cd", centre_x, disc_y});
    p.push_back({"obj_mulai", centre_x, start_y});
    p.push_back({"object96", centre_x, settings_y});
    p.push_back({"obj_exit", centre_x, exit_y});
    p.push_back({"loop_sound", 0, 0});
    p.push_back({"ads_baner", 0, 0});  // ads: the banner shows from the menu until a song starts
    p.push_back({"ads_interestial", 0, 0});
    p.push_back({"ads_overlay", 0, 0});
    return p;
}

// A button beside each song's row, or its lock while the song may be locked; the stars after the
// best scores are loaded (by the menu's readers, or by the boot for a start straight into a room).
std::vector<rt::Placement> song_list_instances(const std::vector<rt::Placement>& extras) {
    using namespace menu_layout;
    std::vector<rt::Placement> p = {{reader_with_back_key, 0, 0}, {"draw_back_list", 0, 0}, {"list_plates", 0, 0},
                                    {"list_draw", 0, 0},          {"score_draw", 0, 0},     {"object271", 0, 0},
                                    {"bintang_pusaka", 0, 0}};
    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        p.push_back({song.lock_object[0] != '\0' ? song.lock_object : song.song_button, song_button_x,
                     song.list_title_y + song_button_dy});
    }
    p.push_back({"scrool_obj", 0, 0});
    p.insert(p.end(), extras.begin(), extras.end());
    p.push_back({"back_button", 0, 0});  // after the scroller: it follows the view of the same frame
    p.push_back({"tombol_menu", 0, 0});
    p.push_back({"ads_overlay", 0, 0});  // ads
    return p;
}

// Both checkboxes and their labels start in their off forms; the off forms turn on in the first
// frame where the setting is on.
std::vector<rt::Placement> setting_instances() {
    using namespace menu_layout;
    std::vector<rt::Placement> p = {{"settings_backdrop", 0, 0},
                                    {"text_setting", 0, 0},
                                    {"kotak", suara_box_x, suara_box_y},
                                    {"off_kotak", suara_label_x, suara_label_y},
                                    {"vibrate_off", getar_box_x, getar_box_y},
                                    {"off_vibrate", getar_label_x, getar_label_y}};
    const char* radios[] = {"cm1", "cm2", "cm3", "cm4", "cm5"};
    for (size_t i = 0; i < 5; ++i) p.push_back({radios[i], radio_x[i], radio_y});
    p.push_back({"pilihan_strict", option_box_x, strict_box_y});
    p.push_back({"pilihan_halus", option_box_x, smooth_box_y});
    p.push_back({"object84", centre_x, songs_button_y});
    p.push_back({"back_button", 0, 0});
    p.push_back({"tombol_menu", 0, 0});
    p.push_back({"ads_overlay", 0, 0});  // ads
    p.push_back({"calibration_button", calibration_button_x, calibration_button_y});
    p.push_back({"controls_entry", controls_button_x, controls_button_y});  // to the controls screen
    return p;
}

// The results screen is laid out in the 640 x 480 overlay space, so the room is that size and its
// view shows it over the whole 640 x 960 display, taps included. The share buttons sit at the
// bottom right, level with the exit button that appears at the bottom left.
rt::RoomDef end_room(const SongEntry& song) {
    return {.name = song.end_room,
            .width = 640,
            .height = 480,
            .view = {0, 0, 640, 480},
            .background_colour = 16777215,
            .instances = {{song.results_builder, 0, 0},
                          {song.results_title, 0, 0},
                          {"obj_facebook", 504, 366},
                          {"obj_twitter", 592, 366}}};
}

}  // namespace

void define_rooms(rt::World& w, Game& g) {
    w.define_room({.name = "running_variabel", .instances = {{"alarm_pengenalan", 0, 0}}});

    w.define_room({.name = "menu", .width = 640, .height = 960, .view = {0, 0, 640, 960},
                   .instances = menu_instances()});

    w.define_room({.name = "room_setting",
                   .width = 640,
                   .height = 960,
                   .view = {0, 0, 640, 960},
                   .instances = setting_instances(),
                   .start_code = [](rt::Frame& f) { f.gfx().end_3d(); }});

    // One row taller than the display: the list scrolls by one row (see menu_layout.hpp).
    w.define_room({.name = "list_lagu",
                   .width = menu_layout::list_width,
                   .height = g.songs().has_list_rows() ? g.songs().list_height() : menu_layout::list_height,
                   .view = {0, 0, 640, 960},
                   .instances = song_list_instances(g.songs().list_objects()),
                   .start_code =
                       [&g](rt::Frame& f) {
                           reset_run_counters(g.state);
                           set_song_gain(f, g, 1);
                           // Back on the list, its PLAY buttons play the songs as they are.
                           practice::leave_chooser_choice(g);
                       }});

    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        w.define_room({.name = song.song_room,
                       .width = layout::song_room_width,
                       .height = layout::song_room_height,
                       .view = {0, 0, 640, 960},
                       .instances = song_room_instances(song),
                       .start_code = [&g, &song](rt::Frame& f) { song_room_setup(f, g, song); },
                       // The highway travels: drawn between logic frames with smooth motion.
                       .drawn_between_frames = true});
        w.define_room(end_room(song));
    }
    // An imported song's room: the same highway and flow; its length is set when its chart loads.
    w.define_room({.name = imported_song.song_room,
                   .width = layout::song_room_width,
                   .height = layout::song_room_height,
                   .view = {0, 0, 640, 960},
                   .instances = song_room_instances(imported_song),
                   .start_code = [&g](rt::Frame& f) { song_room_setup(f, g, imported_song); },
                   .drawn_between_frames = true});
    w.define_room(end_room(imported_song));
}

}  // namespace game
