// The recording audio backend: its trace lines, and is-playing as the game's loop sees it frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio_test_files.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"

namespace {

// At this step the 1 second sound takes 30 frames, which is where the frame counts in the cases
// come from.
constexpr double frame_seconds = 1.0 / 30;

// All but the last are calls on the audio backend; frames lets time pass instead.
enum class Op { play, loop, stop, pause, resume, offset, frames };

struct Step {
    Op op;
    // The other operations ignore this and carry 0.
    double arg;    // offset: seconds; frames: how many frames pass
    bool playing;  // is_playing of the sound afterwards
};

struct Case {
    const char* what;
    const char* sound;  // "tick" lasts 1 s; "missing" has no file; "broken" is a damaged file
    std::vector<Step> steps;
};

// Frame counts add up across steps. With offset 0.5 a play has 15 frames left: still playing after
// 14, over after one more. A pause does not count: 10 frames before it and 20 after make the 30.
// With two copies, the second starts at frame 20 and ends at frame 50, so the sound is still
// playing when the first ends at frame 30. Most cases check the frame before the end as well as
// the end, so an error of one frame shows.
const Case cases[] = {
    {"a sound played once plays for its length, counted in frames",
     "tick",
     {{Op::play, 0, true}, {Op::frames, 29, true}, {Op::frames, 1, false}}},
    {"a looping sound plays until it is stopped",
     "tick",
     {{Op::loop, 0, true}, {Op::frames, 300, true}, {Op::stop, 0, false}, {Op::frames, 1, false}}},
    {"from its start offset a sound ends sooner",
     "tick",
     {{Op::offset, 0.5, false}, {Op::play, 0, true}, {Op::frames, 14, true}, {Op::frames, 1, false}}},
    {"the offset stays for later plays",
     "tick",
     {{Op::offset, 0.5, false}, {Op::play, 0, true}, {Op::frames, 15, false}, {Op::play, 0, true},
      {Op::frames, 14, true}, {Op::frames, 1, false}}},
    {"an offset at or past the end plays nothing",
     "tick",
     {{Op::offset, 1.0, false}, {Op::play, 0, false}, {Op::offset, 7, false}, {Op::play, 0, false}}},
    {"an offset set while a copy plays does not move that copy",
     "tick",
     {{Op::play, 0, true}, {Op::frames, 10, true}, {Op::offset, 0.9, true}, {Op::frames, 19, true},
      {Op::frames, 1, false}}},
    {"a paused copy is not playing, and keeps its place however long the pause",
     "tick",
     {{Op::play, 0, true}, {Op::frames, 10, true}, {Op::pause, 0, false}, {Op::frames, 600, false},
      {Op::resume, 0, true}, {Op::frames, 19, true}, {Op::frames, 1, false}}},
    {"pause and resume reach every copy, looping or not",
     "tick",
     {{Op::loop, 0, true}, {Op::play, 0, true}, {Op::pause, 0, false}, {Op::frames, 60, false},
      {Op::resume, 0, true}, {Op::frames, 60, true}, {Op::stop, 0, false}}},
    {"a later copy keeps the sound playing after the first ends",
     "tick",
     {{Op::play, 0, true}, {Op::frames, 20, true}, {Op::play, 0, true}, {Op::frames, 10, true},
      {Op::frames, 19, true}, {Op::frames, 1, false}}},
    {"stop ends every copy, paused ones too",
     "tick",
     {{Op::play, 0, true}, {Op::loop, 0, true}, {Op::pause, 0, false}, {Op::play, 0, true}, {Op::stop, 0, false},
      {Op::resume, 0, false}, {Op::frames, 30, false}}},
    {"resume without a pause changes nothing; stop of a silent sound is harmless",
     "tick",
     {{Op::stop, 0, false}, {Op::resume, 0, false}, {Op::play, 0, true}, {Op::resume, 0, true},
      {Op::frames, 30, false}}},
    {"a sound without a file plays until it is stopped",
     "missing",
     {{Op::play, 0, true}, {Op::frames, 10000, true}, {Op::stop, 0, false}}},
    {"a damaged file has no length: it plays until it is stopped",
     "broken",
     {{Op::play, 0, true}, {Op::frames, 10000, true}, {Op::pause, 0, false}, {Op::stop, 0, false}}},
};

class RecordingAudioTest : public ::testing::Test {
protected:
    RecordingAudioTest() : data_("recording") {
        audio_test::write_wav(data_.sound("tick.wav"), 1.0);
        // The file opens with the Ogg magic but holds no valid stream, so it is found and yet has
        // no length. No file is written for "missing", which covers the other way to have none.
        std::ofstream(data_.sound("broken.ogg"), std::ios::binary) << "OggS this is no vorbis stream";
        assets_.data_dir = data_.path();
        // Each trace line lands in lines_, where a test can compare the whole list.
        trace_.set_sink([this](const std::string& line) { lines_.push_back(line); });
    }

