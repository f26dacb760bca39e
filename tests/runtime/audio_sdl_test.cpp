// The SDL2_mixer backend on SDL's dummy audio driver: real mixing threads, no sound card.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"

namespace {

// Listens to what the mixer sends to the device: loudness and the rate of sign changes of the
// first channel, which tells a tone's pitch.
struct OutputMeter {
    // Guards the tallies below: listen() adds to them on the audio thread while the test's thread
    // resets and reads them.
    std::mutex mutex;
    // Written before the callback is registered, so no mixing thread reads it while it changes.
    int channels = 2;
    double sum_squares = 0;
    // Counts single 16-bit values over all channels, not frames: one stereo frame adds 2.
    long long samples = 0;
    long long crossings = 0;
    // 1 or -1 for the last non-zero sample of the first channel, 0 when none has come since the
    // reset, so the first sample heard is never taken for a crossing.
    int last_sign = 0;

    void reset() {
        std::lock_guard lock(mutex);
        sum_squares = 0;
        samples = crossings = 0;
        last_sign = 0;
    }
    double rms() {
        std::lock_guard lock(mutex);
        return samples ? std::sqrt(sum_squares / static_cast<double>(samples)) : 0;
    }
    // Sign changes per frame of the first channel: twice the tone's frequency over the rate.
    double crossings_per_frame() {
        std::lock_guard lock(mutex);
        // Dividing samples by channels gives frames. One second of a 440 Hz stereo tone at 44100
        // Hz has about 880 crossings in 88200 samples: 880 * 2 / 88200 is 0.01995, the same as 880
        // / 44100.
        return samples ? static_cast<double>(crossings) * channels / static_cast<double>(samples) : 0;
    }
    // SDL_mixer takes a plain function and a void pointer, so this is static and gets its meter
    // through self. It runs on the audio thread for each buffer mixed.
    static void SDLCALL listen(void* self, Uint8* stream, int len) {
        auto* m = static_cast<OutputMeter*>(self);
        std::lock_guard lock(m->mutex);
        const Sint16* s = reinterpret_cast<const Sint16*>(stream);
        // The length comes in bytes, and each sample takes two; listen() in the fixture has
        // checked the 16-bit format before this is registered.
        int n = len / 2;
        for (int i = 0; i < n; ++i) {
            m->sum_squares += static_cast<double>(s[i]) * s[i];
            // Samples are interleaved, so each multiple of the channel count is the first channel.
            // Zeros are passed over: the run 5, 0, -5 counts as one crossing, and silence as none.
            if (i % m->channels == 0 && s[i] != 0) {
                int sign = s[i] > 0 ? 1 : -1;
                if (m->last_sign != 0 && sign != m->last_sign) ++m->crossings;
                m->last_sign = sign;
            }
        }
        m->samples += n;
    }
};

// Opens a real backend on the dummy driver for each test, with a data folder of its own and every
// trace line kept in lines_. The mixer runs in real time on its own thread; the helpers below call
// advance() from the test's thread meanwhile, as a game loop would. Tests that measure the output
// call listen() first, then measure() around each change.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_unique<audio_test::DataDir>("sdl");
        audio_test::write_wav(data_->sound("blip.wav"), 0.3);
        // One channel at half of the device's 44100 Hz, so that playing it needs a conversion of
        // both rate and channels.
        audio_test::write_wav(data_->sound("mono_blip.wav"), 0.3, 22050, 1);
        assets_.data_dir = data_->path();
        // Set before the backend is made, because the device traces a line of its own as it opens
        // and a test below expects it first.
        trace_.set_sink([this](const std::string& line) { lines_.push_back(line); });
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        audio_ = rt::make_sdl_audio(trace_, assets_, error);
        // A skip here keeps the test's body from running, but TearDown() still runs, so it must
        // cope with a null audio_.
        if (!audio_) GTEST_SKIP() << "the dummy audio driver did not open: " << error;
    }
    void TearDown() override {
        // The callback holds a pointer to meter_, so it is taken away before anything is torn
        // down. The backend goes next, ahead of the folder whose files it plays.
        if (listening_) Mix_SetPostMix(nullptr, nullptr);
        audio_.reset();
        data_.reset();
    }

    // Lets the mixer run, as frames of the game would, until the sound stops or the time is up.
    bool stops_within(const std::string& sound, int ms) {
        // The subtraction is unsigned, so the elapsed time stays right even when SDL's millisecond
        // counter wraps round to 0.
        for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < static_cast<Uint32>(ms);) {
            // The step given is a thirtieth of a second though the loop sleeps 5 ms, so game time
            // runs faster than the clock here; the mixer keeps to real time.
            audio_->advance(1.0 / 30);
            if (!audio_->is_playing(sound)) return true;
            SDL_Delay(5);
        }
        // Asked once more, since the sound may have ended during the last sleep before the time
        // ran out.
        return !audio_->is_playing(sound);
    }
    void let_run(int ms) {
        for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < static_cast<Uint32>(ms);) {
            audio_->advance(1.0 / 30);
            SDL_Delay(5);
        }
    }

    std::unique_ptr<audio_test::DataDir> data_;
    rt::Assets assets_;
    rt::Trace trace_;
    std::vector<std::string> lines_;
    std::unique_ptr<rt::Audio> audio_;
    OutputMeter meter_;
    bool listening_ = false;
    // The device's rate in Hz, 0 until listen() has filled it in.
    int rate_ = 0;

    // False when the device does not mix 16-bit samples, which the meter reads.
    bool listen() {
        Uint16 format = 0;
        int channels = 0;
        // Mix_QuerySpec returns 0 when no device is open; rate_ is set by the same call.
        if (Mix_QuerySpec(&rate_, &format, &channels) == 0 || format != AUDIO_S16SYS) return false;
        meter_.channels = channels;
        Mix_SetPostMix(OutputMeter::listen, &meter_);
        listening_ = true;
        return true;
    }
    // The output over the next stretch of time, after what was already mixed has gone by.
    void measure(int ms) {
        // At 512 frames and 44100 Hz a buffer lasts about 11.6 ms, so 60 ms lets about five go by
        // before the tallies start again.
        let_run(60);
        meter_.reset();
        let_run(ms);
    }
};

