// The handles of the names that handlers of several subsystems use: rooms, fonts, backgrounds,
// kinds and sounds, and each song's rooms and sounds. Taken once when the game registers its kinds and checked
// with the definitions, so a misspelt one stops the game at start; a handler holds these, never a
// string to look up.
#pragma once
#include <array>

#include "game/core/game_state.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/handles.hpp"

namespace rt {
class World;
}

namespace game {

// A song's own rooms and music; empty handles where the song has none (the keys without a room).
struct SongNames {
    rt::RoomRef song_room, end_room;
    rt::SoundRef sound;
    rt::SoundRef charted;  // the songs with a room: the charted part, beside `sound` (the rest)
};

struct Names {
    struct Rooms {
        rt::RoomRef menu, list_lagu, room_setting, room_controls, calibration;
    } rooms;
    rt::RoomRef start_room;  // where the boot leads instead of the menu (--room and the like), if anywhere
    struct Fonts {
        rt::FontRef font2, font4, font5, font_title, font_menu, font6, font_figures, font7, font8, font9, debug,
            font_loading, font_level;
    } fonts;
    struct Backgrounds {
        rt::BackgroundRef tesyu, pause_back, background8, bisa, bg_setting, bg_results;
    } backgrounds;
    struct Sprites {
        rt::SpriteRef spr_star_full, spr_star_empty, spr_play;
    } sprites;
    struct Kinds {
        rt::KindRef object270;  // a filled star of the song list, laid by the list and its stars
        rt::KindRef object46;   // the highway's activation window, which leads the tabs
        rt::KindRef timed_judge, timed_hud;  // what a timed run is made of as its room starts
        LaneKindsTable lanes;
        LaneKinds open_note;  // the open note's three kinds
    } kinds;
    struct Sounds {
        rt::SoundRef button_sound, combo_combo, rock_bagimu_negri, start1, start2, start3, pemberitahuan, bg_sound,
            calibration_click, miss_note;
    } sounds;
    // By SongId.
    std::array<SongNames, song_count> songs;
    const SongNames& song(SongId id) const { return songs[static_cast<size_t>(id)]; }
    // The sounds on which gain, pause, resume and stop of "every song sound" act, in order.
    std::array<rt::SoundRef, 11> song_sounds;
};

Names take_names(rt::World& w);

}  // namespace game