    audio_test::DataDir data_;
    rt::Assets assets_;
    rt::Trace trace_;
    std::vector<std::string> lines_;
};

TEST_F(RecordingAudioTest, IsPlayingFollowsWhatTheSoundWasTold) {
    for (const Case& c : cases) {
        // A fresh backend for each case keeps offsets and running copies from leaking into the
        // next, since an offset stays set for later plays.
        std::unique_ptr<rt::Audio> audio = rt::make_recording_audio(trace_, assets_);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.op) {
                case Op::play: audio->play(c.sound, 10, false); break;
                case Op::loop: audio->play(c.sound, 10, true); break;
                case Op::stop: audio->stop(c.sound); break;
                case Op::pause: audio->pause(c.sound); break;
                case Op::resume: audio->resume(c.sound); break;
                case Op::offset: audio->set_offset(c.sound, s.arg); break;
                case Op::frames:
                    // Time passes one frame at a time, as in the game's loop, rather than in one
                    // large step.
                    for (int f = 0; f < static_cast<int>(s.arg); ++f) audio->advance(frame_seconds);
                    break;
            }
            // Steps are numbered from 1 in the message, so it points at the entry as counted in
            // the table.
            EXPECT_EQ(audio->is_playing(c.sound), s.playing) << c.what << ", after step " << i + 1;
        }
    }
}

// Both sounds loop and no time passes, so a change in "tick" could only come from a command given
// to "missing". A name that was not played before can be asked about too.
TEST_F(RecordingAudioTest, OneSoundDoesNotTouchAnother) {
    std::unique_ptr<rt::Audio> audio = rt::make_recording_audio(trace_, assets_);
    audio->play("tick", 10, true);
    audio->play("missing", 10, true);
    audio->pause("missing");
    EXPECT_TRUE(audio->is_playing("tick"));
    audio->stop("missing");
    EXPECT_TRUE(audio->is_playing("tick"));
    EXPECT_FALSE(audio->is_playing("never_played"));
}

TEST_F(RecordingAudioTest, EveryCommandWritesATraceLine) {
    std::unique_ptr<rt::Audio> audio = rt::make_recording_audio(trace_, assets_);
    // Lines carry the frame number set last, so those written before the next set_frame say 320
    // and the later ones 321.
    trace_.set_frame(320);
    audio->set_offset("indonesia_pusaka", 10.002);
    audio->play("indonesia_pusaka", 10, false);
    audio->set_gain("indonesia_pusaka", 0.1);
    trace_.set_frame(321);
    // The looping flag changes the operation's name in the trace from play to loop.
    audio->play("bg_sound", 10, true);
    audio->pause("indonesia_pusaka");
    audio->resume("indonesia_pusaka");
    audio->stop("indonesia_pusaka");
    audio->set_gain("bg_sound", 1);
    // Asking and advancing write nothing: ten calls on the backend give eight lines. The fixture
    // has no file for either sound, and the commands are traced all the same.
    audio->is_playing("bg_sound");
    audio->advance(frame_seconds);
    // Comparing the whole list checks the order and the absence of extra lines, and also how
    // numbers are written: 1 and not 1.0.
    EXPECT_EQ(lines_, (std::vector<std::string>{
                          R"({"f":320,"ev":"sound","op":"offset","sound":"indonesia_pusaka","value":10.002})",
                          R"({"f":320,"ev":"sound","op":"play","sound":"indonesia_pusaka"})",
                          R"({"f":320,"ev":"sound","op":"gain","sound":"indonesia_pusaka","value":0.1})",
                          R"({"f":321,"ev":"sound","op":"loop","sound":"bg_sound"})",
                          R"({"f":321,"ev":"sound","op":"pause","sound":"indonesia_pusaka"})",
                          R"({"f":321,"ev":"sound","op":"resume","sound":"indonesia_pusaka"})",
                          R"({"f":321,"ev":"sound","op":"stop","sound":"indonesia_pusaka"})",
                          R"({"f":321,"ev":"sound","op":"gain","sound":"bg_sound","value":1})",
                      }));
}