TEST_F(SdlAudioTest, AShortSoundPlaysPausesResumesAndEnds) {
    for (const char* sound : {"blip", "mono_blip"}) {
        audio_->play(sound, 10, false);
        EXPECT_TRUE(audio_->is_playing(sound)) << sound;
        audio_->pause(sound);
        // A paused copy counts as not playing, so is_playing() alone can't tell a pause from an
        // end; the resume below does.
        EXPECT_FALSE(audio_->is_playing(sound)) << sound;
        let_run(500);  // longer than the whole sound: a paused copy must keep its place
        audio_->resume(sound);
        EXPECT_TRUE(audio_->is_playing(sound)) << sound << " still has its rest to play after the pause";
        EXPECT_TRUE(stops_within(sound, 3000)) << sound << " ends by itself";
    }
}

TEST_F(SdlAudioTest, StopEndsEveryCopyAndLoopsPlayUntilStopped) {
    audio_->play("blip", 10, true);
    audio_->play("blip", 10, false);
    audio_->play("blip", 10, true);
    // One call by name reaches all the copies, as pause, resume and stop do below.
    audio_->set_gain("blip", 0.25);
    // More than twice the 0.3 s of the file: the middle copy, played without a loop, has run out
    // by now and the two loops carry on.
    let_run(700);
    EXPECT_TRUE(audio_->is_playing("blip")) << "the looping copies outlast the sound's length";
    audio_->pause("blip");
    EXPECT_FALSE(audio_->is_playing("blip"));
    audio_->resume("blip");
    EXPECT_TRUE(audio_->is_playing("blip"));
    audio_->stop("blip");
    EXPECT_FALSE(audio_->is_playing("blip"));
    // Asked again after some mixing, so that a loop starting over after the stop would show.
    let_run(50);
    EXPECT_FALSE(audio_->is_playing("blip"));
}

TEST_F(SdlAudioTest, StartOffsetShortensThePlayAndPastTheEndPlaysNothing) {
    // Leaves 10 ms of the 0.3 s to play.
    audio_->set_offset("blip", 0.29);
    audio_->play("blip", 10, false);
    EXPECT_TRUE(stops_within("blip", 1000));
    audio_->set_offset("blip", 5.0);
    audio_->play("blip", 10, false);
    EXPECT_FALSE(audio_->is_playing("blip"));
    // The offset belongs to the sound's name and lasts from one play to the next, so without this
    // the play below would begin past the end as well.
    audio_->set_offset("blip", 0);
    audio_->play("blip", 10, false);
    EXPECT_TRUE(audio_->is_playing("blip"));
}

