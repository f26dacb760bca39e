// A whole game in the test process, headless: scripted input in, trace lines and state out.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/recording_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace testing_support {

// A fresh, empty storage folder that is removed afterwards.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

struct GameFixture {
    // Boots the game: frame 0 is the boot room. `data_dir` defaults to the build's data folder.
    // `local_ads`: the drawn stand-in ads with these fonts (as --ads local) instead of the scripted ones.
    explicit GameFixture(game::Options options = {}, std::string data_dir = TAVLORIN_DATA_DIR,
                         std::string storage_dir = {}, rt::OsKind os = rt::OsKind::desktop,
                         std::optional<rt::LocalAds::Fonts> local_ads = std::nullopt);

    // Runs one frame, through the front ends' frame step, with the events given for it (plus the
    // release half of last frame's taps).
    void frame(std::vector<rt::InputEvent> events = {});
    // Runs frames until the frame counter reaches `frame_number` (the next frame to run).
    void run_until(long frame_number);
    void run(int frames) { run_until(world->frame_number() + frames); }
    // Input for the next frame.
    void key_down(int key) { pending.push_back({rt::InputEvent::Type::key_down, key}); }
    void key_up(int key) { pending.push_back({rt::InputEvent::Type::key_up, key}); }
    void touch_down(int finger, double x, double y);
    void touch_move(int finger, double x, double y);
    void touch_up(int finger, double x, double y);
    void tap(double x, double y);  // down in the next frame, up in the one after

    // Goes straight to a room (as --room does) and runs until it has started.
    void enter_room(const std::string& room);

    // Trace lines written so far, raw JSON text; and those with "ev":EV.
    std::vector<std::string> lines_with(const std::string& needle) const;
    int count_lines(const std::string& needle) const;
    void clear_trace() { trace_lines.clear(); }

    int count(const std::string& kind) { return world->count(kind); }
    rt::Instance* first(const std::string& kind) { return world->first(kind); }
    const std::string& room() const { return world->room().name; }
    game::GameState& state() { return game.state; }

    TempDir own_storage;
    std::string storage_dir;
    rt::gfx::RecordingRenderer* renderer = nullptr;  // owned by the kit
    std::unique_ptr<rt::HeadlessKit> kit;
    game::Game game;
    std::unique_ptr<rt::World> world;
    std::vector<std::string> trace_lines;
    std::vector<rt::InputEvent> pending;
    std::vector<rt::InputEvent> next_frame;
    std::vector<rt::InputEvent> tap_lifts;  // the up halves of taps whose down is still pending
    // Whether frames are drawn (into the recording renderer): a long run that looks only at the
    // state can leave the drawing out where nothing drawn is checked.
    bool draw = true;
};

}  // namespace testing_support
