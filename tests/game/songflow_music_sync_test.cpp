// Keeping the music in step with the highway: the start offset, the 501-frame cycle that puts the
// playing song back at the window's place, and the frame-rate governor.
#include <gtest/gtest.h>

#include "game/core/instance_values.hpp"
#include "game/songflow/songflow.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::frames_of;
using songflow_test::lines_with_all;
using songflow_test::pause_watch_frame;
using songflow_test::play_frame;
using songflow_test::SongRoom;
using songflow_test::sound_line;

double value_of(const std::string& line) {
    const size_t at = line.find("\"value\":");
    return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + 8, nullptr);
}

std::vector<long> plays(SongRoom& room) {
    return frames_of(lines_with_all(*room.fx, {sound_line("play", "diujung_jalan")}));
}
std::vector<long> stops(SongRoom& room) {
    return frames_of(lines_with_all(*room.fx, {sound_line("stop", "diujung_jalan")}));
}
std::vector<long> seeks(SongRoom& room) {
    return frames_of(lines_with_all(*room.fx, {sound_line("seek", "diujung_jalan")}));
}

TEST(SongflowMusicSync, GovernorTable) {
    struct Case {
        double measured, before, after;
    };
    const Case cases[] = {
        {45, 30, 30}, {41, 80, 30}, {40.5, 50, 30}, {35, 30, 40}, {39.9, 30, 40}, {30.1, 80, 40},
        {25, 30, 50}, {29.9, 30, 50}, {20.1, 30, 50}, {15, 30, 80}, {19.9, 50, 80}, {1, 30, 80},
        {40, 80, 80}, {40, 50, 50}, {30, 80, 80}, {30, 40, 40}, {20, 30, 30}, {20, 50, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::songflow::governed_target_fps(c.measured, c.before), c.after)
            << "measured " << c.measured << " with the target at " << c.before;
}

TEST(SongflowMusicSync, GovernorSetsTheLoopsTargetEveryFrameFromTheLoadingScreenOn) {
    SongRoom room;
    struct Step {
        double measured, target;
    };
    // Exactly 40, 30 or 20 keeps whatever the frame before chose.
    const Step steps[] = {{45, 30}, {15, 80}, {40, 80}, {35, 40}, {30, 40}, {25, 50}, {20, 50}, {60, 30}};
    for (const Step& s : steps) {
        room.world().set_measured_fps(s.measured);
        room.frame();
        EXPECT_EQ(room.world().target_fps(), s.target) << "measured " << s.measured;
    }
    EXPECT_EQ(room.lines({"\"ev\":\"fps\",\"target\":80"}), 1);
}

TEST(SongflowMusicSync, TargetGoesBackToTheDefaultWhenTheSongRoomEnds) {
    SongRoom room;
    room.world().set_measured_fps(15);
    room.frame();
    ASSERT_EQ(room.world().target_fps(), 80);
    room.world().goto_room("list_lagu");
    EXPECT_EQ(room.world().target_fps(), 30);
}

TEST(SongflowMusicSync, StartOffsetFollowsTheActivationWindow) {
    SongRoom room;
    room.frame();
    rt::Instance* window = room.world().first("object46");
    ASSERT_NE(window, nullptr);
    window->x = 600;
    room.frame();
    const auto offsets = lines_with_all(*room.fx, {sound_line("offset", "diujung_jalan")});
    ASSERT_FALSE(offsets.empty());
    EXPECT_NEAR(value_of(offsets.back()), 10.002, 1e-9) << offsets.back();
    EXPECT_EQ(songflow_test::frame_of(offsets.back()), room.now() - 1);
    EXPECT_NEAR(room.world().first("sd_diujung")->value[values::seconds], 10.002, 1e-9);
    // The song's own sound and its charted part, moved alike in the same frames; nothing else.
    const auto charted = lines_with_all(*room.fx, {sound_line("offset", "diujung_jalan_charted")});
    ASSERT_EQ(charted.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(songflow_test::frame_of(charted[i]), songflow_test::frame_of(offsets[i]));
        EXPECT_DOUBLE_EQ(value_of(charted[i]), value_of(offsets[i]));
    }
    EXPECT_EQ(room.lines({"\"op\":\"offset\""}), static_cast<int>(2 * offsets.size()));
}

TEST(SongflowMusicSync, OffsetAdvancesWithTheHighwayAndHoldsWhilePaused) {
    SongRoom room;
    room.run_through(play_frame + 30);
    const double x = room.world().first("object46")->x;
    EXPECT_DOUBLE_EQ(x, layout::window_x + 2 * 31);  // moved in frames 320 to 350
    room.press(rt::key::backspace);
    const double held = room.world().first("sd_diujung")->value[values::seconds];
    room.run_through(room.now() + 40);
    EXPECT_DOUBLE_EQ(room.world().first("sd_diujung")->value[values::seconds], held);
}

TEST(SongflowMusicSync, PutsThePlayingSongBackInStepEvery501FramesWithoutStoppingIt) {
    SongRoom room;
    const long P = play_frame;
    for (long f = P; f <= P + 1502; ++f) {
        room.run_through(f);
        ASSERT_TRUE(room.fx->kit->audio->is_playing("diujung_jalan")) << "silent in frame " << f;
    }
    EXPECT_EQ(plays(room), (std::vector<long>{P}));
    EXPECT_EQ(seeks(room), (std::vector<long>{P + 501, P + 1002}));
    EXPECT_TRUE(stops(room).empty());
}

// The offset in force at the first play, and the place of each seek, in order.
std::vector<double> offsets_at_plays(SongRoom& room) {
    std::vector<double> out;
    double offset = -1;
    for (const std::string& l : room.fx->trace_lines) {
        if (l.find(sound_line("offset", "diujung_jalan")) != std::string::npos) offset = value_of(l);
        if (l.find(sound_line("play", "diujung_jalan")) != std::string::npos) out.push_back(offset);
        if (l.find(sound_line("seek", "diujung_jalan")) != std::string::npos) {
            EXPECT_DOUBLE_EQ(value_of(l), offset) << "a seek goes to the offset set in its frame";
            out.push_back(value_of(l));
        }
    }
    return out;
}

TEST(SongflowMusicSync, EachResyncGoesToTheWindowsPlaceAtThatFrame) {
    SongRoom room;
    room.run_through(play_frame + 1002);
    // The window has travelled in frames P to P + 500 when the first resync comes: 501 frames of 2
    // pixels, the same 501 frames of music that the song has played by then.
    const std::vector<double> at = offsets_at_plays(room);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 0, 1e-9);
    EXPECT_NEAR(at[1], 1002 * 0.01667, 1e-9);
    EXPECT_NEAR(at[2], 2004 * 0.01667, 1e-9);
    EXPECT_NEAR(room.world().first("sd_diujung")->value[values::seconds], 2004 * 0.01667, 1e-9);
}