TEST_F(SdlAudioTest, MissingAndDamagedFilesPlayNothingButAreTraced) {
    std::filesystem::path broken = data_->sound("broken.wav");
    { std::ofstream(broken, std::ios::binary) << "RIFF....WAVEjunk"; }
    // Tells the calls' lines, marked 7, from the line the device wrote at frame 0 as it opened.
    trace_.set_frame(7);
    audio_->play("nothing_here", 10, false);
    audio_->play("broken", 10, true);
    EXPECT_FALSE(audio_->is_playing("nothing_here"));
    EXPECT_FALSE(audio_->is_playing("broken"));
    audio_->stop("nothing_here");
    // The trace records what was asked, not what was heard: sounds that can't play still get their
    // lines, and a play with the loop flag is written as "loop".
    EXPECT_EQ(lines_, (std::vector<std::string>{R"({"f":0,"ev":"audio","buffer":512,"rate":44100})",
                                                 R"({"f":7,"ev":"sound","op":"play","sound":"nothing_here"})",
                                                 R"({"f":7,"ev":"sound","op":"loop","sound":"broken"})",
                                                 R"({"f":7,"ev":"sound","op":"stop","sound":"nothing_here"})"}));
}

TEST_F(SdlAudioTest, ADamagedOggIsSkippedWithAMessageAndTheOtherSoundsPlayOn) {
    {
        std::ofstream out(data_->sound("broken.ogg"), std::ios::binary);
        // The tag that begins an Ogg page, followed by bytes that form no page, so the file looks
        // like Ogg at its start but can't be decoded.
        out << "OggS";
        for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 131) & 0xff));
    }
    testing::internal::CaptureStderr();
    audio_->play("broken", 10, false);
    audio_->play("broken", 10, false);  // told once: the sound is known to be unplayable
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio_->is_playing("broken"));
    EXPECT_NE(said.find("cannot decode"), std::string::npos) << said;
    EXPECT_NE(said.find("broken.ogg"), std::string::npos) << said;
    // Searches on from one past the first match; finding nothing there proves that two plays gave
    // a single message.
    EXPECT_EQ(said.find("cannot decode", said.find("cannot decode") + 1), std::string::npos) << said;
    audio_->play("blip", 10, false);
    EXPECT_TRUE(audio_->is_playing("blip"));
}

TEST_F(SdlAudioTest, WhenEveryChannelIsBusyTheLeastImportantOldestCopyMakesRoom) {
    audio_test::write_wav(data_->sound("other.wav"), 0.3);
    audio_test::write_wav(data_->sound("first.wav"), 0.3);
    audio_->play("first", 10, true);  // the oldest copy
    // With the copy of "first" this makes 32 copies, which fills the channels.
    for (int i = 0; i < 31; ++i) audio_->play("blip", 10, true);
    // Priority 5 against 32 copies at 10: the newcomer is refused and nothing is cut off.
    audio_->play("other", 5, true);
    EXPECT_FALSE(audio_->is_playing("other")) << "every channel holds a copy of higher priority";
    EXPECT_TRUE(audio_->is_playing("first"));
    // At equal priority the newcomer wins and age decides who goes, so "first" gives way and all
    // 31 copies of "blip" stay.
    audio_->play("other", 10, true);
    EXPECT_TRUE(audio_->is_playing("other"));
    EXPECT_FALSE(audio_->is_playing("first")) << "the oldest copy of equal priority gave way";
    EXPECT_TRUE(audio_->is_playing("blip"));
    audio_->stop("blip");
    EXPECT_TRUE(audio_->is_playing("other"));
}

