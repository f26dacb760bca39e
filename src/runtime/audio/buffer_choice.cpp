// The sound device's buffer, chosen from the command line and the stored settings.
#include "runtime/audio/buffer_choice.hpp"

#include <charconv>

#include "runtime/audio/audio.hpp"

namespace rt {

namespace {

// Frame counts in the settings file, whether chosen or needed, go through one strict parser. The
// choice is then settled by early returns: a fixed request ends it, a stored need counts only
// under auto, and what falls through gets the short buffer with the watch on.
std::optional<int> parse_frames(std::string_view text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Parsing stops at the first character that does not fit, so the end check turns down "512x";
    // empty or overflowing text sets ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // A power of two shares no bit with the number below it: 512 & 511 is 0, but 768 & 767 is 512.
    if (n < min_audio_buffer_frames || n > max_audio_buffer_frames || (n & (n - 1)) != 0) return std::nullopt;
    return n;
}

std::string power_of_two_words() {
    return "a power of two from " + std::to_string(min_audio_buffer_frames) + " to " +
           std::to_string(max_audio_buffer_frames);
}

}  // namespace

std::optional<AudioBufferRequest> parse_audio_buffer(std::string_view text) {
    if (text == "auto") return AudioBufferRequest{};
    if (std::optional<int> n = parse_frames(text)) return AudioBufferRequest{.automatic = false, .frames = *n};
    return std::nullopt;
}

std::string audio_buffer_words() { return "auto or " + power_of_two_words(); }

AudioBufferChoice choose_audio_buffer(const std::optional<AudioBufferRequest>& command_line, const IniFile& settings,
                                      const std::string& file_name) {
    AudioBufferChoice out;
    auto where = [&](const char* key, const std::string& value) {
        return file_name + ": [" + audio_section + "] " + key + "=" + value;
    };
    std::optional<AudioBufferRequest> request = command_line;
    // An explicit auto is a request too: it skips the stored choice, yet still reaches the stored
    // need below.
    if (!request) {
        const std::optional<std::string> text = settings.get(audio_section, audio_buffer_key);
        if (text) request = parse_audio_buffer(*text);
        if (text && !request) out.warnings.push_back(where(audio_buffer_key, *text) + " is not " + audio_buffer_words() + "; auto is used");
    }
    if (request && !request->automatic) {
        out.frames = request->frames;
        return out;
    }
    if (const std::optional<std::string> need = settings.get(audio_section, audio_needs_key)) {
        const std::optional<int> frames = parse_frames(*need);
        if (!frames) {
            out.warnings.push_back(where(audio_needs_key, *need) + " is not " + power_of_two_words() + "; " +
                                   std::to_string(default_audio_buffer_frames) + " is used");
            // watch stays false here, so this size is kept even if the device falls behind.
            out.frames = default_audio_buffer_frames;
            return out;
        }
        // A need equal to the short buffer or below it changes nothing and falls through to the
        // watched case.
        if (*frames > auto_audio_buffer_frames) {
            out.frames = *frames;
            return out;
        }
    }
    out.frames = auto_audio_buffer_frames;
    out.watch = true;
    return out;
}

}  // namespace rt
