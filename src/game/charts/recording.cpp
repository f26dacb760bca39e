// The chart recording mode: the transport that drives, stops, jogs and rewinds the highway, the
// note recorder that lays a note at a lane's tab on each key press, the test lane set, the
// recording rooms (one per song) and saving what was laid as a chart file.
#include "game/charts/recording.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "game/core/depths.hpp"
#include "game/core/layout.hpp"
#include "game/core/rooms.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/json.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

namespace {

using rt::Frame;
using rt::Instance;

struct RecordLane {
    const char* colour;   // the word in the test lane names
    int key;
    const char* released_tab;
    const char* normal_note;
    int texture;
    double pressed_speed;  // the test lane's pressed form moves by itself in some lanes only
};

// The recording room's own part of each lane, in lane_table's order: how fast its pressed test
// lane moves by itself.
constexpr std::array<double, lane_table.size()> pressed_speeds = {2, 2, 2, 0, 0};

constexpr std::array<RecordLane, lane_table.size()> record_lanes = [] {
    std::array<RecordLane, lane_table.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const Lane& l = lane_table[i];
        out[i] = {l.word, l.key, l.released, l.normal_note, l.lane_texture, pressed_speeds[i]};
    }
    return out;
}();

// What the jog keys move (the tabs, the camera, the window), and what moves only while running
// (the pressed tabs and the end line).
constexpr std::array<const char*, lane_table.size() + 2> jog_group = [] {
    std::array<const char*, lane_table.size() + 2> out{};
    for (size_t i = 0; i < lane_table.size(); ++i) out[i] = lane_table[i].released;
    out[lane_table.size()] = "obj_player";
    out[lane_table.size() + 1] = "object46";
    return out;
}();
constexpr std::array<const char*, lane_table.size() + 1> run_only = [] {
    std::array<const char*, lane_table.size() + 1> out{};
    for (size_t i = 0; i < lane_table.size(); ++i) out[i] = lane_table[i].pressed;
    out[lane_table.size()] = "batas_akhir";
    return out;
}();
constexpr std::array<const char*, lane_table.size()> normal_note_kinds = [] {
    std::array<const char*, lane_table.size()> out{};
    for (size_t i = 0; i < lane_table.size(); ++i) out[i] = lane_table[i].normal_note;
    return out;
}();

// Forward: the camera 2.2 (its friction takes 0.2 off), everything else 2; backward the same
// toward -x; halt 0.
void set_speed(Frame& f, const char* kind, double sign) {
    double speed = std::string_view(kind) == "obj_player" ? 2.2 : 2.0;
    f.each(kind, [&](Instance& i) { i.hspeed = sign * speed; });
}

void jog(Frame& f, double sign) {
    for (const char* k : jog_group) set_speed(f, k, sign);
}

void run_forward(Frame& f) {
    jog(f, 1);
    for (const char* k : run_only) set_speed(f, k, 1);
}

void rewind(Frame& f) {
    for (const char* k : jog_group) f.each(k, [](Instance& i) { i.x = i.xstart; });
}

// Test lane boxes stand at the object's own position.
void draw_test_lane(Frame& f, const Instance& self, int texture, bool pressed) {
    rt::Renderer& d = f.gfx();
    d.transform_identity();
    d.transform_add_rotation_z(self.direction);
    d.transform_add_translation(self.x, self.y, 0);
    d.set_colour(rt::colour_white);
    d.set_alpha(1);
    if (pressed) {
        d.draw_box(1.5, -2.5, 0.45, 3.5, 2.5, 0, texture, 1, 1);
        d.draw_box(1.2, -2.7, 0.45, 4.2, 2.7, 0, 10, 1, 1);
    } else {
        d.draw_box(1.5, -2.5, 1.45, 3.5, 2.5, 0, texture, 1, 1);
        d.draw_box(1.2, -2.7, 0.45, 3.5, 2.7, 0, 10, 1, 1);
    }
    d.transform_identity();
}

// The author's keys: stop, rewind and play, clear, save.
void transport_key(Frame& f, Game& g, int key) {
    GameState& s = g.state;
    switch (key) {
        case rt::key::Z:
            jog(f, 0);
            s.jalan = 1;
            break;
        case rt::key::X:
            rewind(f);
            s.jalan = 0;
            play_sound(f, g.names.sounds.rock_bagimu_negri);
            break;
        case rt::key::space: rewind(f); break;
        case rt::key::C:
            for (const char* k : normal_note_kinds) f.deactivate_kind(k);
            break;
        case rt::key::B: {
            std::string sound = f.assets().sound_name(2);
            if (!sound.empty()) f.audio().stop(sound);
            break;
        }
        case rt::key::ctrl:
            for (const char* k : normal_note_kinds) f.each(k, [&f](Instance& n) { f.destroy(n); });
            break;
        case save_key: save_recording(f, g); break;
        default: break;
    }
}