// Songs are longer than what is decoded whole: these take the streaming path.
TEST_F(SdlAudioTest, ALongSoundStreamsWithPauseOffsetAndLoop) {
    audio_test::write_wav(data_->sound("song.wav"), 21.0, 44100, 2, 0);
    // Makes sure the file is long enough for streaming; a shorter one would test the other path
    // without a word.
    ASSERT_GT(rt::sound_file::probe(assets_, "song").length_seconds, 20);
    audio_->play("song", 10, false);
    EXPECT_TRUE(audio_->is_playing("song"));
    let_run(100);
    audio_->pause("song");
    EXPECT_FALSE(audio_->is_playing("song"));
    audio_->resume("song");
    EXPECT_TRUE(audio_->is_playing("song"));
    audio_->stop("song");
    EXPECT_FALSE(audio_->is_playing("song"));

    // Leaves 0.2 s of the 21 s song.
    audio_->set_offset("song", 20.8);
    audio_->play("song", 10, false);
    EXPECT_TRUE(audio_->is_playing("song"));
    EXPECT_TRUE(stops_within("song", 3000)) << "from 20.8 s a 21 s song ends by itself";

    audio_->play("song", 10, true);
    // The offset of 20.8 s still holds, so the first round ends after 0.2 s and the song must have
    // gone back to its beginning well within 600 ms.
    let_run(600);
    EXPECT_TRUE(audio_->is_playing("song")) << "a looping stream goes round from the beginning";
    audio_->stop("song");
    EXPECT_FALSE(audio_->is_playing("song"));

    audio_->set_offset("song", 30);
    audio_->play("song", 10, false);
    EXPECT_FALSE(audio_->is_playing("song"));
}

TEST_F(SdlAudioTest, StreamedAndDecodedSoundsReachTheOutputAtTheirPitchAndGain) {
    if (!listen()) GTEST_SKIP() << "the device does not mix 16-bit samples";
    // A 440 Hz tone, decoded whole and streamed, at the device's rate and at half of it in mono.
    audio_test::write_wav(data_->sound("tone_short.wav"), 2.0, 44100, 2, 440);
    audio_test::write_wav(data_->sound("tone_song.wav"), 21.0, 44100, 2, 440);
    audio_test::write_wav(data_->sound("tone_song_mono.wav"), 21.0, 22050, 1, 440);
    // A tone changes sign twice in each period: 880 / 44100 is about 0.01995 per frame. The mono
    // file at 22050 Hz, played without resampling, would sound at 880 Hz and give about 0.0399,
    // far outside the 5% allowed below.
    const double expected = 2.0 * 440 / rate_;
    for (const char* sound : {"tone_short", "tone_song", "tone_song_mono"}) {
        measure(100);
        EXPECT_LT(meter_.rms(), 1) << "silence before " << sound;
        audio_->play(sound, 10, false);
        measure(300);
        EXPECT_GT(meter_.rms(), 1000) << sound << " is heard";
        EXPECT_NEAR(meter_.crossings_per_frame(), expected, expected * 0.05) << sound << " keeps its pitch";

        audio_->set_gain(sound, 0.25);
        measure(200);
        // A quarter of the 1000 asked for at full gain. The upper limit of 900 lies below that
        // 1000, so the two loudness ranges can't overlap and an ignored gain fails.
        EXPECT_GT(meter_.rms(), 250) << sound;
        EXPECT_LT(meter_.rms(), 900) << sound << " is quieter at a quarter of the gain";

        audio_->pause(sound);
        measure(100);
        EXPECT_LT(meter_.rms(), 1) << sound << " is silent while paused";
        audio_->resume(sound);
        measure(100);
        EXPECT_GT(meter_.rms(), 250) << sound << " is heard again after the resume";
        audio_->stop(sound);
        audio_->set_gain(sound, 1);
    }
}

TEST_F(SdlAudioTest, AnOggSongOfTheGameStreamsToItsEnd) {
#ifdef TAVLORIN_DATA_DIR
    rt::Assets game;
    game.data_dir = TAVLORIN_DATA_DIR;
    std::string song;
    double length = -1;
    std::error_code ec;
    // With the error code passed in, a folder that can't be read ends the loop instead of
    // throwing, and the test is skipped for want of a song.
    for (std::filesystem::directory_iterator it(game.data_dir + "/sounds", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".ogg") continue;
        double seconds = rt::sound_file::probe(game, it->path().stem().string()).length_seconds;
        if (seconds > 20) {
            song = it->path().stem().string();
            length = seconds;
            break;
        }
    }
    if (song.empty()) GTEST_SKIP() << "the data folder has no Ogg song";
    // The fixture's backend must go first, as a second device can't be opened while one is held.
    audio_.reset();
    std::string error;
    audio_ = rt::make_sdl_audio(trace_, game, error);
    ASSERT_TRUE(audio_) << error;
    // Starts 0.3 s before the end, so the wait below covers the end of the stream without playing
    // the whole song.
    audio_->set_offset(song, length - 0.3);
    audio_->play(song, 10, false);
    EXPECT_TRUE(audio_->is_playing(song));
    EXPECT_TRUE(stops_within(song, 3000)) << song << " lasts " << length << " s";
#else
    GTEST_SKIP() << "built without the game's data folder";
#endif
}

