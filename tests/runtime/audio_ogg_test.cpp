// The Ogg Vorbis reader: the game's own sounds decode, and a damaged file of any kind is refused or
// cut short, never a crash or a hang (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/sound_file.hpp"

namespace {

namespace sf = rt::sound_file;

// A path that cannot be opened gives an empty vector rather than an error; the size check in the
// damage test is what catches that.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// reader opens it. Opening also empties an existing file, which lets the damage loop reuse one
// name.
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A short Ogg sound of the game, or empty when the build has no data folder.
std::string game_ogg(const char* name) {
#ifdef TAVLORIN_DATA_DIR
    std::string path = std::string(TAVLORIN_DATA_DIR) + "/sounds/" + name + ".ogg";
    return std::filesystem::exists(path) ? path : std::string();
#else
    (void)name;
    return {};
#endif
}

// What a decoded WAV image must be: a 44-byte header and whole 16-bit frames.
void expect_whole_wav(const std::vector<unsigned char>& wav, const std::string& what) {
    ASSERT_GE(wav.size(), 44u) << what;
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0) << what;
    // WAV header fields are little-endian: byte 22 is the low half of the channel count, byte 23
    // the high half. The count must be at least 1 before the modulo below, or that would divide by
    // zero. A stereo frame is 2 * 2 = 4 bytes.
    const int channels = wav[22] | wav[23] << 8;
    ASSERT_GE(channels, 1) << what;
    EXPECT_EQ((wav.size() - 44) % static_cast<size_t>(2 * channels), 0u) << what;
}

TEST(OggReader, TheGamesOwnSoundsDecode) {
    const std::string path = game_ogg("start1");
    if (path.empty()) GTEST_SKIP() << "built without the game's data folder";
    const double length = sf::ogg_length_seconds(path);
    EXPECT_GT(length, 0.05);
    EXPECT_LT(length, 20);
    std::string why;
    // The 60 second cap lies above the 20 seconds allowed for the length, so this decode is not
    // cut and can be compared with the full length.
    auto wav = sf::decode_ogg_as_wav(path, 60, &why);
    ASSERT_TRUE(wav) << why;
    expect_whole_wav(*wav, path);
    const int rate = (*wav)[24] | (*wav)[25] << 8 | (*wav)[26] << 16;
    const int channels = (*wav)[22];
    // Data bytes over bytes per second, so 176400 bytes of stereo at 44100 Hz make 1 second. The
    // result checks the decoder against the length that was read separately.
    const double seconds = static_cast<double>(wav->size() - 44) / (2.0 * channels * rate);
    EXPECT_NEAR(seconds, length, 0.05) << "the whole sound is decoded";

    // The cap cuts a long decode short.
    auto cut = sf::decode_ogg_as_wav(path, 0.01);
    ASSERT_TRUE(cut);
    // This needs a sound longer than the 0.01 second cap, which the 0.05 lower bound above stands
    // for.
    EXPECT_LT(cut->size(), wav->size());
}

