// The input script reader on any text; a script it takes is then played into a booted game.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/platform/input_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::InputScript script = rt::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!script.ok()) {
        if (script.error.rfind("input script line ", 0) != 0) __builtin_trap();  // every refusal names its line
        return 0;
    }
    static const std::string storage =
        (std::filesystem::temp_directory_path() / ("tavlorin_fuzz_script_" + std::to_string(::getpid()))).string();
    rt::HeadlessKit kit(TAVLORIN_DATA_DIR, storage);
    game::Game g;
    rt::World world(kit.services(), 1);
    game::install(world, g);
    world.start("running_variabel");
    rt::ScriptPlayer player(std::move(script.events));
    for (long f = 0; f < 120 && !world.ended(); ++f) world.run_frame(player.frame_events(f, kit.system, kit.ads));
    return 0;
}
