// One frame of a busy scene, with few and with very many sleeping instances: sleeping instances
// must cost nothing per frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"

namespace {

void frame_with_sleepers(benchmark::State& state) {
    const int sleepers = static_cast<int>(state.range(0));
    auto dir = std::filesystem::temp_directory_path() / "tavlorin-bench-storage";
    rt::HeadlessKit kit{"/nonexistent-data", dir.string()};
    rt::World w{kit.services(), 1};
    w.define({.name = "note", .mask = rt::Box{-1.5, -2.5, 0.5, 2.5},
              .on_step = [](rt::Frame&, rt::Instance& self) { self.hspeed = 0; }});
    w.define({.name = "mover", .mask = rt::Box{-8, -2.5, 8, 2.5},
              .on_step = [](rt::Frame&, rt::Instance& self) { self.hspeed = 2; },
              .overlaps = {{"note", [](rt::Frame&, rt::Instance&, rt::Instance&) {}}}});
    // Wakes what lies just ahead of it, like the game's activation window.
    w.define({.name = "window", .on_step = [](rt::Frame& f, rt::Instance& self) {
                  self.hspeed = 2;
                  f.activate_region(self.x - 500, self.y - 1000, 580, 2000);
              }});
    std::vector<rt::Placement> placed;
    for (int i = 0; i < 40; ++i) placed.push_back({"mover", -100.0 + i, 480});
    placed.push_back({"window", 0, 480});
    w.define_room({.name = "r", .width = 1e9, .instances = placed});
    w.finish_definitions();
    w.start("r");
    // Sleepers stand far beyond anything the window reaches during the run.
    for (int i = 0; i < sleepers; ++i) w.create("note", 1e7 + 16.0 * i, 480 + (i % 5) * 5.6);
    w.deactivate_kind("note");
    for (auto _ : state) w.run_frame({});
    state.counters["sleeping"] = static_cast<double>(w.sleeping_count());
    state.counters["active"] = static_cast<double>(w.active_count());
}

}  // namespace

BENCHMARK(frame_with_sleepers)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

namespace {

// Handlers walk kinds and groups by name every frame (the lanes' tabs, the notes of a lane): a
// walk must cost the instances it visits, not a copy of the name or of the group's kinds.
void walk_by_name(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tavlorin-bench-storage";
    rt::HeadlessKit kit{"/nonexistent-data", dir.string()};
    rt::World w{kit.services(), 1};
    const char* const kinds[] = {"obj_tab_green2", "obj_tab_red2", "obj_tab_yellow2", "obj_tab_blue2",
                                 "obj_tab_orange2"};
    for (const char* k : kinds) w.define({.name = k, .groups = {"tabs_of_every_lane"}});
    std::vector<rt::Placement> placed;
    for (const char* k : kinds) placed.push_back({k, 0, 0});
    w.define_room({.name = "r", .instances = placed});
    w.finish_definitions();
    w.start("r");
    double seen = 0;
    for (auto _ : state) {
        for (const char* k : kinds) w.each(k, [&](rt::Instance& i) { seen += i.x; });
        w.each("tabs_of_every_lane", [&](rt::Instance& i) { seen += i.x; });
    }
    benchmark::DoNotOptimize(seen);
}

}  // namespace

BENCHMARK(walk_by_name);
