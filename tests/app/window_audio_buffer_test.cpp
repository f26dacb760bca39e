// The sound device's buffer in a window: the command line over window.ini's choice, auto at the
// short buffer unless the device is known to need the longer one, and bad values told about.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/audio/buffer_choice.hpp"
#include "runtime/platform/device_kit.hpp"
#include "../support/game_fixture.hpp"

namespace {

// Runs tables of settings through the choice of the sound device's buffer, first as a plain
// function and then through a device opened on SDL's offscreen and dummy drivers. A table row
// pairs an optional command line request with the text of window.ini and what should come of the
// two. The plain choice is judged by its size, its watch mark and its warnings, the opened device
// by the first line of its trace. Between the two, a need stored on disk is read back by a new
// Storage and fed to the choice.
std::optional<rt::AudioBufferRequest> fixed(int frames) { return rt::AudioBufferRequest{.automatic = false, .frames = frames}; }
// An optional that holds a value, unlike no_flag below: asking for auto sets a stored size aside,
// while no flag at all lets it stand. With buffer=64 stored and this as the flag, the choice is
// 256.
const std::optional<rt::AudioBufferRequest> automatic = rt::AudioBufferRequest{};
const std::optional<rt::AudioBufferRequest> no_flag;

struct ChoiceCase {
    const char* what;
    std::optional<rt::AudioBufferRequest> flag;
    const char* ini;
    int frames;
    // True in just the rows where auto settles on 256; a size fixed by the flag or the file, or a
    // need above 256, is opened unwatched.
    bool watch;
    const char* warning;  // a part of the one warning, or "" for none
};

// A bad buffer value falls back to auto, but a bad needs value still counts as a need: needs=lots
// gives 512 and no watch, where buffer=fast gives 256 and a watch.
const ChoiceCase choice_cases[] = {
    {"nothing stored: the short buffer, watched", no_flag, "", 256, true, ""},
    {"auto stored", no_flag, "[audio]\nbuffer=auto\n", 256, true, ""},
    {"a device known to need more", no_flag, "[audio]\nneeds=512\n", 512, false, ""},
    {"a need no more than the short buffer is met by it", no_flag, "[audio]\nneeds=256\n", 256, true, ""},
    {"a fixed size stored", no_flag, "[audio]\nbuffer=2048\n", 2048, false, ""},
    {"a fixed size beats the need", no_flag, "[audio]\nbuffer=128\nneeds=512\n", 128, false, ""},
    {"the flag beats the stored size", fixed(1024), "[audio]\nbuffer=2048\n", 1024, false, ""},
    {"--audio-buffer auto beats a stored size, the need still counts", automatic, "[audio]\nbuffer=2048\nneeds=1024\n", 1024, false, ""},
    {"--audio-buffer auto, nothing learned", automatic, "[audio]\nbuffer=64\n", 256, true, ""},
    {"a stored size that is no power of two", no_flag, "[audio]\nbuffer=500\n", 256, true, "[audio] buffer=500 is not auto or a power of two from 64 to 8192; auto is used"},
    {"words in the size", no_flag, "[audio]\nbuffer=fast\n", 256, true, "buffer=fast"},
    {"a size past the largest", no_flag, "[audio]\nbuffer=16384\n", 256, true, "buffer=16384"},
    {"a hand-edited need", no_flag, "[audio]\nneeds=lots\n", 512, false, "[audio] needs=lots is not a power of two from 64 to 8192; 512 is used"},
    {"a bad stored size does not matter under the flag", fixed(512), "[audio]\nbuffer=x\n", 512, false, ""},
};

TEST(AudioBufferChoice, TheFlagThenTheStoredChoiceThenWhatTheDeviceNeeds) {
    for (const ChoiceCase& c : choice_cases) {
        const rt::AudioBufferChoice got = rt::choose_audio_buffer(c.flag, rt::IniFile::parse(c.ini), "window.ini");
        EXPECT_EQ(got.frames, c.frames) << c.what;
        EXPECT_EQ(got.watch, c.watch) << c.what;
        if (*c.warning) {
            ASSERT_EQ(got.warnings.size(), 1u) << c.what;
            EXPECT_NE(got.warnings[0].find(c.warning), std::string::npos) << got.warnings[0];
            // Searching backwards from position 0 can match only at the very start, so the file's
            // name has to open the warning, not merely occur in it.
            EXPECT_EQ(got.warnings[0].rfind("window.ini: ", 0), 0u) << got.warnings[0];
        } else {
            EXPECT_TRUE(got.warnings.empty()) << c.what << ": " << (got.warnings.empty() ? "" : got.warnings[0]);
        }
    }
}

TEST(AudioBufferChoice, TheCommandLinesWords) {
    EXPECT_EQ(rt::parse_audio_buffer("auto")->automatic, true);
    EXPECT_EQ(rt::parse_audio_buffer("64")->frames, 64);
    EXPECT_EQ(rt::parse_audio_buffer("8192")->frames, 8192);
    // The whole word has to be a size: 256 is a good one, yet a space on either side, a sign or
    // the same number in hex is refused.
    for (const char* bad : {"", "32", "300", "16384", "Auto", " 256", "256 ", "+256", "0x100", "-256"})
        EXPECT_FALSE(rt::parse_audio_buffer(bad)) << "'" << bad << "'";
}

// What the game learned is kept beside the window's own setting, and the next start takes it.
TEST(AudioBufferChoice, AStoredNeedKeepsTheWindowsSettingAndOpensTheNextStartLonger) {
    testing_support::TempDir dir;
    rt::Storage storage(dir.path, nullptr);
    rt::store_fullscreen_setting(storage, true);
    ASSERT_TRUE(rt::store_audio_buffer_need(storage, 512));
    EXPECT_TRUE(rt::fullscreen_setting(storage));
    // A new Storage on the same folder plays the next start, so what it finds must have come from
    // the file and not from the object that stored it.
    const rt::AudioBufferChoice next = rt::choose_audio_buffer(no_flag, rt::Storage(dir.path, nullptr).open(rt::window_file), rt::window_file);
    EXPECT_EQ(next.frames, 512);
    EXPECT_FALSE(next.watch);
    EXPECT_TRUE(next.warnings.empty());
}

// A file that cannot be opened reads as an empty string, so a missing trace fails the comparison
// instead of stopping the run.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct KitCase {
    const char* what;
    std::optional<rt::AudioBufferRequest> flag;
    const char* window_ini;  // null: no file
    int frames;
};

