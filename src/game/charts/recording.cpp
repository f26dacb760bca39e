// The chart recording mode: the transport that drives, stops, jogs and rewinds the highway, the
// note recorder that lays a note at a lane's tab on each key press, the test lane set, the
// recording rooms (one per song) and saving what was laid as a chart file.
#include "game/charts/recording.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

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

// The value jalan ties the mode together: 0 runs the highway, 1 stops it. A room's start code sets
// it to 0, the transport keys change it, and percobaan_2's step handler reads it to set the
// forward speeds again on each step. A lane key puts its note where that lane's tab has travelled
// to, so the note's x records when the key was pressed. Saving sorts the notes standing in the
// room along x and numbers them in that order. Room setup, music start and saving match a song to
// its room through the same built name.
struct RecordLane {
    const char* colour;   // the word in the test lane names
    int key;
    int texture;
    double pressed_speed;  // the test lane's pressed form moves by itself in some lanes only
};

// The recording room's own part of each lane, in lane_table's order: how fast its pressed test
// lane moves by itself.
constexpr std::array<double, lane_table.size()> pressed_speeds = {2, 2, 2, 0, 0};

// One index serves lane_table, pressed_speeds and the game's lane kinds, so a new order in
// lane_table needs the same order in pressed_speeds. If lane_table grew, the speeds left out would
// be 0 with no compile error, and those pressed lanes would stand still.
constexpr std::array<RecordLane, lane_table.size()> record_lanes = [] {
    std::array<RecordLane, lane_table.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const Lane& l = lane_table[i];
        out[i] = {l.word, l.key, l.lane_texture, pressed_speeds[i]};
    }
    return out;
}();

// What the transport drives, each with its forward speed: what the jog keys move (the tabs, the
// camera, the window), and what moves only while running (the pressed tabs and the end line).
// The camera goes at 2.2 (its friction takes 0.2 off), everything else at 2.
struct Driven {
    rt::KindRef kind;
    double speed;
};
// Sound number n of the game's list as a handle; none when the list has no such number.
rt::SoundRef numbered_sound(rt::World& w, int n) {
    // An empty name is the only sign of a missing number. Callers test the handle before they use
    // or keep it, so a game without that sound still runs.
    const std::string name = w.assets().sound_name(n);
    return name.empty() ? rt::SoundRef{} : w.sound_ref(name);
}

// Looks up its kinds and sound once, when the transport is registered, and is only read
// afterwards. A kind belongs in jog_group if it must also move backward, halt and rewind; one in
// run_only gets a speed from run_forward alone.
struct Transport {
    std::vector<Driven> jog_group, run_only;
    rt::SoundRef stopped_by_b;  // the game's sound number 2
    explicit Transport(rt::World& w) : stopped_by_b(numbered_sound(w, 2)) {
        const LaneKindsTable lanes = lane_kinds(w);
        for (const LaneKinds& lane : lanes) jog_group.push_back({lane.released, 2.0});
        jog_group.push_back({w.kind_ref("obj_player"), 2.2});
        jog_group.push_back({w.kind_ref("object46"), 2.0});
        for (const LaneKinds& lane : lanes) run_only.push_back({lane.pressed, 2.0});
        run_only.push_back({w.kind_ref("batas_akhir"), 2.0});
    }
};

// Forward, backward the same toward -x, or halt (0).
void set_speed(Frame& f, const Driven& d, double sign) {
    // The sign scales the kind's own speed: for the camera, 1 gives 2.2, -1 gives -2.2 and 0 halts
    // it. Every instance of the kind is set, and a kind with none is passed over.
    f.each(d.kind, [&](Instance& i) { i.hspeed = sign * d.speed; });
}

// Tabs, camera and window must move together, or notes would be laid away from what the author
// sees. At sign -1 the camera gets -2.2 and friction brings it to -2, the same as the tabs.
void jog(Frame& f, const Transport& t, double sign) {
    for (const Driven& d : t.jog_group) set_speed(f, d, sign);
}