TEST(OggReader, DamagedFilesAreRefusedOrCutShortNeverCrash) {
    const std::string path = game_ogg("start1");
    if (path.empty()) GTEST_SKIP() << "built without the game's data folder";
    const std::vector<unsigned char> good = read_bytes(path);
    // The damages below cut at byte 58 and take 7 bytes off the end; on a shorter file the resize
    // to 58 could grow it instead.
    ASSERT_GT(good.size(), 200u);
    using Damage = std::function<std::vector<unsigned char>(std::vector<unsigned char>)>;
    // The fixed seed repeats the same damage in each run. The cases share this one generator, so a
    // new case that draws from it changes the bytes of the random cases after it.
    std::mt19937 rng(77);
    struct Case {
        const char* what;
        // The bytes are passed by value, so each case damages its own copy and the good file stays
        // whole for the next.
        Damage damage;
    };
    const Case cases[] = {
        {"empty", [](auto) { return std::vector<unsigned char>{}; }},
        {"the magic only", [](auto) { return std::vector<unsigned char>{'O', 'g', 'g', 'S'}; }},
        {"cut after the first page", [](auto b) { b.resize(58); return b; }},
        {"cut in half", [](auto b) { b.resize(b.size() / 2); return b; }},
        {"the last bytes missing", [](auto b) { b.resize(b.size() - 7); return b; }},
        {"the headers' bytes scrambled", [&rng](auto b) {
             // Bytes 0 to 27 stay: an Ogg page header of 27 bytes and its one-entry segment table.
             // The page is still recognised, and the fault lies in the Vorbis headers it carries.
             for (size_t i = 28; i < std::min<size_t>(b.size(), 400); i += 3) b[i] = static_cast<unsigned char>(rng());
             return b;
         }},
        {"a hundred bytes flipped anywhere", [&rng](auto b) {
             // The mask is 1 to 255, not 0, so each flip really changes the byte it hits.
             for (int i = 0; i < 100; ++i) b[rng() % b.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
             return b;
         }},
        {"noise after a real first page", [&rng](auto b) {
             // The first 58 bytes are one whole page: 28 bytes of page header and the 30-byte
             // Vorbis identification header.
             for (size_t i = 58; i < b.size(); ++i) b[i] = static_cast<unsigned char>(rng());
             return b;
         }},
        {"the first page a thousand times", [](auto b) {
             std::vector<unsigned char> out;
             for (int i = 0; i < 1000; ++i) out.insert(out.end(), b.begin(), b.begin() + 58);
             return out;
         }},
        {"pages in the wrong order", [](auto b) {
             std::vector<unsigned char> out(b.begin() + static_cast<long>(b.size() / 2), b.end());
             out.insert(out.end(), b.begin(), b.begin() + static_cast<long>(b.size() / 2));
             return out;
         }},
    };
    audio_test::DataDir dir("ogg-damage");
    for (const Case& c : cases) {
        const std::filesystem::path file = dir.sound("damaged.ogg");
        write_bytes(file, c.damage(good));
        const double length = sf::ogg_length_seconds(file.string());
        // A negative length means unknown. NaN fails both halves of this check, and the upper
        // bound catches a huge length taken from damaged bytes.
        EXPECT_TRUE(length < 0 || (std::isfinite(length) && length < 1e6)) << c.what;
        std::string why;
        auto wav = sf::decode_ogg_as_wav(file.string(), 30, &why);
        if (wav)
            expect_whole_wav(*wav, c.what);
        else
            EXPECT_FALSE(why.empty()) << c.what << ": a refusal says why";
        rt::Assets assets;
        assets.data_dir = dir.path();
        const sf::Info info = sf::probe(assets, "damaged");
        // The kind must be ogg even for the empty file, which has no first bytes to go by.
        EXPECT_EQ(info.kind, sf::Kind::ogg) << c.what;
        // Both calls must agree exactly, also on the negative value for an unknown length.
        EXPECT_EQ(info.length_seconds, length) << c.what;
    }
}

TEST(OggReader, AFileIsReadAsWhatItsFirstBytesSay) {
    const std::string ogg = game_ogg("start1");
    if (ogg.empty()) GTEST_SKIP() << "built without the game's data folder";
    audio_test::DataDir dir("ogg-kinds");
    std::filesystem::copy_file(ogg, dir.sound("ogg_named_wav.wav"));
    audio_test::write_wav(dir.sound("wav_named_ogg.ogg"), 0.2);
    write_bytes(dir.sound("neither.wav"), {'I', 'D', '3', 4, 0, 0, 0, 0});
    rt::Assets assets;
    assets.data_dir = dir.path();
    EXPECT_EQ(sf::probe(assets, "ogg_named_wav").kind, sf::Kind::ogg) << "never handed to a WAV reader";
    EXPECT_EQ(sf::probe(assets, "wav_named_ogg").kind, sf::Kind::wav);
    EXPECT_NEAR(sf::probe(assets, "wav_named_ogg").length_seconds, 0.2, 0.01);
    EXPECT_EQ(sf::probe(assets, "neither").kind, sf::Kind::other) << "not RIFF: not read as WAV";
}

}  // namespace