// A song prepared before its play is read beside the game: ready once read, and then played at
// once; a short sound, or one never prepared, is ready as it is.
TEST_F(SdlAudioTest, AnOggSongPreparedBecomesReadyAndPlays) {
#ifdef TAVLORIN_DATA_DIR
    rt::Assets game;
    game.data_dir = TAVLORIN_DATA_DIR;
    std::string song;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(game.data_dir + "/sounds", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".ogg" && rt::sound_file::probe(game, it->path().stem().string()).length_seconds > 20) {
            song = it->path().stem().string();
            break;
        }
    if (song.empty()) GTEST_SKIP() << "the data folder has no Ogg song";
    audio_.reset();
    std::string error;
    audio_ = rt::make_sdl_audio(trace_, game, error);
    ASSERT_TRUE(audio_) << error;
    EXPECT_TRUE(audio_->ready(song)) << "nothing asked of it yet";
    audio_->prepare(song);
    bool ready = false;
    // Asks up to 500 times, 10 ms apart, because the reading goes on beside this thread and
    // prepare() doesn't wait for it.
    for (int i = 0; i < 500 && !ready; ++i) {
        ready = audio_->ready(song);
        if (!ready) SDL_Delay(10);
    }
    EXPECT_TRUE(ready) << song << " was not read within 5 s";
    audio_->stop("anything");  // a stop frees idle songs' bytes, but not those read for a play to come
    audio_->play(song, 10, false);
    EXPECT_TRUE(audio_->is_playing(song));
    audio_->stop(song);
    audio_->prepare("no_such_sound");
    EXPECT_TRUE(audio_->ready("no_such_sound")) << "a missing sound is never waited for";
#else
    GTEST_SKIP() << "built without the game's data folder";
#endif
}

TEST(SdlAudioDevice, TheBufferAskedForIsTheOneMixedAndTraced) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Neither is the 512 that the backend takes when no size is given, so a request that was
    // ignored would show.
    for (int frames : {256, 2048}) {
        rt::Trace trace;
        std::vector<std::string> lines;
        trace.set_sink([&](const std::string& line) { lines.push_back(line); });
        rt::Assets assets;
        std::string error;
        std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error, frames);
        if (!audio) GTEST_SKIP() << "the dummy audio driver did not open: " << error;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], R"({"f":0,"ev":"audio","buffer":)" + std::to_string(frames) + R"(,"rate":44100})");
        // What the mixer hands the device each time.
        std::atomic<int> len{0};
        // A lambda without captures turns into the plain function pointer SDL_mixer wants; the
        // counter travels as the void pointer and is atomic because the audio thread writes it.
        Mix_SetPostMix([](void* u, Uint8*, int n) { static_cast<std::atomic<int>*>(u)->store(n); }, &len);
        for (int i = 0; i < 100 && len.load() == 0; ++i) SDL_Delay(5);
        // Removed before len goes out of scope, since the callback writes through its address.
        Mix_SetPostMix(nullptr, nullptr);
        Uint16 format = 0;
        int rate = 0, channels = 0;
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        // The callback is told bytes: 256 frames of 16-bit stereo make 256 * 2 * 2 = 1024.
        EXPECT_EQ(len.load(), frames * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
    }
}