struct LengthCase {
    const char* what;
    const char* file;
    // Any negative result passes for an unknown length; the exact value does not matter.
    double seconds;  // negative: unknown
};

TEST_F(RecordingAudioTest, LengthsAreReadFromTheFileHeaders) {
    audio_test::write_wav(data_.sound("mono.wav"), 2.5, 22050, 1);
    // This WAV is good for 3 seconds, so an unknown length for "both" shows that the damaged Ogg
    // file was chosen and the reader did not fall back to the WAV.
    audio_test::write_wav(data_.sound("both.wav"), 3.0);
    std::ofstream(data_.sound("empty.wav"), std::ios::binary) << "";
    std::ofstream(data_.sound("both.ogg"), std::ios::binary) << "not an ogg";
    // A header that says more data than the file holds: the length is what is there.
    audio_test::write_wav(data_.sound("cut.wav"), 2.0);
    // 44100 frames of 4 bytes are 176400 bytes, 1 second of the 2. The header still claims 2
    // seconds, and the expected length is 1.
    std::filesystem::resize_file(data_.sound("cut.wav"), std::filesystem::file_size(data_.sound("cut.wav")) - 44100 * 4);
    // The path in the last entry leads to tick.wav, which exists, so its unknown length must come
    // from refusing the name and not from a file that is absent.
    const LengthCase lengths[] = {
        {"stereo WAV", "tick", 1.0},
        {"mono WAV at another rate", "mono", 2.5},
        {"WAV cut short", "cut", 1.0},
        {"empty file", "empty", -1},
        {"the Ogg file is taken first, even a damaged one", "both", -1},
        {"no file", "missing", -1},
        {"a name that is not a bare name finds nothing", "../sounds/tick", -1},
    };
    for (const LengthCase& c : lengths) {
        rt::sound_file::Info info = rt::sound_file::probe(assets_, c.file);
        if (c.seconds < 0) EXPECT_LT(info.length_seconds, 0) << c.what;
        else EXPECT_NEAR(info.length_seconds, c.seconds, 1e-6) << c.what;
    }
}

TEST(RecordingAudioOgg, SongLengthsComeFromTheOggFiles) {
#ifdef TAVLORIN_DATA_DIR
    rt::Assets assets;
    assets.data_dir = TAVLORIN_DATA_DIR;
    std::string song;
    double length = -1;
    // With an error code the iterator does not throw: a folder that cannot be read ends the loop
    // at once, and the test is skipped below.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(assets.data_dir + "/sounds", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".ogg") continue;
        length = rt::sound_file::probe(assets, it->path().stem().string()).length_seconds;
        // More than 2 seconds keeps the start offset below above 1 second. Unknown lengths are
        // negative and fail this too. Directory order is unspecified, so the song chosen may
        // differ between machines.
        if (length > 2) {
            song = it->path().stem().string();
            break;
        }
    }
    if (song.empty()) GTEST_SKIP() << "the data folder has no Ogg sound of a few seconds";
    rt::Trace trace;
    std::unique_ptr<rt::Audio> audio = rt::make_recording_audio(trace, assets);
    // This leaves 1 second, or 30 frames, to play. It can only end on time if the backend uses the
    // length read from the Ogg file.
    audio->set_offset(song, length - 1.0);
    audio->play(song, 10, false);
    for (int f = 0; f < 29; ++f) audio->advance(frame_seconds);
    EXPECT_TRUE(audio->is_playing(song));
    // Two frames make 31 in all, one more than the second needs, which leaves room for rounding in
    // the offset.
    for (int f = 0; f < 2; ++f) audio->advance(frame_seconds);
    EXPECT_FALSE(audio->is_playing(song)) << song << " lasts " << length << " s";
#else
    GTEST_SKIP() << "built without the game's data folder";
#endif
}

}  // namespace
