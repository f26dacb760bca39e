// The sound reader on any bytes, as a file of the game's data would reach it: the kind told by
// its first bytes, its length, and Ogg Vorbis decoded (a few seconds at most) or WAV's layout read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/audio/sound_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("tavlorin_fuzz_sound_" + std::to_string(::getpid()))).string();
    static const bool made = std::filesystem::create_directories(dir + "/sounds") || true;
    (void)made;
    const std::string path = dir + "/sounds/any.ogg";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    rt::Assets assets;
    assets.data_dir = dir;
    const rt::sound_file::Info info = rt::sound_file::probe(assets, "any");
    if (info.kind == rt::sound_file::Kind::ogg) {
        auto bytes = std::make_shared<const std::vector<unsigned char>>(data, data + size);
        if (auto d = rt::sound_file::OggDecoder::open(bytes)) {
            std::vector<short> block(static_cast<size_t>(1024 * d->channels()));
            for (int n = 0; n < 400 && d->read(block.data(), 1024) > 0; ++n) {
            }
            d->seek_seconds(0.5);
            d->read(block.data(), 1024);
        }
        (void)rt::sound_file::decode_ogg_as_wav(path, 3);
    } else {
        (void)rt::sound_file::read_wav_layout(path);
    }
    return 0;
}
