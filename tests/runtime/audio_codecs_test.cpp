// Opus and MP3 read by the game's own decoders: a file's kind told by what it holds, the first
// sound heard at its own sample (the encoder's delay removed), lengths from the headers, and
// damaged files refused with a reason or played as far as they go.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "../support/sound_encoders.hpp"
#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/sound_file.hpp"

namespace {

namespace sf = rt::sound_file;
namespace enc = sound_encoders;

// Silence, then from `at_seconds` a loud 1 kHz square wave.
std::vector<float> silence_then_tone(int rate, double seconds, double at_seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * rate) * 2, 0.0f);
    for (size_t i = static_cast<size_t>(std::lround(at_seconds * rate)); i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = (i * 1000 * 2 / static_cast<size_t>(rate)) % 2 ? -0.6f : 0.6f;
    return s;
}

// The first frame whose left sample reaches half the tone's height; -1 when none does.
long first_loud_frame(sf::Decoder& d, long max_frames) {
    std::vector<short> block(static_cast<size_t>(1024 * d.channels()));
    long at = 0;
    while (at < max_frames) {
        const int got = d.read(block.data(), 1024);
        if (got <= 0) return -1;
        for (int i = 0; i < got; ++i)
            if (std::abs(block[static_cast<size_t>(i * d.channels())]) > 0.3 * 32767) return at + i;
        at += got;
    }
    return -1;
}

std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Encoded {
    const char* file;
    sf::Kind kind;
    int rate;
};
const Encoded encoded[] = {{"tone.opus", sf::Kind::opus, 48000}, {"tone.mp3", sf::Kind::mp3, 44100}};

void write_encoded(const Encoded& e, const std::filesystem::path& path, double seconds, double at) {
    if (e.kind == sf::Kind::opus) enc::write_opus(path, silence_then_tone(e.rate, seconds, at));
    else enc::write_mp3(path, silence_then_tone(e.rate, seconds, at), e.rate);
}

TEST(CompressedSounds, TheFirstSoundIsHeardAtItsOwnSampleAndTheLengthIsTheSounds) {
    audio_test::DataDir dir("codecs");
    for (const Encoded& e : encoded) {
        SCOPED_TRACE(e.file);
        const auto path = dir.sound(e.file);
        write_encoded(e, path, 3.0, 0.75);
        ASSERT_EQ(sf::kind_of_file(path.string()), e.kind);
        std::string why;
        std::unique_ptr<sf::Decoder> d = sf::open_decoder(path.string(), e.kind, &why);
        ASSERT_TRUE(d) << why;
        EXPECT_EQ(d->rate(), e.rate);
        EXPECT_EQ(d->channels(), 2);
        // No encoder's delay before it: a 1 ms step would be 44 or 48 frames.
        EXPECT_NEAR(first_loud_frame(*d, 3 * e.rate), std::lround(0.75 * e.rate), 2);
        EXPECT_NEAR(d->length_seconds(), 3.0, 0.001);
        EXPECT_NEAR(sf::length_seconds(path.string(), e.kind), 3.0, 0.001);
        // A seek lands on the sample asked for.
        ASSERT_TRUE(d->seek_seconds(0.5));
        EXPECT_NEAR(first_loud_frame(*d, 3 * e.rate), std::lround(0.25 * e.rate), 2);
        ASSERT_TRUE(d->rewind());
        EXPECT_NEAR(first_loud_frame(*d, 3 * e.rate), std::lround(0.75 * e.rate), 2);
        EXPECT_EQ(sf::decode_problem(path.string(), e.kind), "");
    }
}

