// A song's stems in every kind of file, played together on SDL's disk audio driver: each stem
// holds one click at a moment of its own, and where each click lands in what the device was
// given tells when that stem's first sample was heard.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"
#include "../support/sound_encoders.hpp"

namespace {

namespace enc = sound_encoders;
namespace sf = rt::sound_file;

// Seconds become output frames by this one factor throughout, so a device opened at another rate
// would shift the expected clicks; play_stems returns nothing in that case.
constexpr int device_rate = 44100;

// Silence but for 4 ms of a 1 kHz tone starting at `click_seconds`, sharp from its first sample.
std::vector<float> click_stem(int rate, double seconds, double click_seconds) {
    // Left and right are interleaved, hence twice the frame count: 3 s at 44100 Hz is 132300
    // frames, or 264600 floats.
    std::vector<float> s(static_cast<size_t>(seconds * rate) * 2, 0.0f);
    const size_t at = static_cast<size_t>(std::lround(click_seconds * rate));
    // At 44100 Hz this is 176 frames. The click must end before the stem does: the latest begins
    // at 1.5 s and the shortest stem lasts 3 s.
    for (size_t i = 0; i < static_cast<size_t>(0.004 * rate); ++i) {
        // Keeping just the sign of the sine gives a square wave, at full height from its first
        // sample, so onset need not wait for a rise.
        const float v = 0.6f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * (static_cast<double>(i) + 0.5) / rate) >= 0 ? 1 : -1);
        s[2 * (at + i)] = s[2 * (at + i) + 1] = v;
    }
    return s;
}

struct StemFile {
    const char* file;
    sf::Kind kind;
};
// A stem's place in this table sets its click time and its asset name, and the first entry is the
// reference for the others.
const StemFile stem_files[] = {
    {"song.ogg", sf::Kind::ogg}, {"guitar.opus", sf::Kind::opus}, {"bass.mp3", sf::Kind::mp3},
    {"drums.wav", sf::Kind::wav}, {"vocals.ogg", sf::Kind::ogg},
};

// The clicks fall at 0.5, 0.75, 1.0, 1.25 and 1.5 s, far enough apart that the search of 0.1 s to
// either side in stem_starts cannot take a neighbour's.
double click_time(size_t stem) { return 0.5 + 0.25 * static_cast<double>(stem); }

void write_stem(const std::filesystem::path& path, sf::Kind kind, double seconds, double click) {
    switch (kind) {
        case sf::Kind::ogg: enc::write_vorbis(path, click_stem(device_rate, seconds, click), device_rate); break;
        // The click is placed in seconds, so a stem at 48000 Hz has it at the same moment: 0.75 s
        // is frame 36000 here and 33075 at the device's rate.
        case sf::Kind::opus: enc::write_opus(path, click_stem(48000, seconds, click)); break;
        case sf::Kind::mp3: enc::write_mp3(path, click_stem(device_rate, seconds, click), device_rate); break;
        default: {
            const std::vector<float> s = click_stem(device_rate, seconds, click);
            std::string bytes = "RIFF....WAVEfmt ";
            auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i))); };
            auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>(v >> (8 * i))); };
            // Format chunk: 16 bytes long, PCM, two channels, the rate, 176400 bytes a second, 4
            // bytes a frame, 16 bits a sample.
            u32(16), u16(1), u16(2), u32(device_rate), u32(device_rate * 4), u16(4), u16(16);
            bytes += "data";
            u32(static_cast<std::uint32_t>(s.size() * 2));
            // Going through int16 first keeps the sign: 0.6 is stored as 19660 and -0.6 as the
            // two's complement of it, low byte first.
            for (float v : s) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
            enc::write_bytes(path, bytes);
        }
    }
}

// The output frame at which the left channel first reaches half the click's height, searched from
// `from` to `to` (output frames); -1 where it never does.
long onset(const std::vector<std::int16_t>& out, long from, long to) {
    // A window reaching before the record is clamped to its start, and one reaching past the end
    // stops there.
    for (long f = std::max(0L, from); f < to && 2 * f < static_cast<long>(out.size()); ++f)
        if (std::abs(out[static_cast<size_t>(2 * f)]) > 0.3 * 32767) return f;
    return -1;
}

