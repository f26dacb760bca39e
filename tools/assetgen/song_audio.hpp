// One of the five songs as the player hears it: its own sound (the rest of the music) and its
// charted part, each decoded and added together sample for sample, as the game plays them. Shared
// by the content tests and the table tool.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_HEADER_ONLY
#endif
#include <stb_vorbis.h>

namespace measure {

struct SongAudio {
    int rate = 0, channels = 0;
    std::vector<float> samples;  // interleaved, in [-1, 1]
    std::string error;           // why it could not be read; empty when it could

    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    std::vector<float> mono() const {
        std::vector<float> m(frames());
        for (size_t i = 0; i < m.size(); ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            m[i] = sum / static_cast<float>(channels);
        }
        return m;
    }
};

inline SongAudio decode_sound(const std::string& path) {
    SongAudio a;
    short* pcm = nullptr;
    const int n = stb_vorbis_decode_filename(path.c_str(), &a.channels, &a.rate, &pcm);
    if (n <= 0 || !pcm) {
        std::free(pcm);
        a.error = "cannot decode " + path;
        return a;
    }
    a.samples.resize(static_cast<size_t>(n) * static_cast<size_t>(a.channels));
    for (size_t i = 0; i < a.samples.size(); ++i) a.samples[i] = pcm[i] / 32768.0f;
    std::free(pcm);
    return a;
}

// DATA/sounds/SOUND.ogg and DATA/sounds/SOUND_charted.ogg together; both must be there, in one
// format and of one length, as the game needs them to stay in step.
inline SongAudio decode_song(const std::string& data, const std::string& sound) {
    SongAudio rest = decode_sound(data + "/sounds/" + sound + ".ogg");
    if (!rest.error.empty()) return rest;
    const SongAudio part = decode_sound(data + "/sounds/" + sound + "_charted.ogg");
    if (!part.error.empty()) return part;
    if (part.rate != rest.rate || part.channels != rest.channels || part.frames() != rest.frames()) {
        rest.error = sound + ": the charted part and the rest differ in format or length";
        return rest;
    }
    for (size_t i = 0; i < rest.samples.size(); ++i) rest.samples[i] += part.samples[i];
    return rest;
}

}  // namespace measure
