// How many frames the sound device is handed at a time: the command line's request, the stored
// setting, and what the game learned about the device, made into one choice.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/ini.hpp"

namespace rt {

// "auto", or a fixed size: a power of two from min_audio_buffer_frames to max_audio_buffer_frames.
struct AudioBufferRequest {
    bool automatic = true;
    int frames = 0;  // when not automatic
};
std::optional<AudioBufferRequest> parse_audio_buffer(std::string_view text);
// "auto or a power of two from 64 to 8192", for messages.
std::string audio_buffer_words();

// Kept in the device's settings file: [audio] buffer=auto|N, the player's choice (auto when
// missing), and needs=N, written by the game when the device fell behind at the short buffer.
constexpr const char* audio_section = "audio";
constexpr const char* audio_buffer_key = "buffer";
constexpr const char* audio_needs_key = "needs";

struct AudioBufferChoice {
    int frames = 0;
    bool watch = false;  // auto at the short buffer: watched, and made longer if it falls behind
    std::vector<std::string> warnings;  // values of the file that could not be used, and why
};
// The command line's request, when given, wins over the file's choice. Auto opens at the short
// buffer, watched, unless the file says the device needs a longer one. A value that cannot be
// read is told about and left in the file: a bad choice counts as auto, a bad need as the default
// buffer. `file_name` is for the warnings.
AudioBufferChoice choose_audio_buffer(const std::optional<AudioBufferRequest>& command_line, const IniFile& settings,
                                      const std::string& file_name);

}  // namespace rt