// A seek in an MP3 with its table of frame places (made beside the game for a played stream) lands
// on the very sample a seek without one reaches by reading every frame up to it.
TEST(CompressedSounds, AnMp3SeeksToTheSameSampleWithItsTableOfFramePlaces) {
    audio_test::DataDir dir("codecs_seek");
    const Encoded& e = encoded[1];
    ASSERT_EQ(e.kind, sf::Kind::mp3);
    const std::filesystem::path path = std::filesystem::path(dir.path()) / "late.mp3";
    write_encoded(e, path, 60, 50.3);
    std::unique_ptr<sf::Decoder> plain = sf::open_decoder(path.string(), e.kind);
    std::unique_ptr<sf::Decoder> walked = sf::open_decoder(path.string(), e.kind);
    ASSERT_TRUE(plain && walked);
    walked->prepare_seeks();
    for (int i = 0; i < 1000 && !walked->seeks_prepared(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(walked->seeks_prepared()) << "the walk through the file never finished";
    for (double to : {50.0, 20.0, 49.9}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(plain->seek_seconds(to));
        ASSERT_TRUE(walked->seek_seconds(to));
        const long expected = std::lround((50.3 - to) * e.rate);
        const long heard = first_loud_frame(*walked, 40 * e.rate);
        EXPECT_EQ(heard, first_loud_frame(*plain, 40 * e.rate));
        EXPECT_NEAR(heard, expected, 2);
    }
}

TEST(CompressedSounds, AnOggFilesCodecIsToldByItsFirstPacketNotItsName) {
    audio_test::DataDir dir("codec-kinds");
    enc::write_opus(dir.sound("opus_named.ogg"), silence_then_tone(48000, 0.5, 0.1));
    enc::write_vorbis(dir.sound("vorbis_named.opus"), silence_then_tone(44100, 0.5, 0.1), 44100);
    enc::write_mp3(dir.sound("real.mp3"), silence_then_tone(44100, 0.5, 0.1), 44100);
    audio_test::write_wav(dir.sound("wav_named.mp3"), 0.5);
    struct Case {
        const char* name;  // in the assets' sounds folder, found by its bare name
        const char* file;
        sf::Kind kind;
    };
    const Case cases[] = {
        {"a", "opus_named.ogg", sf::Kind::opus},
        {"b", "vorbis_named.opus", sf::Kind::ogg},
        {"c", "real.mp3", sf::Kind::mp3},
        {"d", "wav_named.mp3", sf::Kind::wav},
    };
    rt::Assets assets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        assets.set_sound_file(c.name, dir.sound(c.file).string());
        const sf::Info info = sf::probe(assets, c.name);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_NEAR(info.length_seconds, 0.5, 0.01);
        EXPECT_EQ(sf::decode_problem(info.path, info.kind), "");
    }
}

// Whatever the damage, the decoders neither crash nor run on: a refusal says why, and a file that
// opens gives a bounded amount of sound.
TEST(CompressedSounds, DamagedFilesAreRefusedWithAReasonOrPlayedAsFarAsTheyGo) {
    audio_test::DataDir dir("codec-damage");
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        bool refused;  // opening fails (else it must open and may give some sound)
    };
    const Case cases[] = {
        {"an empty file", [](const std::string&) { return std::string(); }, true},
        {"text", [](const std::string&) { return std::string("this is not a sound at all\n"); }, true},
        {"only its first 40 bytes", [](const std::string& b) { return b.substr(0, 40); }, true},
        {"its middle overwritten", [](const std::string& b) {
             std::string out = b;
             for (size_t i = out.size() / 3; i < 2 * out.size() / 3; ++i) out[i] = static_cast<char>(i * 7919);
             return out;
         }, false},
        {"cut in half", [](const std::string& b) { return b.substr(0, b.size() / 2); }, false},
    };
    for (const Encoded& e : encoded) {
        const auto good_path = dir.sound(std::string("good_") + e.file);
        write_encoded(e, good_path, 2.0, 0.5);
        const std::string good = bytes_of(good_path);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.file) + ": " + c.what);
            const auto path = dir.sound(e.file);
            enc::write_bytes(path, c.damage(good));
            std::string why;
            std::unique_ptr<sf::Decoder> d = sf::open_decoder(path.string(), e.kind, &why);
            const std::string problem = sf::decode_problem(path.string(), e.kind);
            if (c.refused) {
                EXPECT_FALSE(d);
                EXPECT_FALSE(why.empty());
                EXPECT_FALSE(problem.empty());
                EXPECT_LT(sf::length_seconds(path.string(), e.kind), 0);
                continue;
            }
            ASSERT_TRUE(d) << why;
            EXPECT_EQ(problem, "");
            std::vector<short> block(2048);
            long frames = 0;
            for (int got; (got = d->read(block.data(), 1024)) > 0 && frames < 10 * e.rate;) frames += got;
            EXPECT_GT(frames, 0);
            EXPECT_LT(frames, 3 * e.rate) << "no more sound than the file held";
        }
    }
}

}  // namespace
