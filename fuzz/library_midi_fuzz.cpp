// libFuzzer target: notes.mid bytes through the MIDI reader and onto the highway.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/library/charts.hpp"
#include "game/library/placement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const game::library::ReadChart r =
        game::library::read_midi_chart(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& part : r.parts) game::library::place_notes(part, r.offset_ms, 0);
    return 0;
}
