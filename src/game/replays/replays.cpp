// Replays: recording a song's input as it reaches the game, storing it when the song ends, and
// playing it back through the same input path so that the run repeats frame for frame.
#include "game/replays/replays.hpp"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>

#include "game/charts/loaders.hpp"
#include "game/core/levels.hpp"
#include "game/core/song_levels.hpp"
#include "game/core/song_table.hpp"
#include "game/practice/practice.hpp"
#include "game/settings/calibration.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/keys.hpp"
#include "runtime/parse.hpp"
#include "runtime/storage/storage.hpp"

namespace game::replays {

using Stage = rt::World::Stage;
using Type = rt::InputEvent::Type;

// The room that starts a watched song: it waits for the stage of the frame in which the song's
// room started when it was played, so that the room's first frame runs the same stages again.
constexpr const char* gate_room = "replay_gate";
constexpr const char* gate_kind = "replay_gate";
constexpr int gate_timer = 0;  // one frame after the gate's creation
// A watched run that has not reached its results this long after its recorded end has gone
// astray (it can only if the game itself changed); it is stopped rather than left running.
constexpr long astray_after_frames = 600;

struct Session {
    // Recording the song being played.
    bool recording = false;
    std::string room;
    long start_frame = 0;
    Replay taking;
    // The run just ended, for WATCH.
    std::optional<Replay> last;
    // Watching: the replay, and whether its song has started.
    std::optional<Replay> watched;
    bool playing = false;
    size_t next = 0;
    bool quit_when_done = false;
    // The results screen of the run just ended, and whether WATCH was pressed on it.
    std::string results_room;
    bool watch_pressed = false;
    // The room that leads into the song to be watched.
    rt::RoomRef gate;
    // Why the song folder of the replay watched from the boot cannot be read, if it cannot.
    std::string folder_error;
    // What watching changed, given back when it ends.
    struct Aside {
        Options options;
        bool strict = false;
        int forced_song = -1, forced_level = -1;
    };
    std::optional<Aside> aside;
};

namespace {

Session& session(const Game& g) {
    if (!g.replays) throw std::logic_error("replays are used before they are registered");
    return *g.replays;
}

constexpr const char* magic = "tavlorin-replay 1";
constexpr int max_loading_frames = 3000;  // a loading screen longer than this is no run of ours

const char* stage_name(Stage s) {
    switch (s) {
        case Stage::timers: return "timers";
        case Stage::input: return "input";
        case Stage::step: return "step";
        case Stage::movement: return "movement";
        case Stage::overlap: return "overlap";
        case Stage::draw: return "draw";
        case Stage::none: break;
    }
    return "none";
}

std::optional<Stage> stage_from(std::string_view s) {
    for (Stage st : {Stage::timers, Stage::input, Stage::step, Stage::movement, Stage::overlap, Stage::draw})
        if (s == stage_name(st)) return st;
    return std::nullopt;
}

constexpr int type_count = static_cast<int>(Type::pad_key_up) + 1;

// Numbers are written so that they read back exactly: a press's fraction of a frame decides its
// judgement.
std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

template <class T>
bool whole(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool real(std::string_view s, double& out) { return rt::parse_whole(s, out) && std::isfinite(out); }

const SongEntry* replay_song(const Replay& r) {
    const SongEntry* song = song_by_key(r.song);
    if (song == &imported_song) return r.folder.empty() ? nullptr : song;
    return song && level_song_index(song) < level_songs ? song : nullptr;
}

std::string song_words(const Replay& r) {
    const SongEntry* song = replay_song(r);
    const std::string level = std::string(" (") + levels::names[static_cast<size_t>(r.level)] + ")";
    if (song == &imported_song) return "the song folder '" + r.folder + "'" + level;
    return song ? std::string(song->label) + level : r.song;
}

// The name the song's replay files go by: a song folder's made from its folder, so that each
// folder keeps its own last runs.
std::string file_key(const Replay& r) {
    if (replay_song(r) != &imported_song) return r.song;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%08" PRIx64, chart_identity(r.folder) & 0xffffffffu);
    return r.song + "_" + hex;
}

void put_aside(Session& s, Game& g) {
    if (!s.aside) s.aside = Session::Aside{g.options, g.play.strict, g.levels.forced_song, g.levels.forced_level};
}

void give_back(Session& s, Game& g) {
    if (!s.aside) return;
    g.options = s.aside->options;
    g.play.strict = s.aside->strict;
    g.levels.forced_song = s.aside->forced_song;
    g.levels.forced_level = s.aside->forced_level;
    s.aside.reset();
}

// The options the replay was played with, for as long as it is watched.
void take_options(Game& g, const Replay& r) {
    const SongEntry& song = *replay_song(r);
    g.options.timed = r.timed;
    g.options.autoplay = r.autoplay;
    if (&song == &imported_song) return;  // the folder's level is the one it was chosen at
    g.levels.forced_song = static_cast<int>(level_song_index(&song));
    g.levels.forced_level = r.level;
}

void stop_watching(rt::World& w, Game& g) {
    Session& s = session(g);
    s.watched.reset();
    s.playing = false;
    give_back(s, g);
    if (s.quit_when_done) w.end_game();
}

// "pusaka-000012.replay", "pusaka-000013-best.replay": in the order they were played.
std::string file_name(const std::string& key, long number, bool best) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06ld", number);
    return key + "-" + digits + (best ? "-best" : "") + ".replay";
}

// The number in a replay's file name, or -1 when it is not one of ours.
long number_of(const std::string& name, std::string* key = nullptr, bool* best = nullptr) {
    const std::string ext = ".replay";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return -1;
    std::string stem = name.substr(0, name.size() - ext.size());
    const bool is_best = stem.size() > 5 && stem.compare(stem.size() - 5, 5, "-best") == 0;
    if (is_best) stem.resize(stem.size() - 5);
    const size_t dash = stem.rfind('-');
    long n = -1;
    if (dash == std::string::npos || dash == 0 || !whole(std::string_view(stem).substr(dash + 1), n) || n < 0) return -1;
    if (key) *key = stem.substr(0, dash);
    if (best) *best = is_best;
    return n;
}

void store(rt::World& w, const Replay& r, bool best);

// The run being recorded ends (its results, or a looped section left): kept, with its practice.
void keep_run(rt::World& w, Game& g, const SongEntry& song, bool best) {
    Session& s = session(g);
    s.recording = false;
    s.taking.frames = w.frame_number() - s.start_frame;
    s.taking.score = g.state.row(song).score;
    const practice::Play& p = g.practice;
    if (p.active && p.song == &song) {
        s.taking.speed_percent = p.speed_percent;
        s.taking.section = p.loop;
    }
    s.last = s.taking;
    store(w, s.taking, best && !p.active);
}

void store(rt::World& w, const Replay& r, bool best) {
    rt::Storage& storage = w.storage();
    const std::vector<std::string> names = storage.list_in(folder);
    long highest = 0;
    for (const std::string& n : names) highest = std::max(highest, number_of(n));
    const std::string key = file_key(r);
    if (!storage.store_in(folder, file_name(key, highest + 1, best), write_text(r))) return;
    // The song's oldest ordinary replays go once it has more than it keeps; bests stay.
    std::vector<std::string> ordinary;
    for (const std::string& n : storage.list_in(folder)) {
        std::string key;
        bool is_best = false;
        if (number_of(n, &key, &is_best) >= 0 && key == file_key(r) && !is_best) ordinary.push_back(n);
    }
    for (size_t i = 0; i + kept_per_song < ordinary.size(); ++i) storage.remove_in(folder, ordinary[i]);
}

// An event line's values added to `r`'s events: empty, or what is wrong with them.
std::string read_event(const std::vector<std::string_view>& w, Replay& r) {
    if (w.size() != 12) return "an event has 11 values, not " + std::to_string(w.size() - 1);
    Event e;
    rt::InputEvent& i = e.input;
    int type = -1;
    if (!whole(w[1], e.frame) || e.frame < 0 || (!r.events.empty() && e.frame < r.events.back().frame))
        return "bad or out-of-order frame";
    if (!whole(w[2], type) || type < 0 || type >= type_count) return "bad event type";
    i.type = static_cast<Type>(type);
    if (!whole(w[3], i.key) || i.key < 0 || i.key >= rt::Input::key_max) return "bad key";
    if (!whole(w[4], i.finger) || i.finger < 0 || i.finger >= rt::Input::finger_count) return "bad finger";
    if (!real(w[5], i.x) || !real(w[6], i.y)) return "bad position";
    if (!whole(w[7], i.pad) || i.pad < 0 || i.pad >= rt::Input::pad_max) return "bad controller";
    if (!whole(w[8], i.button) || !whole(w[9], i.value)) return "bad button or value";
    if (!real(w[10], i.frame_fraction) || !real(w[11], i.age_seconds)) return "bad time";
    r.events.push_back(e);
    return "";
}

// A one-value line's value `v` set on `r`: false when `key` names no line of ours; `ok` whether
// the value is a good one.
bool read_value(const std::string& key, std::string_view v, Replay& r, bool& ok) {
    ok = true;
    if (key == "song") r.song = std::string(v);
    else if (key == "chart") {
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), r.chart, 16);
        ok = ec == std::errc() && p == v.data() + v.size();
    } else if (key == "level") {
        r.level = levels::by_name(v);
        ok = r.level >= 0;
    } else if (key == "style") {
        ok = v == "timed" || v == "classic";
        r.timed = v == "timed";
    } else if (key == "strict" || key == "autoplay") {
        ok = v == "0" || v == "1";
        (key == "strict" ? r.strict : r.autoplay) = v == "1";
    } else if (key == "audio-delay-ms")
        ok = real(v, r.audio_delay_ms);
    else if (key == "seed")
        ok = whole(v, r.seed);
    else if (key == "random")
        ok = whole(v, r.random);
    else if (key == "start-stage") {
        const std::optional<Stage> s = stage_from(v);
        ok = s.has_value();
        if (s) r.start_stage = *s;
    } else if (key == "frames")
        ok = whole(v, r.frames) && r.frames >= 0;
    else if (key == "loading-frames")
        ok = whole(v, r.loading_frames) && r.loading_frames >= 0 && r.loading_frames <= max_loading_frames;
    else if (key == "score")
        ok = real(v, r.score);
    else if (key == "speed") {
        const std::optional<int> percent = practice::parse_speed_percent(v);
        ok = percent.has_value();
        if (percent) r.speed_percent = *percent;
    }
    else
        return false;
    return true;
}

}  // namespace