const KitCase kit_cases[] = {
    {"first start: the short buffer", no_flag, nullptr, 256},
    {"a device that fell behind before", no_flag, "[window]\nfullscreen=false\n[audio]\nneeds=512\n", 512},
    {"the stored choice", no_flag, "[audio]\nbuffer=1024\n", 1024},
    {"the flag over the stored choice", fixed(2048), "[audio]\nbuffer=1024\nneeds=512\n", 2048},
    {"a damaged value: auto, and the file left as it was", no_flag, "[audio]\nbuffer=\xff\xfe\n", 256},
};

// A window on SDL's offscreen driver and the dummy sound driver, named on purpose: the first line
// of the trace says which buffer the device was opened with.
TEST(WindowAudioBuffer, TheDeviceOpensWithTheChosenBufferAndTracesIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const KitCase& c : kit_cases) {
        // A new folder for each row, so that no row's window.ini or trace is there for the next.
        testing_support::TempDir dir;
        const std::string ini_path = dir.path + "/" + rt::window_file;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the kit opens the folder.
        if (c.window_ini) std::ofstream(ini_path) << c.window_ini;
        rt::DeviceOptions o;
        o.data_dir = TAVLORIN_DATA_DIR;
        o.storage_dir = dir.path;
        o.trace_path = dir.path + "/trace.jsonl";
        o.audio_buffer_from_settings = true;
        o.audio_buffer_request = c.flag;
        {
            std::string error;
            std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
            if (!kit) GTEST_SKIP() << "no window through SDL's offscreen driver here: " << error;
            if (!kit->warning.empty()) GTEST_SKIP() << "the dummy audio driver did not open: " << kit->warning;
            kit->audio->advance(1.0 / 30);
        }
        // The kit's scope has ended by now, so the trace is read only after its destructor has
        // run.
        const std::string trace = read_text(o.trace_path);
        EXPECT_EQ(trace.substr(0, trace.find('\n')),
                  R"({"f":0,"ev":"audio","buffer":)" + std::to_string(c.frames) + R"(,"rate":44100})")
            << c.what;
        if (c.window_ini) {
            // Compared byte for byte, so even the damaged value has to survive a start unchanged.
            EXPECT_EQ(read_text(ini_path), c.window_ini) << c.what << ": the file is not rewritten";
        }
    }
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
