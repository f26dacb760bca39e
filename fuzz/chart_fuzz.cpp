// Chart text through a song room, as a player's chart would go: loaded by the room, its notes put
// to sleep and woken, played by the built-in player for a few hundred frames.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"

namespace {

struct Place {
    std::string dir = (std::filesystem::temp_directory_path() / ("tavlorin_fuzz_chart_" + std::to_string(::getpid()))).string();
    std::string chart = dir + "/chart.ini";
    Place() { std::filesystem::create_directories(dir + "/storage"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Place place;
    std::ofstream(place.chart, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                          static_cast<std::streamsize>(size));
    rt::HeadlessKit kit(TAVLORIN_DATA_DIR, place.dir + "/storage");
    game::Game g;
    g.options.chart_override = place.chart;
    g.options.autoplay = true;
    rt::World world(kit.services(), 1);
    game::install(world, g);
    world.start("running_variabel");
    world.goto_room("room_halvik");
    // The song starts at frame 320 of the room: past it, the window wakes notes and the player plays.
    for (int f = 0; f < 420 && !world.ended(); ++f) world.run_frame({});
    return 0;
}