std::string write_text(const Replay& r) {
    std::string out = std::string(magic) + "\n";
    auto line = [&](const char* key, const std::string& value) { out += std::string(key) + " " + value + "\n"; };
    line("song", r.song);
    if (!r.folder.empty()) line("folder", r.folder);
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, r.chart);
    line("chart", hex);
    line("level", levels::names[static_cast<size_t>(std::clamp(r.level, 0, levels::count - 1))]);
    line("style", r.timed ? "timed" : "classic");
    line("strict", r.strict ? "1" : "0");
    line("autoplay", r.autoplay ? "1" : "0");
    line("audio-delay-ms", exact(r.audio_delay_ms));
    line("seed", std::to_string(r.seed));
    line("random", std::to_string(r.random));
    line("start-stage", stage_name(r.start_stage));
    line("frames", std::to_string(r.frames));
    line("loading-frames", std::to_string(r.loading_frames));
    line("score", exact(r.score));
    if (r.speed_percent != 100) line("speed", std::to_string(r.speed_percent));
    if (r.section) line("section", exact(r.section->start_s) + " " + exact(r.section->end_s) + " " + r.section->name);
    // One input event a line: frame, type, key, finger, x, y, pad, button, value, fraction, age.
    for (const Event& e : r.events) {
        const rt::InputEvent& i = e.input;
        out += "event " + std::to_string(e.frame) + " " + std::to_string(static_cast<int>(i.type)) + " " +
               std::to_string(i.key) + " " + std::to_string(i.finger) + " " + exact(i.x) + " " + exact(i.y) + " " +
               std::to_string(i.pad) + " " + std::to_string(i.button) + " " + std::to_string(i.value) + " " +
               exact(i.frame_fraction) + " " + exact(i.age_seconds) + "\n";
    }
    out += "end\n";
    return out;
}