// Leaving the song's play by any way still silences it, before and after a resync.
TEST(SongflowMusicSync, PauseRestartAndHomeStillStopTheMusic) {
    struct Case {
        const char* what;
        int key;           // pressed in the pause menu; 0: only paused
        const char* op;    // what the song's sound is told
        const char* room;  // where the game is then
    };
    const Case cases[] = {
        {"a pause", 0, "pause", "room_halvik"},
        {"a restart", rt::key::X, "stop", "room_halvik"},
        {"home", rt::key::Z, "stop", "list_lagu"},
    };
    for (const Case& c : cases) {
        for (long at : {play_frame + 100L, play_frame + 600L}) {
            SCOPED_TRACE(std::string(c.what) + " in frame " + std::to_string(at));
            SongRoom room;
            room.run_through(at);
            ASSERT_EQ(seeks(room).size(), at > play_frame + 501 ? 1u : 0u);
            room.press_and_release(rt::key::backspace);
            if (c.key) room.press_and_release(c.key);
            EXPECT_EQ(room.lines({sound_line(c.op, "diujung_jalan")}), 1);
            EXPECT_FALSE(room.fx->kit->audio->is_playing("diujung_jalan"));
            EXPECT_EQ(room.fx->room(), c.room);
            const long left = room.now();
            room.run_through(left + 600);
            for (long f : seeks(room)) EXPECT_LT(f, left) << "no resync after the song was left";
            if (c.key == rt::key::X) {
                EXPECT_EQ(plays(room), (std::vector<long>{play_frame, left - 1 + play_frame}))
                    << "the restarted song starts with a play of its own";
            }
        }
    }
}