void draw_record_help(Frame& f, const Game& g) {
    rt::Renderer& d = f.gfx();
    d.set_projection_ortho(0, 0, 640, 480);
    d.set_depth_test(false);
    d.set_font("debug");
    d.set_colour(rt::colour_white);
    d.set_alpha(0.85);
    d.draw_text(12, 8, std::string("RECORDING ") + g.options.record_song);
    d.draw_text(12, 30, g.state.jalan == 0 ? "running" : "stopped: Up/Down jog");
    d.set_alpha(0.6);
    d.draw_text(12, 420, "ASDFG lay  Z stop  X rewind+play  Space rewind");
    d.draw_text(12, 442, "QWERT clear  Ctrl clear all  M try  P save");
    int notes = 0;
    for (const char* k : normal_note_kinds) notes += f.count(k);
    d.draw_text(12, 52, std::to_string(notes) + " notes");
    d.set_alpha(1);
    d.set_depth_test(true);
}

void register_transport(rt::World& w, Game& g) {
    GameState& s = g.state;
    w.define({.name = "percobaan_2",
              .visible = false,
              .on_create = [&s](Frame& f, Instance&) {
                  if (s.jalan == 0) jog(f, 1);
              },
              .on_step = [&s](Frame& f, Instance&) {
                  if (s.jalan == 0) run_forward(f);
              },
              .on_key_press = [&g](Frame& f, Instance&, int key) { transport_key(f, g, key); },
              .on_key_held = [](Frame& f, Instance&, int key) {
                  if (key == rt::key::up) jog(f, 1);
                  if (key == rt::key::down) jog(f, -1);
              },
              .on_no_key = [&s](Frame& f, Instance&) {
                  if (s.jalan == 1) jog(f, 0);
              }});

    const rt::KindRef lanes = w.kind_ref("control_tombol");
    w.define({.name = "control_percobaan",
              .visible = false,
              .on_key_press = [lanes](Frame& f, Instance& self, int key) {
                  if (key == rt::key::M) {
                      f.change_kind(self, lanes, rt::World::Change::quiet);
                      return;
                  }
                  for (const RecordLane& lane : record_lanes) {
                      if (key != lane.key) continue;
                      if (Instance* tab = f.first(lane.released_tab)) f.create(lane.normal_note, tab->x, tab->y);
                  }
              }});

    // Keys and state shown over the highway, so an author knows where they are.
    w.define({.name = "record_help",
              .depth = depths::overlay,
              .draw = [&g](Frame& f, Instance&) { draw_record_help(f, g); }});
}

void register_test_lanes(rt::World& w) {
    for (const RecordLane& lane : record_lanes) {
        std::string released = std::string("tes_") + lane.colour;
        std::string pressed = std::string("aha_") + lane.colour;
        const bool yellow = std::string_view(lane.colour) == "kuning";
        const RecordLane* l = &lane;
        const rt::Box mask{-2, -2.5, 6, 2.5};

        w.define({.name = released,
                  .mask = mask,
                  .depth = depths::scene,
                  .on_step = [](Frame&, Instance& self) { self.hspeed = 0; },
                  .on_key_press = [l, pressed](Frame& f, Instance& self, int key) {
                      if (key == l->key) f.change_kind(self, pressed, rt::World::Change::quiet);
                  },
                  .draw = [l](Frame& f, Instance& self) { draw_test_lane(f, self, l->texture, false); }});

        rt::KindDef down{.name = pressed,
                         .mask = mask,
                         .depth = depths::scene,
                         .on_step = [l](Frame&, Instance& self) { self.hspeed = l->pressed_speed; },
                         .on_key_release = [l, released](Frame& f, Instance& self, int key) {
                             if (key == l->key) f.change_kind(self, released, rt::World::Change::quiet);
                         },
                         .draw = [l](Frame& f, Instance& self) { draw_test_lane(f, self, l->texture, true); }};
        if (yellow) {
            const rt::KindRef fire = w.kind_ref("obj_fire"), flash = w.kind_ref("ahe_kuning");
            down.overlaps.push_back({"normal_notes", [fire, flash](Frame& f, Instance& self, Instance& note) {
                                         f.destroy(note);
                                         f.create(fire, self.x, self.y);
                                         for (int n : {15, 16}) {
                                             std::string sound = f.assets().sound_name(n);
                                             if (!sound.empty()) f.audio().set_gain(sound, 1);
                                         }
                                         f.change_kind(self, flash, rt::World::Change::quiet);
                                     }});
        }
        w.define(std::move(down));

        if (yellow) {
            const rt::KindRef back = w.kind_ref(released);
            w.define({.name = "ahe_kuning",
                      .mask = mask,
                      .depth = depths::scene,
                      .sprite = "spr_tab_flash",
                      .on_step = [](Frame&, Instance& self) { self.hspeed = 2; },
                      .on_animation_end =
                          [back](Frame& f, Instance& self) { f.change_kind(self, back, rt::World::Change::quiet); },
                      .draw = [l](Frame& f, Instance& self) { draw_test_lane(f, self, l->texture, true); }});
        }
    }
}

