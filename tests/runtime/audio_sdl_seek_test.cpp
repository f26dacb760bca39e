// Seeking a streamed song on SDL's dummy audio driver: the song is a ramp whose samples spell out
// their own frame number, so the mixer's output tells exactly which part of the song it holds.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/trace.hpp"

namespace {

constexpr int rate = 44100;

// 16-bit stereo WAV: frame n holds n's low 15 bits on the left and the rest on the right.
void write_numbered_wav(const std::filesystem::path& path, double seconds) {
    const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<char> out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + frames * 4);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    tag("data");
    u32(frames * 4);
    for (std::uint32_t n = 0; n < frames; ++n) {
        u16(static_cast<std::uint16_t>(n & 0x7fff));
        u16(static_cast<std::uint16_t>(n >> 15));
    }
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Everything the mixer sends to the device, frame by frame, read back as frame numbers; and an
// action run once on the audio thread right after a buffer, when the song's place is known exactly.
struct Recorder {
    std::mutex mutex;
    std::vector<long> frames;  // -1 for a frame that is no frame number (silence, a blend)
    std::vector<std::pair<Sint16, Sint16>> samples;
    std::function<void(long last)> once;
    size_t once_ran_at = 0;

    static void SDLCALL listen(void* self, Uint8* stream, int len) {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex);
        const Sint16* s = reinterpret_cast<const Sint16*>(stream);
        for (int i = 0; i + 1 < len / 2; i += 2) {
            r->samples.push_back({s[i], s[i + 1]});
            r->frames.push_back(s[i] >= 0 && s[i + 1] >= 0 ? (static_cast<long>(s[i + 1]) << 15) | s[i] : -1);
        }
        if (r->once) {
            r->once(r->frames.back());
            r->once = nullptr;
            r->once_ran_at = r->frames.size();
        }
    }
};

class SdlSeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_unique<audio_test::DataDir>("seek");
        write_numbered_wav(data_->sound("numbered.wav"), 21.0);
        assets_.data_dir = data_->path();
        trace_.set_sink([this](const std::string& line) { lines_.push_back(line); });
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        audio_ = rt::make_sdl_audio(trace_, assets_, error);
        if (!audio_) GTEST_SKIP() << "the dummy audio driver did not open: " << error;
        lines_.clear();  // the device's own line as it opens; the seeks' lines are what these tests read
        int device_rate = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&device_rate, &format, &channels) == 0 || device_rate != rate || channels != 2 ||
            format != AUDIO_S16SYS)
            GTEST_SKIP() << "the device does not mix 16-bit stereo at 44100 Hz";
        Mix_SetPostMix(Recorder::listen, &recorder_);
    }
    void TearDown() override {
        Mix_SetPostMix(nullptr, nullptr);
        audio_.reset();
        data_.reset();
    }
    // Lets the mixer run without touching the backend from this thread.
    static void wait(int ms) { SDL_Delay(static_cast<Uint32>(ms)); }
    // Seeks, from the audio thread between two buffers, to `ahead_frames` past the next frame due.
    long seek_from_next(long ahead_frames) {
        std::atomic<long> target{-1};
        {
            std::lock_guard lock(recorder_.mutex);
            recorder_.once = [this, ahead_frames, &target](long last) {
                audio_->seek("numbered", static_cast<double>(last + 1 + ahead_frames) / rate, 10);
                target.store(last + 1 + ahead_frames);
            };
        }
        for (int i = 0; i < 200 && target.load() < 0; ++i) wait(5);
        return target.load();
    }
    // The frames written since the seek.
    std::vector<long> after_seek() {
        std::lock_guard lock(recorder_.mutex);
        return {recorder_.frames.begin() + static_cast<long>(recorder_.once_ran_at), recorder_.frames.end()};
    }

    std::unique_ptr<audio_test::DataDir> data_;
    rt::Assets assets_;
    rt::Trace trace_;
    std::vector<std::string> lines_;
    std::unique_ptr<rt::Audio> audio_;
    Recorder recorder_;
};