// Called on each step while jalan is 0, not just once, because friction wears the camera's speed
// down and a tab that changes form must pick up its speed again.
void run_forward(Frame& f, const Transport& t) {
    jog(f, t, 1);
    for (const Driven& d : t.run_only) set_speed(f, d, 1);
}

void rewind(Frame& f, const Transport& t) {
    // Only x goes back to where the instance started; y, the speed and jalan stay as they are.
    // Laid notes are not in the group, so they keep their places and can be played over.
    for (const Driven& d : t.jog_group) f.each(d.kind, [](Instance& i) { i.x = i.xstart; });
}

// Test lane boxes stand at the object's own position.
void draw_test_lane(Frame& f, const Instance& self, int texture, bool pressed) {
    rt::Renderer& d = f.gfx();
    d.transform_identity();
    // The rotation has to come before the translation, so that the lane turns about its own
    // origin. The other way round it would swing about the room's origin.
    d.transform_add_rotation_z(self.direction);
    d.transform_add_translation(self.x, self.y, 0);
    d.set_colour(rt::colour_white);
    d.set_alpha(1);
    if (pressed) {
        // Pressing sinks the coloured box from a height of 1.45 to 0.45, level with the rim, and
        // the rim reaches out to 4.2 instead of 3.5.
        d.draw_box(1.5, -2.5, 0.45, 3.5, 2.5, 0, texture, 1, 1);
        d.draw_box(1.2, -2.7, 0.45, 4.2, 2.7, 0, 10, 1, 1);
    } else {
        d.draw_box(1.5, -2.5, 1.45, 3.5, 2.5, 0, texture, 1, 1);
        d.draw_box(1.2, -2.7, 0.45, 3.5, 2.7, 0, 10, 1, 1);
    }
    // The transform belongs to the shared renderer, so it is cleared here; otherwise whatever is
    // drawn next would be turned and moved with this lane.
    d.transform_identity();
}

// The author's keys: stop, rewind and play, clear, save.
void transport_key(Frame& f, Game& g, const Transport& t, int key) {
    GameState& s = g.state;
    const LaneKindsTable& lanes = g.names.kinds.lanes;
    switch (key) {
        case rt::key::Z:
            // Halting alone would last only until the next step, when run_forward would set the
            // speeds again; jalan = 1 is what keeps the highway stopped.
            jog(f, t, 0);
            s.jalan = 1;
            break;
        case rt::key::X:
            // No speed is set here: with jalan at 0 the next step starts everything forward from
            // the rewound places. Space rewinds without touching jalan, so a stopped highway stays
            // stopped.
            rewind(f, t);
            s.jalan = 0;
            play_sound(f, g.names.sounds.rock_bagimu_negri);
            break;
        case rt::key::space: rewind(f, t); break;
        case rt::key::C:
            // This puts the notes to sleep but does not destroy them, unlike Ctrl below.
            for (const LaneKinds& lane : lanes) f.deactivate_kind(lane.normal_note.id());
            break;
        case rt::key::B:
            if (t.stopped_by_b) f.audio().stop(t.stopped_by_b);
            break;
        case rt::key::ctrl:
            for (const LaneKinds& lane : lanes) f.each(lane.normal_note, [&f](Instance& n) { f.destroy(n); });
            break;
        case save_key: save_recording(f, g); break;
        default: break;
    }
}

