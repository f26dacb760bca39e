// Practice plays: the speed of the highway and the music, the looped section with its count-in,
// and the PRACTICE line over the highway.
#include "game/practice/practice.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "game/charts/loaders.hpp"
#include "game/core/depths.hpp"
#include "game/core/game.hpp"
#include "game/core/layout.hpp"
#include "game/core/song_levels.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "game/replays/replays.hpp"
#include "game/scoring/scoring.hpp"
#include "game/timed/run.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/storage/ini.hpp"
#include "runtime/trace.hpp"

namespace game::practice {

namespace {

constexpr const char* run_kind = "practice_run";
constexpr const char* end_marker_kind = "obj_pindah_room";
constexpr int gold = 0x00c8ff;  // BGR, as the renderer takes colours

// The end of a chart of the five songs: its farthest object, in the music's time.
double chart_end_seconds(std::string_view text) {
    double far_x = layout::tab_x;
    rt::scan_ini(
        text, rt::IniFile::max_field_bytes, [](std::optional<std::string_view>) {},
        [&](std::string_view key, std::string_view value) {
            if (key != "X") return;
            if (std::optional<double> x = rt::IniFile::parse_real(value); x && std::isfinite(*x)) far_x = std::max(far_x, *x);
        });
    return layout::seconds_for_note_x(far_x);
}

// The sounds the song's music is made of: a song folder's stems, or one of the five songs' rest
// and its charted part, which must be slowed and moved together or the part runs off the beat.
std::vector<rt::SoundRef> music_of(const Game& g, const SongEntry& song) {
    if (&song == &imported_song) return g.songs().chosen().sounds;
    const SongNames& names = g.names.song(song.id);
    std::vector<rt::SoundRef> out{names.sound};
    if (names.charted) out.push_back(names.charted);
    return out;
}

// The highway's moving parts: the camera, the activation window, the highway's far edge and every
// lane's tabs. A jump moves them all by the same distance: the camera too, which glides with a
// tenth more speed than the tabs that its friction takes back every frame, so it keeps its
// distance to them.
std::vector<rt::KindRef> moving_parts(rt::World& w) {
    std::vector<rt::KindRef> out{w.kind_ref("obj_player"), w.kind_ref("object46"), w.kind_ref("batas_akhir")};
    for (const Lane& lane : lane_table)
        for (const char* k : {lane.released, lane.pressed, lane.flash}) out.push_back(w.kind_ref(k));
    return out;
}

void move_highway(rt::World& w, const Refs& r, double tab_pixels) {
    for (const rt::KindRef& kind : r.moving)
        w.each_instance(kind, [&](rt::Instance& inst) {
            inst.x += tab_pixels;
            inst.prev_x = inst.x;  // a jump, not a glide
        });
}

// The song's time at the tabs, as the music is placed by.
double song_seconds(rt::World& w, const Refs& r) {
    const rt::Instance* window = w.first(r.window);
    return window ? window->x * layout::seconds_per_pixel : 0;
}

void remove_notes(rt::World& w, const Refs& r) {
    for (const rt::KindRef& k : r.notes) w.each_instance(k, [&](rt::Instance& inst) { w.destroy(inst); });
}

// Keeps the section's notes and clears the rest of the chart (and its end, so that the song never
// ends while the section loops).
void keep_section(rt::World& w, const Refs& r, const Section& s, std::vector<LoopNote>& notes) {
    const double from_x = layout::note_x_for_seconds(s.start_s), to_x = layout::note_x_for_seconds(s.end_s);
    for (const rt::KindRef& k : r.notes)
        w.each_instance(k, [&](rt::Instance& inst) {
            if (inst.x >= from_x && inst.x < to_x) notes.push_back({inst.kind, inst.x, inst.y});
        });
    remove_notes(w, r);
    w.each_instance(r.end_marker, [&](rt::Instance& inst) { w.destroy(inst); });
    // Laid again in one order, as every later round lays them.
    for (const LoopNote& n : notes) w.create(n.kind, n.x, n.y);
}

// Puts the tabs `count_in_seconds` before the section's start (or at the song's start).
double round_start_seconds(const Section& s) { return std::max(0.0, s.start_s - count_in_seconds); }

void go_round(rt::Frame& f, Game& g) {
    Play& p = g.practice;
    if (!p.loop || !p.song) return;
    const Refs& r = g.practice_refs;
    const double now = song_seconds(f, r), start = round_start_seconds(*p.loop);
    move_highway(f, r, (start - now) / layout::seconds_per_pixel);
    remove_notes(f, r);
    for (const LoopNote& n : p.notes) f.create(n.kind, n.x, n.y);
    if (g.timed_run) timed::restart_notes(f, g);
    const double at = start / p.speed + replays::audio_delay_ms(f, g) / 1000;
    f.audio().seek_together(music_of(g, *p.song), std::max(0.0, at), sound_priority);
    ++p.rounds;
    f.trace().event("practice", [&](rt::JsonWriter& j) {
        j.field("op", "round");
        j.field("round", p.rounds);
    });
}

void draw_practice(rt::Frame& f, const Game& g) {
    const Play& p = g.practice;
    rt::Renderer& d = f.gfx();
    scoring::begin_overlay(d);
    d.set_halign(rt::HAlign::center);
    d.set_font(g.names.fonts.font_figures);
    d.set_colour(gold);
    std::string line = "PRACTICE " + std::to_string(p.speed_percent) + "%";
    if (p.loop) line += "  " + p.loop->name;
    // A watched practice play says REPLAY where this line stands: the line goes just beneath it,
    // under the rule that closes the top of the screen.
    d.draw_text(320, replays::watching(g) ? 80 : 62, line);
    if (p.loop) {
        const double left = p.loop->start_s - song_seconds(f, g.practice_refs);
        if (left > 0 && left <= count_in_seconds) {
            d.set_font(g.names.fonts.font_title);
            d.draw_text(320, 150, std::to_string(static_cast<int>(std::ceil(left / count_in_seconds * 3))));
        }
    }
    scoring::end_overlay(d);
}

}  // namespace

std::optional<int> parse_speed_percent(std::string_view text) {
    if (!text.empty() && text.back() == '%') text.remove_suffix(1);
    int v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    if (v < min_speed_percent || v > max_speed_percent || v % speed_step_percent != 0) return std::nullopt;
    return v;
}

double speed(const Game& g) { return g.practice.active ? g.practice.speed : 1; }

std::vector<Section> sections_of(rt::World& w, const Game& g, const SongEntry& song) {
    if (&song == &imported_song) return g.songs().chosen().sections;
    const size_t index = level_song_index(&song);
    if (index >= level_songs) return {};
    const std::string text = open_chart(w, g, level_chart_file(index, level_played(g, index)));
    std::vector<Section> s = sections_of_song_chart(text);
    if (s.empty()) s = fixed_blocks(default_block_s, chart_end_seconds(text));
    return s;
}

void song_starts(rt::World& w, Game& g, const SongEntry& song) {
    Play& p = g.practice;
    p = Play{};
    p.song = &song;
    const std::vector<rt::SoundRef> music = music_of(g, song);
    const Choice& c = g.practice_choice;
    int percent = c.chosen ? c.speed_percent : g.options.speed_percent;
    std::optional<Section> section;
    if (!replays::watching(g)) {
        const std::vector<Section> sections =
            c.chosen ? (c.section ? sections_of(w, g, song) : std::vector<Section>{}) : !g.options.practice_section.empty() ? sections_of(w, g, song) : std::vector<Section>{};
        const std::optional<size_t> i = c.chosen ? c.section : !g.options.practice_section.empty() ? find_section(sections, g.options.practice_section) : std::nullopt;
        if (i && *i < sections.size()) section = sections[*i];
        else if (!c.chosen && !g.options.practice_section.empty())
            std::fprintf(stderr, "tavlorin: %s has no section '%s'; the whole song is played\n", song.label,
                         g.options.practice_section.c_str());
    } else {
        // A watched practice play goes as it went: at its speed, round its section.
        const replays::Replay& r = *replays::watched_replay(g);
        percent = r.speed_percent;
        section = r.section;
    }
    // Where the music cannot be slowed down (a build without the time-stretcher), practice runs at
    // the song's own speed.
    if (percent < 100 && !w.audio().can_slow_down()) percent = 100;
    p.speed_percent = percent;
    p.speed = percent / 100.0;
    p.active = percent < 100 || section.has_value();
    for (const rt::SoundRef& sound : music) w.audio().set_speed(sound, p.speed);
    if (!p.active) return;
    w.trace().event("practice", [&](rt::JsonWriter& j) {
        j.field("op", "start");
        j.field("speed", percent);
        if (section) j.field("section", section->name);
    });
    if (section) {
        p.loop = section;
        keep_section(w, g.practice_refs, *section, p.notes);
        move_highway(w, g.practice_refs, round_start_seconds(*section) / layout::seconds_per_pixel);
    }
    w.create(g.practice_refs.run, 0, 0);
}

void register_chooser(rt::World& w, Game& g);

void register_practice(rt::World& w, Game& g) {
    register_chooser(w, g);
    w.define({.name = run_kind,
              .depth = depths::overlay,
              .on_step =
                  [&g](rt::Frame& f, rt::Instance&) {
                      const Play& p = g.practice;
                      if (!p.loop || g.state.jalan != 0) return;
                      if (song_seconds(f, g.practice_refs) >= p.loop->end_s + loop_tail_seconds) go_round(f, g);
                  },
              // The music gets its own speed back as the play ends, so that every play (a
              // watched one too) starts from it and sets its speed alike.
              .on_room_end =
                  [&g](rt::Frame& f, rt::Instance&) {
                      if (g.practice.song)
                          for (const rt::SoundRef& sound : music_of(g, *g.practice.song)) f.audio().set_speed(sound, 1);
                  },
              .draw = [&g](rt::Frame& f, rt::Instance&) { draw_practice(f, g); }});
    Refs& r = g.practice_refs;
    r.moving = moving_parts(w);
    r.notes = note_kind_refs(w);
    r.window = w.kind_ref("object46");
    r.end_marker = w.kind_ref(end_marker_kind);
    r.run = w.kind_ref(run_kind);
}

}  // namespace game::practice
