// What both audio backends need to know of a sound's file: where it is, its kind, its length; and
// the sound trace line that every command writes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class Assets;
class Trace;

namespace sound_file {

// `other`: a kind the mixer decodes whole (Opus, MP3); its length is not known beforehand.
enum class Kind { missing, ogg, wav, other };

struct Info {
    Kind kind = Kind::missing;
    std::string path;
    double length_seconds = -1;  // negative: not known
};

// The file set for the name in the assets, else DATA/sounds/NAME.ogg, else DATA/sounds/NAME.wav; a
// name that is not a bare name finds nothing.
Info probe(const Assets& assets, const std::string& name);

// The layout of a WAV file's samples, from its header.
struct WavLayout {
    int format_tag = 0;  // 1 integer PCM, 3 floating point
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    int block_align = 0;  // bytes per frame
    std::uint64_t data_offset = 0;
    std::uint64_t data_bytes = 0;
    double length_seconds() const {
        return sample_rate > 0 && block_align > 0 ? static_cast<double>(data_bytes / block_align) / sample_rate : -1;
    }
};
std::optional<WavLayout> read_wav_layout(const std::string& path);

// Reads only the headers and the last page: cheap even for a whole song. Negative when unreadable.
double ogg_length_seconds(const std::string& path);

}  // namespace sound_file

// {"f":F,"ev":"sound","op":OP,"sound":NAME} with "value" for the commands that have one.
void trace_sound(Trace& trace, std::string_view op, const std::string& sound);
void trace_sound(Trace& trace, std::string_view op, const std::string& sound, double value);

}  // namespace rt