std::optional<Replay> parse_text(std::string_view text, std::string& error) {
    Replay r;
    int line_no = 0;
    size_t pos = 0;
    bool ended = false;
    std::vector<std::string> seen;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_no) + ": " + what;
        return std::nullopt;
    };
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_no;
        if (line_no == 1) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line != magic) {
                error = "not a replay file of this game";
                return std::nullopt;
            }
            continue;
        }
        const std::vector<std::string_view> w = words_of(line);
        if (w.empty()) continue;
        if (ended) return fail("text after the end");
        const std::string key(w[0]);
        if (key == "end") {
            ended = true;
            continue;
        }
        if (key == "event") {
            const std::string wrong = read_event(w, r);
            if (!wrong.empty()) return fail(wrong);
            continue;
        }
        if (key == "section") {
            // Where it starts and ends in the music's seconds, then its name (which may hold spaces).
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail("'section' given twice");
            seen.push_back(key);
            practice::Section sec;
            if (w.size() < 4 || !real(w[1], sec.start_s) || !real(w[2], sec.end_s) || sec.start_s < 0 ||
                sec.end_s <= sec.start_s)
                return fail("'section' takes its start and end in seconds, then its name");
            std::string_view name = line.substr(static_cast<size_t>(w[3].data() - line.data()));
            while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
            sec.name = std::string(name);
            r.section = sec;
            continue;
        }
        if (key == "folder") {
            // A folder's path may hold spaces: the rest of the line.
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail("'folder' given twice");
            seen.push_back(key);
            std::string_view rest = line.substr(line.find("folder") + 6);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
            if (rest.empty()) return fail("'folder' takes a folder");
            r.folder = std::string(rest);
            continue;
        }
        if (w.size() != 2) return fail("'" + key.substr(0, 40) + "' takes one value");
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail("'" + key + "' given twice");
        seen.push_back(key);
        const std::string_view v = w[1];
        bool ok = true;
        if (!read_value(key, v, r, ok)) return fail("unknown line '" + key.substr(0, 40) + "'");
        if (!ok) return fail("bad " + key + " '" + std::string(v.substr(0, 40)) + "'");
    }
    if (line_no == 0) {
        error = "the file is empty";
        return std::nullopt;
    }
    if (!ended) {
        error = "the file is cut short";
        return std::nullopt;
    }
    for (const char* needed : {"song", "chart", "level", "random", "start-stage", "frames"})
        if (std::find(seen.begin(), seen.end(), needed) == seen.end()) {
            error = std::string("no '") + needed + "' line";
            return std::nullopt;
        }
    if (!replay_song(r)) {
        error = r.song == imported_song.key ? "a song folder's replay without its 'folder' line"
                                            : "'" + r.song.substr(0, 40) + "' is not one of the five songs nor a song folder";
        return std::nullopt;
    }
    return r;
}

