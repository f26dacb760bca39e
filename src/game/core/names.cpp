// The shared handles, taken from the catalogues of rooms, art and songs.
#include "game/core/names.hpp"

#include "game/core/song_table.hpp"
#include "runtime/engine/world.hpp"

namespace game {

// Turns the names of rooms, fonts, pictures, kinds and sounds into handles, gathered in one Names
// value. install calls it after the art is registered and before any kind is, so handlers can use
// the handles through Game. The fixed groups come first, then each song's own handles from
// song_table, then the song sounds. start_room is left unset here; install fills it when a room
// was asked for.
Names take_names(rt::World& w) {
    Names n;
    n.rooms = {w.room_ref("menu"), w.room_ref("list_lagu"), w.room_ref("room_setting"), w.room_ref("room_controls"),
               w.room_ref("calibration")};
    // Filled by position: the order must follow the members' order in Names, and two swapped fonts
    // would still compile.
    n.fonts = {w.font_ref("font2"), w.font_ref("font4"),        w.font_ref("font5"), w.font_ref("font_title"),
               w.font_ref("font_menu"), w.font_ref("font6"),    w.font_ref("font_figures"), w.font_ref("font7"),
               w.font_ref("font8"), w.font_ref("font9"),        w.font_ref("debug"), w.font_ref("font_loading"), w.font_ref("font_level")};
    n.backgrounds = {w.background_ref("tesyu"),      w.background_ref("pause_back"), w.background_ref("background8"),
                     w.background_ref("bisa"),       w.background_ref("bg_setting"), w.background_ref("bg_results")};
    n.sprites = {w.sprite_ref("spr_star_full"), w.sprite_ref("spr_star_empty"), w.sprite_ref("spr_play")};
    n.kinds = {w.kind_ref("object270"), w.kind_ref("object46"), w.kind_ref("timed_judge"), w.kind_ref("timed_hud"),
               lane_kinds(w), open_note_kinds(w)};
    n.sounds = {w.sound_ref("button_sound"), w.sound_ref("combo_combo"),  w.sound_ref("rock_bagimu_negri"),
                w.sound_ref("start1"),       w.sound_ref("start2"),       w.sound_ref("start3"),
                w.sound_ref("pemberitahuan"), w.sound_ref("bg_sound"),    w.sound_ref("calibration_click"), w.sound_ref("miss_note")};
    for (const SongEntry& song : song_table) {
        // Indexed by the song's id, not by its place in the table.
        SongNames& s = n.songs[static_cast<size_t>(song.id)];
        // A song without a room, end room or sound has an empty name; no handle is asked for and
        // the default stays.
        if (song.song_room[0] != '\0') s.song_room = w.room_ref(song.song_room);
        if (song.end_room[0] != '\0') s.end_room = w.room_ref(song.end_room);
        if (song.sound[0] != '\0') s.sound = w.sound_ref(song.sound);
        if (song.playable() && song.sound[0] != '\0') s.charted = w.sound_ref(charted_sound(song));
    }
    // Handle i belongs to name i, so both arrays must keep the same order.
    for (size_t i = 0; i < song_sounds.size(); ++i) n.song_sounds[i] = w.sound_ref(song_sounds[i]);
    return n;
}

}  // namespace game
