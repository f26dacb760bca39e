// A song room for the song flow's tests, entered at frame 0 so that the game's frame numbers are
// the room's own; and small readers of the trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/charts.hpp"
#include "../support/game_fixture.hpp"
#include "game/core/layout.hpp"
#include "runtime/keys.hpp"

namespace songflow_test {

// The frame number a trace line carries.
inline long frame_of(const std::string& line) {
    const size_t at = line.find("\"f\":");
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 4, nullptr, 10);
}

// Trace lines holding every one of the needles.
inline std::vector<std::string> lines_with_all(const testing_support::GameFixture& fx,
                                               const std::vector<std::string>& needles) {
    std::vector<std::string> out;
    for (const std::string& l : fx.trace_lines) {
        bool all = true;
        for (const std::string& n : needles) all = all && l.find(n) != std::string::npos;
        if (all) out.push_back(l);
    }
    return out;
}

inline std::vector<long> frames_of(const std::vector<std::string>& lines) {
    std::vector<long> out;
    for (const std::string& l : lines) out.push_back(frame_of(l));
    return out;
}

inline std::string sound_line(const std::string& op, const std::string& sound) {
    return "\"ev\":\"sound\",\"op\":\"" + op + "\",\"sound\":\"" + sound + "\"";
}

// The frame in which the running room started (its room line).
inline long room_started(const testing_support::GameFixture& fx) {
    long at = -1;
    for (const std::string& l : fx.trace_lines)
        if (l.find("\"ev\":\"room\"") != std::string::npos) at = frame_of(l);
    return at;
}

using testing_support::chart_of;
using testing_support::lane_y;
using testing_support::Placed;
// The chart X that the tabs reach `frames` frames after the highway starts to move.
inline double reached_after(int frames) { return layout::tab_x + layout::pixels_per_frame * frames; }

// The song room's timeline, in room frames.
constexpr int starter_frame = 300;
constexpr int pause_watch_frame = 319;
constexpr int play_frame = 320;

struct SongRoom {
    testing_support::TempDir chart_dir;
    std::unique_ptr<testing_support::GameFixture> fx;

    // An empty chart unless given: the tests here need no notes unless they say so.
    explicit SongRoom(const std::string& room = "room_halvik", const std::string& chart_text = "",
                      rt::OsKind os = rt::OsKind::desktop, const std::string& storage_dir = {}) {
        const std::string path = chart_dir.path + "/chart.ini";
        std::ofstream(path, std::ios::binary) << chart_text;
        game::Options o;
        o.chart_override = path;
        fx = std::make_unique<testing_support::GameFixture>(o, TAVLORIN_DATA_DIR, storage_dir, os);
        fx->enter_room(room);
    }

    rt::World& world() { return *fx->world; }
    game::GameState& state() { return fx->state(); }
    int count(const std::string& kind) { return fx->count(kind); }
    long now() const { return fx->world->frame_number(); }
    // Runs until frame `f` has run.
    void run_through(long f) { fx->run_until(f + 1); }
    void frame() { fx->frame(); }

    void press(int key) {
        fx->key_down(key);
        fx->frame();
    }
    void release(int key) {
        fx->key_up(key);
        fx->frame();
    }
    void press_and_release(int key) {
        press(key);
        release(key);
    }
    // A song in play, just paused by the back key.
    void play_and_pause() {
        run_through(play_frame + 10);
        press(rt::key::backspace);
        release(rt::key::backspace);
    }
    void system_pause() {
        fx->kit->system.set_paused(true);
        fx->frame();
        fx->kit->system.set_paused(false);
    }
    int lines(const std::vector<std::string>& needles) {
        return static_cast<int>(lines_with_all(*fx, needles).size());
    }
};

}  // namespace songflow_test