std::optional<Replay> read_replay_file(const std::string& path, std::string& error) {
    const rt::ReadResult file = rt::read_file(path, max_replay_file_bytes);
    if (file.status != rt::ReadStatus::ok) {
        error = "cannot read '" + path + "': " + (file.status == rt::ReadStatus::missing ? "no such file" : file.error);
        return std::nullopt;
    }
    std::string why;
    std::optional<Replay> r = parse_text(file.text, why);
    if (!r) error = "'" + path + "' is not a replay: " + why;
    return r;
}

uint64_t chart_identity(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t folder_chart_identity(const ImportedPlay& p) {
    std::string text = p.key + "\n";
    auto add = [&text](const std::vector<rt::Placement>& placed, double room_width) {
        text += exact(room_width) + "\n";
        for (const rt::Placement& n : placed) text += n.kind + " " + exact(n.x) + " " + exact(n.y) + "\n";
    };
    add(p.chart, p.room_width);
    add(p.timed_chart, p.timed_room_width);
    return chart_identity(text);
}

uint64_t current_chart_identity(rt::World& w, const Game& g, const Replay& r) {
    const SongEntry* song = replay_song(r);
    if (!song) return 0;
    if (song == &imported_song) {
        // Only the folder the run was played from, chosen at the run's level.
        const ImportedPlay& chosen = g.songs().chosen();
        if (!g.state.imported_chosen || chosen.dir != r.folder || chosen.difficulty != r.level) return 0;
        return folder_chart_identity(chosen);
    }
    return chart_identity(open_chart(w, g, level_chart_file(level_song_index(song), r.level)));
}

std::string why_not_playable(rt::World& w, const Game& g, const Replay& r) {
    if (r.speed_percent < 100 && !w.audio().can_slow_down())
        return "this replay was played at " + std::to_string(r.speed_percent) +
               " %, and the music cannot be slowed down here, so it cannot be played";
    if (replay_song(r) == &imported_song && g.replays && !g.replays->folder_error.empty())
        return song_words(r) + " cannot be read (" + g.replays->folder_error +
               "): it has been moved or removed since this replay was recorded, so it cannot be played";
    if (current_chart_identity(w, g, r) == r.chart) return "";
    return "the chart of " + song_words(r) + " has changed since this replay was recorded, so it cannot be played";
}

void watch_from_boot(Game& g, const Replay& r, bool quit_when_done) {
    Session& s = session(g);
    s.quit_when_done = quit_when_done;
    put_aside(s, g);
    s.watched = r;
    s.playing = false;
    take_options(g, r);
    g.options.start_room = gate_room;
}

bool watching(const Game& g) { return g.replays && g.replays->watched.has_value(); }
const Replay* watched_replay(const Game& g) { return watching(g) ? &*g.replays->watched : nullptr; }
bool about_to_watch(const Game& g) { return watching(g) && !g.replays->playing; }

double audio_delay_ms(rt::World& w, const Game& g) {
    if (watching(g)) return g.replays->watched->audio_delay_ms;
    return settings::read_audio_delay_ms(w.storage());
}

std::optional<int> watched_loading_frames(const Game& g) {
    if (!watching(g)) return std::nullopt;
    return g.replays->watched->loading_frames;
}

void loading_ended(Game& g, int frames) {
    Session& s = session(g);
    if (s.recording) s.taking.loading_frames = frames;
}

void song_starts(rt::World& w, Game& g, const SongEntry& song) {
    Session& s = session(g);
    s.recording = false;
    if (s.watched) {
        if (replay_song(*s.watched) != &song) return;
        s.playing = true;
        s.next = 0;
        s.room = song.song_room;
        s.start_frame = w.frame_number();
        g.play.strict = s.watched->strict;
        w.random().set_state(s.watched->random);
        return;
    }
    const size_t index = level_song_index(&song);
    Replay& r = s.taking;
    r = Replay{};
    r.song = song.key;
    if (&song == &imported_song) {
        const ImportedPlay& chosen = g.songs().chosen();
        // A folder whose path cannot be written on one line is played, not kept.
        if (chosen.dir.empty() || chosen.dir.find_first_of("\r\n") != std::string::npos) return;
        r.folder = chosen.dir;
        r.level = chosen.difficulty;
        r.chart = folder_chart_identity(chosen);
    } else {
        if (index >= level_songs) return;
        r.level = level_played(g, index);
        r.chart = chart_identity(open_chart(w, g, level_chart_file(index, r.level)));
    }
    r.timed = timed_style(g);
    r.strict = g.play.strict;
    r.autoplay = g.options.autoplay;
    r.audio_delay_ms = settings::read_audio_delay_ms(w.storage());
    r.seed = g.options.seed;
    r.random = w.random().state();
    r.start_stage = w.stage();
    s.room = song.song_room;
    s.start_frame = w.frame_number();
    s.recording = true;
}

void take_input(rt::World& w, Game& g, std::vector<rt::InputEvent>& events) {
    Session& s = session(g);
    const long frame = w.frame_number() - s.start_frame;
    if (s.playing) {
        if (w.room().name != s.room) {
            // A looped section's replay leaves its room as the run did: it ends there.
            stop_watching(w, g);
            return;
        }
        // The player watching may leave with the back key; everything else of theirs is set aside.
        for (const rt::InputEvent& e : events)
            if (e.type == Type::key_up && (e.key == rt::key::backspace || e.key == rt::key::escape)) {
                stop_watching(w, g);
                w.goto_room(g.names.rooms.list_lagu);
                events.clear();
                return;
            }
        events.clear();
        const std::vector<Event>& recorded = s.watched->events;
        while (s.next < recorded.size() && recorded[s.next].frame < frame) ++s.next;
        for (; s.next < recorded.size() && recorded[s.next].frame == frame; ++s.next)
            events.push_back(recorded[s.next].input);
        if (frame > s.watched->frames + astray_after_frames) {
            std::fprintf(stderr, "tavlorin: the replay of %s did not end as it was recorded; it is stopped\n",
                         song_words(*s.watched).c_str());
            stop_watching(w, g);
            w.goto_room(g.names.rooms.list_lagu);
        }
        return;
    }
    if (s.last && w.room().name == s.results_room) {
        // The results screen's WATCH is drawn, not an object of its own: a tap lifted over it, or W.
        const Box& b = watch_button;
        for (const rt::InputEvent& e : events)
            if ((e.type == Type::touch_up && e.x >= b.left && e.x < b.right && e.y >= b.top && e.y < b.bottom) ||
                (e.type == Type::key_up && e.key == 'W'))
                s.watch_pressed = true;
        return;
    }
    if (!s.recording) return;
    if (w.room().name != s.room) {
        // A looped section has no results: it is done when the player leaves it, and kept then.
        // Any other song left without its results is not kept.
        const SongEntry* song = song_by_room(s.room);
        if (song && g.practice.loop && g.practice.song == song) {
            s.results_room.clear();
            keep_run(w, g, *song, false);
        }
        s.recording = false;
        return;
    }
    for (const rt::InputEvent& e : events) s.taking.events.push_back({frame, e});
}

void song_ends(rt::World& w, Game& g, const SongEntry& song, bool new_best) {
    Session& s = session(g);
    s.watch_pressed = false;
    if (s.watched) {
        if (!s.playing) return;
        // A replay watched from its file offers WATCH on its results as the run's own would.
        s.last = *s.watched;
        s.results_room = song.end_room;
        stop_watching(w, g);
        return;
    }
    if (!s.recording || s.room != song.song_room) return;
    s.results_room = song.end_room;
    keep_run(w, g, song, new_best);
}

bool can_watch_last(const Game& g) { return g.replays && g.replays->last && !g.replays->watched; }

void watch_last(rt::World& w, Game& g) {
    Session& s = session(g);
    if (!s.last) return;
    put_aside(s, g);
    s.watched = s.last;
    s.playing = false;
    take_options(g, *s.last);
    w.goto_room(s.gate);
}

void results_step(rt::World& w, Game& g, bool shown) {
    Session& s = session(g);
    const bool pressed = s.watch_pressed;
    s.watch_pressed = false;
    if (pressed && shown && can_watch_last(g) && w.room().name == s.results_room) watch_last(w, g);
}

void register_replays(rt::World& w, Game& g) {
    g.replays = std::make_shared<Session>();
    g.replays->gate = w.room_ref(gate_room);
    if (const std::shared_ptr<const Replay>& r = g.options.replay) {
        // A song folder's run is watched from its folder as it stands now, at the run's level.
        if (replay_song(*r) == &imported_song) g.replays->folder_error = g.songs().choose_folder(w, r->folder, r->level);
        watch_from_boot(g, *r, g.options.quit_after_replay);
    }
    auto go = [&g](rt::Frame& f) {
        const Session& s = session(g);
        if (!s.watched) {
            f.goto_room(g.names.rooms.list_lagu);
            return;
        }
        f.goto_room(g.names.song(replay_song(*s.watched)->id).song_room);
    };
    auto at = [&g](Stage st) { return watching(g) && g.replays->watched->start_stage == st; };
    w.define({.name = gate_kind,
              .visible = false,
              .on_create = [](rt::Frame& f, rt::Instance& self) { (void)f; self.set_timer(gate_timer, 1); },
              .on_timer = [go, at](rt::Frame& f, rt::Instance&, int) { if (at(Stage::timers)) go(f); },
              .on_step =
                  [go, at](rt::Frame& f, rt::Instance&) {
                      if (!at(Stage::timers) && !at(Stage::input)) go(f);
                  },
              .on_key_held = [go, at](rt::Frame& f, rt::Instance&, int) { if (at(Stage::input)) go(f); },
              .on_no_key = [go, at](rt::Frame& f, rt::Instance&) { if (at(Stage::input)) go(f); }});
    w.define_room({.name = gate_room, .width = 640, .height = 960, .view = {0, 0, 640, 960},
                   .instances = {{gate_kind, 0, 0}}});
}

}  // namespace game::replays
