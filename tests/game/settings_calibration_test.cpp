// The audio delay: measured on the calibration screen by tapping along with a click track, stored
// in calibration.ini, and added to every start offset of the song's music.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "game/core/instance_values.hpp"
#include "game/settings/calibration.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::frame_of;
using songflow_test::sound_line;
using testing_support::GameFixture;
using testing_support::TempDir;
using T = rt::InputEvent::Type;

// These tests pin down the audio delay from measurement to use. Frame numbers of the clicks are
// read from the trace of an untouched calibration run, and later runs place their taps against
// those numbers. A measured delay goes through SAVE or Enter into calibration.ini, is read back
// within limits, shown on the settings screen and added to the offsets of a song. The song tests
// run a whole song room and compare its sound commands, so they depend on the order of lines in
// the trace. Each run starts from its own fixture, because files and trace would otherwise carry
// over.
std::vector<long> click_frames(const GameFixture& fx) {
    std::vector<long> out;
    for (const std::string& l : fx.lines_with(sound_line("play", "calibration_click"))) out.push_back(frame_of(l));
    return out;
}

// The click track of a screen left alone: where its clicks fall.
std::vector<long> clicks_of_a_run() {
    // The frame numbers are reused in other fixtures, which works because those enter the room the
    // same way and the track starts at the same frame each time.
    GameFixture fx;
    fx.enter_room("calibration");
    // Sixteen clicks span 15 gaps of 18 frames, 270 in all, so 400 frames leave 130 for the wait
    // before the first click.
    fx.run(400);
    return click_frames(fx);
}

// A missing file gives an empty string, not an error. The stream buffer iterators keep spaces and
// line ends, so the caller can compare the file character for character.
std::string stored(const std::string& dir) {
    std::ifstream in(dir + "/calibration.ini");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all;
}

TEST(Calibration, AClickTrackOfSixteenClicksAtASteadyTempo) {
    const std::vector<long> clicks = clicks_of_a_run();
    ASSERT_EQ(clicks.size(), 16u);
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_EQ(clicks[i] - clicks[i - 1], 18) << "click " << i;
    // The extra 18 counts the last click's own beat: 15 * 18 + 18 = 288 frames, or 9.6 s at 30
    // frames a second.
    EXPECT_NEAR((clicks.back() - clicks.front() + 18) / 30.0, 10, 0.5) << "about ten seconds of tapping";
}