TEST_F(SdlSeekTest, ASeekWithin5msLeavesThePlayingSongUntouched) {
    for (long ahead : {88L, -132L, 0L}) {  // 2 ms later, 3 ms earlier, exactly where it is
        SCOPED_TRACE("seek " + std::to_string(ahead) + " frames from where it plays");
        audio_->play("numbered", 10, false);
        wait(150);
        ASSERT_GT(seek_from_next(ahead), 0);
        wait(200);
        const std::vector<long> out = after_seek();
        ASSERT_GT(out.size(), 4000u);
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_EQ(out[i], out[i - 1] + 1) << "the song stepped at output frame " << i;
        audio_->stop("numbered");
    }
}

TEST_F(SdlSeekTest, AFartherSeekJumpsThereThroughACrossfadeOfAtMost10ms) {
    for (long ahead : {13230L, -2205L}) {  // 300 ms later, 50 ms earlier
        SCOPED_TRACE("seek " + std::to_string(ahead) + " frames from where it plays");
        audio_->play("numbered", 10, false);
        wait(150);
        const long target = seek_from_next(ahead);
        ASSERT_GT(target, 0);
        wait(200);
        const std::vector<long> out = after_seek();
        ASSERT_GT(out.size(), 4000u);
        // The new place begins at the seek's target, counted from the first frame after it, and
        // is heard alone once the old place has faded out.
        size_t clean_from = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != target + static_cast<long>(i)) clean_from = i + 1;
        EXPECT_GT(clean_from, 0u) << "the crossfade mixes the two places";
        EXPECT_LE(clean_from, static_cast<size_t>(rate / 100)) << "the crossfade lasts at most 10 ms";
        {
            // Released before stop(): the mixer's thread holds the device lock while it waits for
            // this mutex, so stopping under it would deadlock.
            std::lock_guard lock(recorder_.mutex);
            for (size_t i = recorder_.once_ran_at; i < recorder_.samples.size() && i < recorder_.once_ran_at + clean_from; ++i)
                EXPECT_FALSE(recorder_.samples[i].first == 0 && recorder_.samples[i].second == 0) << "no gap in the fade";
        }
        audio_->stop("numbered");
    }
}

TEST_F(SdlSeekTest, ASeekPastTheEndFadesTheSongOutAndEndsIt) {
    audio_->play("numbered", 10, false);
    wait(150);
    ASSERT_GT(seek_from_next(30 * rate), 0);
    wait(200);
    const std::vector<long> out = after_seek();
    ASSERT_GT(out.size(), 4000u);
    size_t heard_until = 0;
    {
        std::lock_guard lock(recorder_.mutex);
        for (size_t i = recorder_.once_ran_at; i < recorder_.samples.size(); ++i)
            if (recorder_.samples[i].first != 0 || recorder_.samples[i].second != 0) heard_until = i + 1 - recorder_.once_ran_at;
    }
    EXPECT_LE(heard_until, static_cast<size_t>(rate / 100)) << "faded out within 10 ms";
    audio_->advance(1.0 / 30);
    EXPECT_FALSE(audio_->is_playing("numbered"));
}

TEST_F(SdlSeekTest, ASeekWithNothingPlayingStartsTheSongThere) {
    trace_.set_frame(3);
    audio_->seek("numbered", 2.0, 10);
    EXPECT_TRUE(audio_->is_playing("numbered"));
    wait(200);
    std::vector<long> heard;
    {
        std::lock_guard lock(recorder_.mutex);
        for (long f : recorder_.frames)
            if (f > 0) heard.push_back(f);
    }
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), 2 * rate);
    EXPECT_EQ(lines_, (std::vector<std::string>{R"({"f":3,"ev":"sound","op":"seek","sound":"numbered","value":2})"}));
}

}  // namespace