class StemsTest : public ::testing::Test {
protected:
    // SDL takes the driver and the output file from the environment when audio is opened, so both
    // are set before play_stems makes the device.
    void SetUp() override {
        data_ = std::make_unique<audio_test::DataDir>("stems");
        out_path_ = data_->path() + "/device.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", out_path_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("SDL_DISKAUDIOFILE");
        data_.reset();
    }

    // Plays the stems (of `seconds` each) from their starts and returns what the device was given.
    std::vector<std::int16_t> play_stems(double seconds) {
        rt::Assets assets;
        assets.data_dir = data_->path();
        std::vector<std::string> names;
        for (size_t i = 0; i < std::size(stem_files); ++i) {
            const std::filesystem::path path = data_->sound(stem_files[i].file);
            write_stem(path, stem_files[i].kind, seconds, click_time(i));
            EXPECT_EQ(sf::kind_of_file(path.string()), stem_files[i].kind) << stem_files[i].file;
            names.push_back("stem" + std::to_string(i));
            assets.set_sound_file(names.back(), path.string());
        }
        rt::Trace trace;
        std::string error;
        std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error);
        if (!audio) return {};
        int rate = 0, channels = 0;
        Uint16 format = 0;
        // The record is later copied straight into native 16-bit samples and read as stereo pairs,
        // so another format is turned down here rather than misread.
        if (Mix_QuerySpec(&rate, &format, &channels) == 0 || rate != device_rate || channels != 2 || format != AUDIO_S16SYS)
            return {};
        SDL_Delay(100);
        audio->play_together(names, 10);
        // Waits 1.8 s, past the last click at 1.5 s with room for the device's delay, while even
        // the 3 s stems are still playing.
        SDL_Delay(static_cast<Uint32>(1000 * (click_time(std::size(stem_files) - 1) + 0.3)));
        audio.reset();  // the device is closed: every buffer it was given is in the file
        std::ifstream in(out_path_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

    // Where each stem's first sample was heard, in output frames.
    std::vector<long> stem_starts(const std::vector<std::int16_t>& out) {
        std::vector<long> starts;
        // The earliest click in the record belongs to stem 0. Found at frame 26460, say, it puts
        // the common start at 26460 - 22050 = 4410.
        const long first = onset(out, 0, static_cast<long>(out.size() / 2));
        if (first < 0) return starts;
        const long start0 = first - std::lround(click_time(0) * device_rate);
        for (size_t i = 0; i < std::size(stem_files); ++i) {
            const long expected = start0 + std::lround(click_time(i) * device_rate);
            const long at = onset(out, expected - device_rate / 10, expected + device_rate / 10);
            // Taking off the stem's own click time leaves its start, comparable between stems; -1
            // keeps the place of a stem that was not found.
            starts.push_back(at < 0 ? -1 : at - std::lround(click_time(i) * device_rate));
        }
        return starts;
    }

    std::unique_ptr<audio_test::DataDir> data_;
    std::string out_path_;
};

TEST_F(StemsTest, EveryStemIsHeardFromTheSameSampleWhateverItsKindWithin1ms) {
    struct Case {
        const char* what;
        double seconds;
    };
    const Case cases[] = {
        {"short stems: Vorbis and WAV decoded whole, Opus and MP3 streamed", 3.0},
        {"long stems: every one streamed", 21.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int16_t> out = play_stems(c.seconds);
        // A skip leaves the whole test, so the longer case is not tried either.
        if (out.empty()) GTEST_SKIP() << "the disk audio driver did not open at 44100 Hz 16-bit stereo";
        const std::vector<long> starts = stem_starts(out);
        // Must come before the loop: stem_starts gives an empty list when there is no click, and
        // starts[0] is read below.
        ASSERT_EQ(starts.size(), std::size(stem_files)) << "no click heard at all";
        for (size_t i = 0; i < starts.size(); ++i) {
            ASSERT_GE(starts[i], 0) << stem_files[i].file << ": its click was not heard";
            // The integer division allows 44 frames, just under 1 ms.
            EXPECT_NEAR(starts[i], starts[0], device_rate / 1000)
                << stem_files[i].file << " starts " << (starts[i] - starts[0]) * 1000.0 / device_rate << " ms after "
                << stem_files[0].file;
        }
    }
}

}  // namespace