TEST(Calibration, TapsAlongTheClicksGiveTheDelayThatSaveStores) {
    const std::vector<long> clicks = clicks_of_a_run();
    ASSERT_EQ(clicks.size(), 16u);
    enum class Leave { save_button, enter, back_button, back_key };
    struct Case {
        const char* what;
        int taps;           // one after each of the first `taps` clicks
        int frames_after;   // how late each tap is
        bool by_touch;      // a touch anywhere rather than a key
        Leave leave;
        const char* stored;  // the file's value, or null: nothing stored
        // Rows that leave this out get 0, a press that happened right at its frame. An age makes
        // the tap earlier than its frame says.
        double age_seconds = 0;  // how long before its frame the press happened (a window's timestamps)
    };
    // At 30 frames a second a frame is 33.3 ms, so 2 frames late gives 66.7, stored as 67, and 1
    // early gives -33. An age is taken off: 3 frames are 100 ms, less 20 makes 80; 66.7 less 10
    // makes 57. Nine frames is exactly half the gap of 18, as far from a click as a tap can be.
    const Case cases[] = {
        {"a key two frames after every click, then SAVE", 16, 2, false, Leave::save_button, "67"},
        {"a touch two frames after every click, then Enter", 16, 2, true, Leave::enter, "67"},
        {"a key a frame before every click", 16, -1, false, Leave::save_button, "-33"},
        {"a window's key 20 ms before the third frame after", 16, 3, false, Leave::save_button, "80", 0.020},
        {"a window's touch 10 ms before the second frame after", 16, 2, true, Leave::save_button, "57", 0.010},
        {"six taps are enough", 6, 2, false, Leave::save_button, "67"},
        {"four taps are not", 4, 2, false, Leave::save_button, nullptr},
        {"four taps and Enter store nothing either", 4, 2, false, Leave::enter, nullptr},
        {"taps 9 frames late land near no click", 16, 9, false, Leave::enter, nullptr},
        {"BACK leaves without storing", 16, 2, false, Leave::back_button, nullptr},
        {"the back key leaves without storing", 16, 2, false, Leave::back_key, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The fixture stores into the case's own folder, so the file can be read from disk below
        // and no earlier case leaves one behind.
        GameFixture fx({}, TAVLORIN_DATA_DIR, dir.path);
        fx.enter_room("calibration");
        for (int k = 0; k < c.taps; ++k) {
            const long at = clicks[static_cast<size_t>(k)] + c.frames_after;
            fx.run_until(at);
            if (c.by_touch) {
                // Each touch lands 10 pixels further right, so the position cannot matter. The
                // release gets a frame of its own, which makes the next touch a new press.
                fx.frame({{T::touch_down, 0, 2, 300 + 10.0 * k, 200, c.age_seconds}});
                fx.frame({{T::touch_up, 0, 2, 300 + 10.0 * k, 200}});
            } else {
                // Space and D take turns, so a run passes only if both keys count as taps. Only
                // the press carries the age, since the press is what gets measured.
                fx.frame({{T::key_down, k % 2 ? rt::key::D : rt::key::space, 0, 0, 0, c.age_seconds}});
                fx.frame({{T::key_up, k % 2 ? rt::key::D : rt::key::space}});
            }
        }
        // Twenty frames is more than one gap after the last click, so the track is over and even
        // the taps 9 frames late are in before the screen is left.
        fx.run_until(clicks.back() + 20);
        ASSERT_EQ(fx.room(), "calibration");
        switch (c.leave) {
            case Leave::save_button: fx.tap(190, 790); break;
            case Leave::enter: fx.key_down(rt::key::enter); break;
            case Leave::back_button: fx.tap(64, 892); break;
            case Leave::back_key: fx.key_down(rt::key::backspace); break;
        }
        fx.run(3);
        // The trace is counted as well as the file read, because a second write of the same value
        // would leave the file looking right.
        const int writes = fx.count_lines("\"ev\":\"file\",\"op\":\"write\",\"name\":\"calibration.ini\"");
        if (c.stored) {
            EXPECT_EQ(writes, 1);
            EXPECT_EQ(stored(dir.path), std::string("[latency]\naudio_delay_ms=") + c.stored + "\n");
            EXPECT_EQ(fx.room(), "room_setting");
        } else {
            EXPECT_EQ(writes, 0);
            EXPECT_FALSE(fx.kit->storage.exists("calibration.ini"));
            // Only the two ways back leave without a stored value. SAVE and Enter with too few
            // usable taps must keep the player on the screen.
            const bool left = c.leave == Leave::back_button || c.leave == Leave::back_key;
            EXPECT_EQ(fx.room(), left ? "room_setting" : "calibration") << "too few taps: the screen stays and says so";
        }
    }
}

// AGAIN stands beside SAVE after a run that can be saved, and alone in the middle after one that
// cannot; a tap where it shows starts the click track over.
TEST(Calibration, AgainStandsWhereItShowsAndStartsOver) {
    const std::vector<long> clicks = clicks_of_a_run();
    ASSERT_EQ(clicks.size(), 16u);
    struct Case {
        int taps;
        double again_x;
    };
    // Sixteen taps can be saved, so AGAIN sits at 450 beside SAVE; two cannot, so it sits alone at
    // 320.
    for (const Case& c : {Case{16, 450}, Case{2, 320}}) {
        SCOPED_TRACE(c.taps);
        GameFixture fx;
        fx.enter_room("calibration");
        for (int k = 0; k < c.taps; ++k) {
            fx.run_until(clicks[static_cast<size_t>(k)] + 2);
            fx.frame({{T::key_down, rt::key::space}});
            fx.frame({{T::key_up, rt::key::space}});
        }
        fx.run_until(clicks.back() + 20);
        rt::Instance* again = fx.first("calibration_again");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->x, c.again_x);
        // The trace keeps the first track's clicks, so a restart shows only as a higher count. The
        // 120 frames that follow hold more than six gaps of 18.
        const size_t before = click_frames(fx).size();
        fx.tap(c.again_x, 790);
        fx.run(120);
        EXPECT_GT(click_frames(fx).size(), before) << "the clicks start again";
        EXPECT_EQ(fx.room(), "calibration");
    }
}