TEST(SongflowMusicSync, PauseLongerThanTheCycleNeitherStopsNorReplays) {
    SongRoom room;
    const long P = play_frame;
    room.run_through(P + 100);
    room.press(rt::key::backspace);  // paused in frame P + 101
    room.release(rt::key::backspace);
    room.run_through(P + 700);       // the stop at P + 500 and the play at P + 501 fall in the pause
    room.press(rt::key::C);
    room.release(rt::key::C);        // resumed in frame P + 702
    ASSERT_EQ(room.state().jalan, 0);
    EXPECT_EQ(plays(room), (std::vector<long>{P}));
    EXPECT_TRUE(seeks(room).empty());
    EXPECT_EQ(room.lines({sound_line("resume", "diujung_jalan")}), 1);

    // The cycle goes on from where its timers stand.
    room.run_through(P + 1002);
    EXPECT_EQ(seeks(room), (std::vector<long>{P + 1002}));
    EXPECT_EQ(plays(room), (std::vector<long>{P}));
    EXPECT_TRUE(stops(room).empty());
}

// The watcher comes one frame before the song: a pause in that frame holds the start back.
TEST(SongflowMusicSync, PauseInTheFrameBeforeTheSongStartsHoldsItsStartUntilTheResume) {
    SongRoom room;
    room.run_through(pause_watch_frame - 1);
    room.system_pause();  // 319
    room.run_through(play_frame + 5);
    EXPECT_TRUE(plays(room).empty()) << "nothing plays while paused";
    EXPECT_EQ(room.count("control_tombol"), 0) << "the lanes stay shut while paused";
    EXPECT_EQ(room.count("diujung_jalan2"), 1);

    room.press(rt::key::C);
    room.release(rt::key::C);
    const long resumed = room.now() - 1;
    EXPECT_EQ(room.count("control_tombol"), 1);
    room.run_through(resumed + 1);
    EXPECT_EQ(plays(room), (std::vector<long>{resumed + 1}));
    room.run_through(resumed + 502);
    EXPECT_EQ(plays(room), (std::vector<long>{resumed + 1}));
    EXPECT_EQ(seeks(room), (std::vector<long>{resumed + 502}));
    EXPECT_TRUE(stops(room).empty());
}

}  // namespace

// The cycle reaches its resync point and a pause comes later in that same frame: the put-back due
// in the next frame falls in the pause. It comes the frame after the resume, to the window's place,
// rather than 500 frames later.
TEST(SongflowMusicSync, PauseJustAfterTheResyncPointPutsTheSongBackOnResume) {
    for (bool by_system : {false, true}) {
        SCOPED_TRACE(by_system ? "paused by the system" : "paused by Backspace");
        SongRoom room;
        const long P = play_frame;
        room.run_through(P + 499);
        if (by_system)
            room.system_pause();  // P + 500, in the watcher's step, after the resync point
        else
            room.press(rt::key::backspace);  // P + 500, in the input stage, after the resync point
        ASSERT_EQ(room.state().jalan, 1);
        room.fx->key_up(rt::key::backspace);
        room.run_through(P + 600);
        EXPECT_TRUE(seeks(room).empty()) << "nothing moves while paused";
        EXPECT_FALSE(room.fx->kit->audio->is_playing("diujung_jalan"));

        room.press(rt::key::C);
        room.release(rt::key::C);  // resumed in P + 602
        const double window_x = room.world().first("object46")->x;
        room.frame();
        EXPECT_EQ(seeks(room), (std::vector<long>{P + 603}));
        EXPECT_TRUE(room.fx->kit->audio->is_playing("diujung_jalan"));
        EXPECT_NEAR(offsets_at_plays(room).back(), window_x * 0.01667, 1e-9);
        room.run_through(P + 1104);
        EXPECT_EQ(seeks(room), (std::vector<long>{P + 603, P + 1104}));
        EXPECT_EQ(plays(room), (std::vector<long>{P}));
        EXPECT_TRUE(stops(room).empty());
    }
}
