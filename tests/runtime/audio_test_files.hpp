// Sound files made on the spot for the audio tests: a data folder with WAV files of known length.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

// 16-bit PCM WAV of a quiet tone (silence when tone_hz is 0).
inline void write_wav(const std::filesystem::path& path, double seconds, int rate = 44100, int channels = 2,
                      double tone_hz = 440) {
    const std::uint32_t frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    const std::uint32_t data_bytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::vector<char> out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    tag("LIST");  // a chunk that readers must step over
    u32(4);
    tag("INFO");
    tag("data");
    u32(data_bytes);
    out.reserve(out.size() + data_bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        auto sample = static_cast<std::int16_t>(tone_hz > 0 ? 3000 * std::sin(2 * M_PI * tone_hz * t) : 0);
        for (int c = 0; c < channels; ++c) u16(static_cast<std::uint16_t>(sample));
    }
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

// A fresh data folder with a sounds/ folder, removed at the end of the test.
class DataDir {
public:
    explicit DataDir(const std::string& tag)
        : root_(std::filesystem::temp_directory_path() / ("tavlorin_audio_" + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "sounds");
    }
    ~DataDir() { std::filesystem::remove_all(root_); }
    std::string path() const { return root_.string(); }
    std::filesystem::path sound(const std::string& file) const { return root_ / "sounds" / file; }

private:
    std::filesystem::path root_;
};

}  // namespace audio_test