// The short buffer given up on a device that falls behind: told once, and the device opened
// anew with the longer one only when no copy plays or waits paused, so that no song is cut.
// The mixing callbacks are timed by a made-up clock on which each comes 100 ms after the last.
TEST(SdlAudioDevice, ADeviceThatFallsBehindIsOpenedAnewWithTheLongerBufferOnceNothingPlays) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_test::DataDir data("reopen");
    audio_test::write_wav(data.sound("tone.wav"), 0.5);
    rt::Assets assets;
    assets.data_dir = data.path();
    rt::Trace trace;
    std::vector<std::string> audio_lines;
    // Keeps the lines about the device alone, so the plays and stops below don't disturb the
    // counts.
    trace.set_sink([&](const std::string& line) {
        if (line.find(R"("ev":"audio")") != std::string::npos) audio_lines.push_back(line);
    });
    std::atomic<long> callbacks{0};
    std::vector<int> told;
    // 256 frames at 44100 Hz last about 5.8 ms, while the made-up clock moves 100 ms at each
    // reading, so the device seems to lag about seventeen times over.
    rt::AudioBufferPlan plan{.frames = 256,
                             .watch = true,
                             .fallback_frames = 512,
                             .on_too_slow = [&](int frames) { told.push_back(frames); },
                             .clock_seconds = [&callbacks] { return 0.1 * static_cast<double>(callbacks.fetch_add(1)); }};
    std::string error;
    std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error, plan);
    if (!audio) GTEST_SKIP() << "the dummy audio driver did not open: " << error;
    const std::string at_256 = R"({"f":0,"ev":"audio","buffer":256,"rate":44100})";
    EXPECT_EQ(audio_lines, std::vector<std::string>{at_256});

    // Looped, so that a copy is surely still there when the device is found too slow.
    audio->play("tone", 1, true);
    auto run_for = [&](int ms) {
        for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < static_cast<Uint32>(ms);) {
            audio->advance(1.0 / 30);
            SDL_Delay(5);
        }
    };
    // Gives up after 600 turns of at least 5 ms, about 3 s, if nothing is told.
    for (int i = 0; i < 600 && told.empty(); ++i) {
        audio->advance(1.0 / 30);
        SDL_Delay(5);
    }
    ASSERT_EQ(told, std::vector<int>{512}) << "told at once, while the loop plays";
    run_for(100);
    EXPECT_TRUE(audio->is_playing("tone"));
    audio->pause("tone");
    run_for(100);
    EXPECT_EQ(audio_lines.size(), 1u) << "not opened anew under a playing or a paused copy";
    audio->stop("tone");
    // Set between the stop and the advance, so the 7 in the traced line shows that the device was
    // opened anew by this advance and not earlier.
    trace.set_frame(7);
    audio->advance(1.0 / 30);
    EXPECT_EQ(audio_lines, (std::vector<std::string>{at_256, R"({"f":7,"ev":"audio","buffer":512,"rate":44100})"}));

    // The device mixes 512 frames at a time now, and the sound, loaded before, plays on it.
    std::atomic<int> len{0};
    std::atomic<long long> loud{0};
    // The callback gets a single pointer, so the two counters are bundled here. They live in this
    // test and are filled from the audio thread.
    struct Heard {
        std::atomic<int>* len;
        std::atomic<long long>* loud;
    } heard{&len, &loud};
    Mix_SetPostMix(
        [](void* u, Uint8* stream, int n) {
            auto* h = static_cast<Heard*>(u);
            h->len->store(n);
            const Sint16* s = reinterpret_cast<const Sint16*>(stream);
            long long sum = 0;
            // The sample widens to int before it is negated, so -32768 becomes 32768 without
            // overflow. Summing sizes keeps the two halves of a wave from cancelling out.
            for (int i = 0; i < n / 2; ++i) sum += s[i] < 0 ? -s[i] : s[i];
            h->loud->fetch_add(sum);
        },
        &heard);
    audio->play("tone", 1, false);
    EXPECT_TRUE(audio->is_playing("tone"));
    run_for(150);
    Mix_SetPostMix(nullptr, nullptr);
    Uint16 format = 0;
    int rate = 0, channels = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    // For 16-bit stereo this is 512 * 2 * 2 = 2048 bytes, twice what the first device was asked
    // for.
    EXPECT_EQ(len.load(), 512 * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
    EXPECT_GT(loud.load(), 0) << "the tone is mixed";
    // The made-up clock still jumps 100 ms at each reading, so a watch left on would have told a
    // second time.
    EXPECT_EQ(told.size(), 1u) << "the longer buffer is not watched";
    EXPECT_EQ(audio_lines.size(), 2u);
}

TEST(SdlAudioDevice, NoDeviceGivesNullAndAReason) {
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    rt::Trace trace;
    rt::Assets assets;
    std::string error;
    std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error);
    EXPECT_EQ(audio, nullptr);
    EXPECT_FALSE(error.empty());
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Emptied so that a reason printed below comes from the second attempt and not from the failed
    // driver.
    error.clear();
    audio = rt::make_sdl_audio(trace, assets, error);
    if (!audio) GTEST_SKIP() << "the dummy audio driver did not open: " << error;
    std::string second_error;
    // The first backend is still held in audio, so this request must fail and leave its own reason
    // in second_error.
    EXPECT_EQ(rt::make_sdl_audio(trace, assets, second_error), nullptr) << "only one device at a time";
    EXPECT_FALSE(second_error.empty());
}

}  // namespace