// Starts the song's music cycle as soon as the recording room starts.
void register_record_music(rt::World& w) {
    w.define({.name = "record_music",
              .visible = false,
              .on_create = [](Frame& f, Instance&) {
                  const SongEntry* song = nullptr;
                  for (size_t i = 0; i < playable_songs; ++i)
                      if (recording_room_name(song_table[i]) == f.room().name) song = &song_table[i];
                  if (!song) return;
                  if (Instance* sync = f.first(song->music_sync)) sync->set_timer(music_sync_start_timer, 1);
              }});
}

}  // namespace

std::string recording_room_name(const SongEntry& song) { return std::string("record_") + song.key; }

std::string recording_file_name(const SongEntry& song) { return std::string("record_") + song.key + ".ini"; }

std::string chart_text_of_notes(rt::World& w) {
    struct Note {
        double x, y;
        rt::InstanceId id;
        std::string kind;
    };
    std::vector<Note> notes;
    for (const char* k : normal_note_kinds) {
        w.each_instance(k, [&](Instance& i) { notes.push_back({i.x, i.y, i.id, k}); });
    }
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.id < b.id;
    });
    rt::IniFile file;
    int n = 0;
    for (const Note& note : notes) {
        std::string section = "instance_" + std::to_string(n++);
        file.write_string(section, "name", note.kind);
        file.write_real(section, "X", note.x);
        file.write_real(section, "Y", note.y);
    }
    return file.serialize();
}

bool save_recording(rt::World& w, Game& g) {
    const SongEntry* song = nullptr;
    for (size_t i = 0; i < playable_songs; ++i)
        if (recording_room_name(song_table[i]) == w.room().name) song = &song_table[i];
    if (!song) return false;
    (void)g;
    return w.storage().store_text(recording_file_name(*song), chart_text_of_notes(w));
}

void register_recording(rt::World& w, Game& g) {
    register_transport(w, g);
    register_test_lanes(w);
    register_record_music(w);
}

// No end line stands in a recording room: it would take every laid note as a miss as soon as
// the tabs had passed it, and the author could never rewind to it.
void define_recording_rooms(rt::World& w, Game& g) {
    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        std::vector<rt::Placement> p = {
            {"obj_player", layout::camera_x, layout::camera_y},
            {"obj_lantai", layout::floor_x, layout::floor_y},
        };
        for (size_t lane = 0; lane < lane_table.size(); ++lane)
            p.push_back({lane_table[lane].released, layout::tab_x, layout::lane_y[lane]});
        for (const rt::Placement& rest : std::initializer_list<rt::Placement>{
                 {"object46", layout::window_x, layout::lane_centre_y},
                 {song.music_sync, 0, 0},
                 {"percobaan_2", 0, 0},
                 {"control_percobaan", 0, 0},
                 {"record_music", 0, 0},
                 {"record_help", 0, 0},
             })
            p.push_back(rest);
        w.define_room({.name = recording_room_name(song),
                       .width = layout::song_room_width,
                       .height = layout::song_room_height,
                       .view = {0, 0, 640, 960},
                       .instances = std::move(p),
                       .start_code = [&g](Frame& f) {
                           f.set_interface_size(640, 960);
                           for (const NamedRegion& r : play_regions)
                               if (r.lane_or_share) f.add_touch_region(r.region);
                           g.state.jalan = 0;
                       },
                       // The highway travels: drawn between logic frames with smooth motion.
                       .drawn_between_frames = true});
    }
}

}  // namespace game