TEST(Calibration, TheStoredDelayIsReadWithinItsRange) {
    struct Case {
        const char* file;
        double ms;
    };
    // The limits are -150 and 300 ms: 900 comes back as 300 and -400 as -150, while text that is
    // no number counts as no delay. The nan row matters because number parsers such as strtod
    // accept that word, and comparisons with a NaN are false, so a plain range check can let it
    // through.
    const Case cases[] = {
        {"", 0},
        {"[latency]\naudio_delay_ms=120\n", 120},
        {"[latency]\naudio_delay_ms=-80\n", -80},
        {"[latency]\naudio_delay_ms=900\n", 300},
        {"[latency]\naudio_delay_ms=-400\n", -150},
        {"[latency]\naudio_delay_ms=soon\n", 0},
        {"[latency]\naudio_delay_ms=nan\n", 0},
        {"garbage \x01\x02 [[[\n", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the storage reads it. Binary mode keeps the odd bytes as written.
        std::ofstream(dir.path + "/calibration.ini", std::ios::binary) << c.file;
        rt::Storage storage(dir.path, nullptr);
        EXPECT_EQ(game::settings::read_audio_delay_ms(storage), c.ms) << c.file;
    }
}

TEST(Calibration, TheSettingsScreensButtonLeadsThereAndShowsTheDelay) {
    TempDir dir;
    // The file has to be there before the settings room is entered, since the button is checked
    // without any further step.
    std::ofstream(dir.path + "/calibration.ini") << "[latency]\naudio_delay_ms=42\n";
    GameFixture fx({}, TAVLORIN_DATA_DIR, dir.path);
    fx.enter_room("room_setting");
    rt::Instance* button = fx.first("calibration_button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->value[0], 42);
    fx.tap(button->x, button->y);
    fx.run(2);
    EXPECT_EQ(fx.room(), "calibration");
}

// The song's sound commands with a place (offsets and seeks) and its plays, over its first two
// resyncs, with the delay stored as given.
struct Command {
    std::string op;
    long frame;
    double value;
};
// An empty string writes no file at all, which gives the run without a delay to compare against.
std::vector<Command> song_commands(const std::string& calibration) {
    TempDir dir;
    if (!calibration.empty()) std::ofstream(dir.path + "/calibration.ini") << calibration;
    songflow_test::SongRoom room("room_halvik", "", rt::OsKind::desktop, dir.path);
    room.run_through(songflow_test::play_frame + 1010);
    std::vector<Command> out;
    // The lines are walked in trace order and the operations inside, so the result keeps the order
    // in which the commands were given.
    for (const std::string& l : room.fx->trace_lines)
        for (const char* op : {"offset", "seek", "play"})
            if (l.find(sound_line(op, "diujung_jalan")) != std::string::npos) {
                const size_t at = l.find("\"value\":");
                // The 8 skips the characters of "value": itself, so the parse starts at the
                // number. A line without a value, as a play may be, gets 0.
                out.push_back({op, frame_of(l), at == std::string::npos ? 0 : std::strtod(l.c_str() + at + 8, nullptr)});
            }
    return out;
}

TEST(Calibration, TheDelayMakesEveryStartOffsetOfTheSongThatMuchLater) {
    const std::vector<Command> plain = song_commands("");
    const std::vector<Command> delayed = song_commands("[latency]\naudio_delay_ms=100\n");
    // The loop below indexes both lists together, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(plain.size(), delayed.size());
    int seeks = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].op + " in frame " + std::to_string(plain[i].frame));
        EXPECT_EQ(delayed[i].op, plain[i].op) << "the same commands in the same frames";
        EXPECT_EQ(delayed[i].frame, plain[i].frame);
        // A play carries no place in the song, so only offsets and seeks are expected to move by
        // 100 ms, 0.1 in the trace's seconds.
        if (plain[i].op != "play") {
            EXPECT_NEAR(delayed[i].value - plain[i].value, 0.1, 1e-9);
        }
        seeks += plain[i].op == "seek";
    }
    // Without this the test could pass on a run too short to reach a resync; two seeks prove that
    // both were compared.
    EXPECT_EQ(seeks, 2);
}

// A negative delay cannot start the song before its beginning: its first play waits until the
// window has come far enough, then starts from there; later offsets are that much earlier.
TEST(Calibration, ANegativeDelayHoldsTheSongsFirstPlayBack) {
    TempDir dir;
    std::ofstream(dir.path + "/calibration.ini") << "[latency]\naudio_delay_ms=-100\n";
    songflow_test::SongRoom room("room_halvik", "", rt::OsKind::desktop, dir.path);
    room.run_through(songflow_test::play_frame + 10);
    const auto plays = room.fx->lines_with(sound_line("play", "diujung_jalan"));
    ASSERT_EQ(plays.size(), 1u);
    // 100 ms is three frames of 2 pixels of 0.01667 s (0.10002 s).
    EXPECT_EQ(frame_of(plays[0]), songflow_test::play_frame + 3);
    // The start value of -1 is far from the expected offset, so a play with no offset before it
    // fails.
    double offset_at_play = -1;
    for (const std::string& l : room.fx->trace_lines) {
        // Stopping at the play leaves the last offset set before it, the one the song really
        // starts from.
        if (l == plays[0]) break;
        if (l.find(sound_line("offset", "diujung_jalan")) != std::string::npos)
            offset_at_play = std::strtod(l.c_str() + l.find("\"value\":") + 8, nullptr);
    }
    // After two frames the window has come 0.06668 s, still short of 0.1. After three it has come
    // 0.10002 s, so the song starts 0.00002 s in.
    EXPECT_NEAR(offset_at_play, 3 * 2 * 0.01667 - 0.1, 1e-9);
    EXPECT_TRUE(room.fx->kit->audio->is_playing("diujung_jalan"));
}

}  // namespace