void draw_record_help(Frame& f, const Game& g) {
    rt::Renderer& d = f.gfx();
    // The text is laid out on a 640 by 480 plane, so the lines at 420 and 442 sit near the bottom
    // edge. Depth testing is off meanwhile so that the highway cannot hide the text, and it is
    // turned on again at the end for later drawing.
    d.set_projection_ortho(0, 0, 640, 480);
    d.set_depth_test(false);
    d.set_font(g.names.fonts.debug);
    d.set_colour(rt::colour_white);
    d.set_alpha(0.85);
    d.draw_text(12, 8, std::string("RECORDING ") + g.options.record_song);
    d.draw_text(12, 30, g.state.jalan == 0 ? "running" : "stopped: Up/Down jog");
    d.set_alpha(0.6);
    d.draw_text(12, 420, "ASDFG lay  Z stop  X rewind+play  Space rewind");
    d.draw_text(12, 442, "QWERT clear  Ctrl clear all  M try  P save");
    int notes = 0;
    for (const LaneKinds& lane : g.names.kinds.lanes) notes += f.count(lane.normal_note);
    d.draw_text(12, 52, std::to_string(notes) + " notes");
    d.set_alpha(1);
    d.set_depth_test(true);
}

void register_transport(rt::World& w, Game& g) {
    GameState& s = g.state;
    // Each handler holds its own share of the table, so it lives as long as the kinds that use it,
    // well after this function returns.
    const auto t = std::make_shared<const Transport>(w);
    w.define({.name = "percobaan_2",
              .visible = false,
              .on_create = [&s, t](Frame& f, Instance&) {
                  if (s.jalan == 0) jog(f, *t, 1);
              },
              .on_step = [&s, t](Frame& f, Instance&) {
                  if (s.jalan == 0) run_forward(f, *t);
              },
              .on_key_press = [&g, t](Frame& f, Instance&, int key) { transport_key(f, g, *t, key); },
              .on_key_held = [t](Frame& f, Instance&, int key) {
                  // A jog sets a speed and not a place, so something has to end it: the no-key
                  // handler below halts the group, and only while stopped, since it would
                  // otherwise fight the running highway.
                  if (key == rt::key::up) jog(f, *t, 1);
                  if (key == rt::key::down) jog(f, *t, -1);
              },
              .on_no_key = [&s, t](Frame& f, Instance&) {
                  if (s.jalan == 1) jog(f, *t, 0);
              }});

    const rt::KindRef lanes = w.kind_ref("control_tombol");
    w.define({.name = "control_percobaan",
              .visible = false,
              .on_key_press = [&g, lanes](Frame& f, Instance& self, int key) {
                  if (key == rt::key::M) {
                      // The recorder itself turns into the lane control, so from then on the lane
                      // keys no longer reach this handler and lay no notes.
                      f.change_kind(self, lanes, rt::World::Change::quiet);
                      return;
                  }
                  for (size_t i = 0; i < record_lanes.size(); ++i) {
                      if (key != record_lanes[i].key) continue;
                      const LaneKinds& lane = g.names.kinds.lanes[i];
                      // The note takes the tab's place at the moment of the press. With no
                      // released tab in the lane, the key lays nothing.
                      if (Instance* tab = f.first(lane.released)) f.create(lane.normal_note, tab->x, tab->y);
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
        // The handlers keep this pointer after the loop ends, which works because record_lanes has
        // static storage.
        const RecordLane* l = &lane;
        const rt::Box mask{-2, -2.5, 6, 2.5};
        // Both handles are taken before either kind is defined, because each form's handler
        // changes the lane into the other.
        const rt::KindRef released_kind = w.kind_ref(released), pressed_kind = w.kind_ref(pressed);

        w.define({.name = released,
                  .mask = mask,
                  .depth = depths::scene,
                  .on_step = [](Frame&, Instance& self) { self.hspeed = 0; },
                  .on_key_press = [l, pressed_kind](Frame& f, Instance& self, int key) {
                      if (key == l->key) f.change_kind(self, pressed_kind, rt::World::Change::quiet);
                  },
                  .draw = [l](Frame& f, Instance& self) { draw_test_lane(f, self, l->texture, false); }});

        // Kept in a variable so that the yellow lane can add its overlap handler before the
        // definition is moved into the world; nothing may read it after that.
        rt::KindDef down{.name = pressed,
                         .mask = mask,
                         .depth = depths::scene,
                         .on_step = [l](Frame&, Instance& self) { self.hspeed = l->pressed_speed; },
                         .on_key_release = [l, released_kind](Frame& f, Instance& self, int key) {
                             if (key == l->key) f.change_kind(self, released_kind, rt::World::Change::quiet);
                         },
                         .draw = [l](Frame& f, Instance& self) { draw_test_lane(f, self, l->texture, true); }};
        if (yellow) {
            const rt::KindRef fire = w.kind_ref("obj_fire"), flash = w.kind_ref("ahe_kuning");
            std::vector<rt::SoundRef> heard;  // the game's sounds 15 and 16, back at full gain
            for (int n : {15, 16})
                if (rt::SoundRef sound = numbered_sound(w, n)) heard.push_back(sound);
            // A hit takes the note away and switches to the flash form, which has no key handlers.
            // Letting go of the key during the flash does nothing: the lane returns to its
            // released form when the animation ends, and needs a new press to go down again.
            down.overlaps.push_back({"normal_notes", [fire, flash, heard](Frame& f, Instance& self, Instance& note) {
                                         f.destroy(note);
                                         f.create(fire, self.x, self.y);
                                         for (const rt::SoundRef& sound : heard) f.audio().set_gain(sound, 1);
                                         f.change_kind(self, flash, rt::World::Change::quiet);
                                     }});
        }
        w.define(std::move(down));

        if (yellow) {
            const rt::KindRef back = released_kind;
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
    std::array<rt::KindRef, playable_songs> syncs;
    for (size_t i = 0; i < playable_songs; ++i) syncs[i] = w.kind_ref(song_table[i].music_sync);
    w.define({.name = "record_music",
              .visible = false,
              .on_create = [syncs](Frame& f, Instance&) {
                  // Only the song whose recording room this is gets its timer set, to one frame.
                  // If its sync object is not in the room, no music starts.
                  for (size_t i = 0; i < playable_songs; ++i) {
                      if (recording_room_name(song_table[i]) != f.room().name) continue;
                      if (Instance* sync = f.first(syncs[i])) sync->set_timer(music_sync_start_timer, 1);
                  }
              }});
}

}  // namespace

// The "record_" prefix is also tested by the controller code, which leaves the arrow keys to the
// game in rooms named so. Changing it here alone would let the highlight take those keys.
std::string recording_room_name(const SongEntry& song) { return std::string("record_") + song.key; }

std::string recording_file_name(const SongEntry& song) { return std::string("record_") + song.key + ".ini"; }

std::string chart_text_of_notes(rt::World& w, const LaneKindsTable& lanes) {
    struct Note {
        double x, y;
        rt::InstanceId id;
        std::string kind;
    };
    std::vector<Note> notes;
    for (const LaneKinds& lane : lanes) {
        const rt::KindRef& k = lane.normal_note;
        w.each_instance(k, [&](Instance& i) { notes.push_back({i.x, i.y, i.id, k.name()}); });
    }
    // Ids settle ties between notes at the same place, so the same notes give the same text each
    // time. Notes at (200, 1), (100, 5) and (100, 1) become instance_2, instance_1 and instance_0.
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.id < b.id;
    });
    rt::IniFile file;
    int n = 0;
    for (const Note& note : notes) {
        // Numbers are given after sorting and without gaps, because the chart loader stops at the
        // first missing number. With no notes, no section is written.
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
    // Outside a recording room nothing is stored and the result is false; inside one, the result
    // is that of the storage write.
    if (!song) return false;
    return w.storage().store_text(recording_file_name(*song), chart_text_of_notes(w, g.names.kinds.lanes));
}

// This defines only the object kinds; define_recording_rooms places them.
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
        // The music sync is listed ahead of record_music, which looks for it as soon as it is
        // created.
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
                           // The state outlives the room, so without this a room entered after one
                           // left stopped would begin halted.
                           g.state.jalan = 0;
                       },
                       // The highway travels: drawn between logic frames with smooth motion.
                       .drawn_between_frames = true});
    }
}

}  // namespace game
