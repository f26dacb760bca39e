// libFuzzer target: song.ini text through its reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/library/song_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::library::read_song_ini(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
