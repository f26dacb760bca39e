// The in-process game used by the game's tests.
#include "game_fixture.hpp"

#include "runtime/platform/frame_step.hpp"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace testing_support {

// The generator is seeded once per process and shared by all instances, so several folders in one
// test run get different names. create_directory returns false for a folder that is already there,
// and the loop then draws another number instead of sharing it; any other failure throws.
TempDir::TempDir() {
    static std::mt19937_64 rng(std::random_device{}());
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("tavlorin-test-" + std::to_string(rng()));
        if (std::filesystem::create_directory(p)) {
            path = p.string();
            break;
        }
    }
}

// The error_code form keeps the destructor from throwing while a failed test unwinds; a folder
// that cannot be removed is left behind.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

GameFixture::GameFixture(game::Options options, std::string data_dir, std::string storage, rt::OsKind os,
                         std::optional<rt::LocalAds::Fonts> local_ads) {
    // With no storage given, the fixture's own temporary folder is used and goes away with it. A
    // folder passed in is not removed here, so two fixtures can follow each other on the same
    // stored files.
    storage_dir = storage.empty() ? own_storage.path : storage;
    auto rec = std::make_unique<rt::gfx::RecordingRenderer>();
    // Take the plain pointer before the move below hands the renderer to the kit; afterwards rec
    // is empty.
    renderer = rec.get();
    kit = std::make_unique<rt::HeadlessKit>(data_dir, storage_dir, std::move(rec), os,
                                           local_ads ? rt::AdsProvider::local : rt::AdsProvider::scripted,
                                           local_ads.value_or(rt::LocalAds::Fonts{}));
    // The sink captures this, so the fixture must stay at its address while the kit lives.
    kit->trace.set_sink([this](const std::string& line) { trace_lines.push_back(line); });
    game.options = std::move(options);
    world = std::make_unique<rt::World>(kit->services(), 1);
    game::install(*world, game);
}

void GameFixture::frame(std::vector<rt::InputEvent> events) {
    // Events go in as lifts first, then the queued input, then the arguments. A tap before frame
    // 10 puts its down into frame 10 and its up at the front of frame 11.
    std::vector<rt::InputEvent> all = std::move(next_frame);
    // A tap's finger goes down in this frame and comes up in the next.
    next_frame = std::move(tap_lifts);
    tap_lifts.clear();
    all.insert(all.end(), pending.begin(), pending.end());
    pending.clear();
    all.insert(all.end(), events.begin(), events.end());
    renderer->clear();
    // Through the front ends' own frame step; the rate a test gave the world stays.
    std::string error;
    rt::step_frame(*world, {.events = std::move(all), .draw = draw, .measured_fps = world->measured_fps()}, error);
}

// Also stops when the world ends, so the frame number may not have been reached on return.
void GameFixture::run_until(long frame_number) {
    while (world->frame_number() < frame_number && !world->ended()) frame();
}

void GameFixture::touch_down(int finger, double x, double y) {
    pending.push_back({rt::InputEvent::Type::touch_down, 0, finger, x, y});
}
void GameFixture::touch_move(int finger, double x, double y) {
    pending.push_back({rt::InputEvent::Type::touch_move, 0, finger, x, y});
}
void GameFixture::touch_up(int finger, double x, double y) {
    pending.push_back({rt::InputEvent::Type::touch_up, 0, finger, x, y});
}
void GameFixture::tap(double x, double y) {
    touch_down(0, x, y);
    tap_lifts.push_back({rt::InputEvent::Type::touch_up, 0, 0, x, y});
}

void GameFixture::enter_room(const std::string& name) {
    world->goto_room(name);
}

std::vector<std::string> GameFixture::lines_with(const std::string& needle) const {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines)
        if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
}

int GameFixture::count_lines(const std::string& needle) const { return static_cast<int>(lines_with(needle).size()); }

}  // namespace testing_support

