// The loading screen and the start of a song: what the player sees frame by frame, and that
// nothing can be played or paused before the song starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "game/songflow/songflow.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::play_frame;
using songflow_test::SongRoom;
using songflow_test::sound_line;

struct Screen {
    bool picture, text;
    int icons[3];  // gitar1, gitar2, gitar3
};

Screen screen_of(SongRoom& room) {
    return {room.count("obj_hitam") == 1, room.count("text_loading") == 1,
            {room.count("gitar1"), room.count("gitar2"), room.count("gitar3")}};
}

void expect_screen(SongRoom& room, long at, const Screen& want) {
    const Screen got = screen_of(room);
    EXPECT_EQ(got.picture, want.picture) << "frame " << at;
    EXPECT_EQ(got.text, want.text) << "frame " << at;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got.icons[i], want.icons[i]) << "gitar" << i + 1 << " at frame " << at;
}

struct Moment {
    long frame;
    Screen screen;
};
// The loading screen at each change and one frame before it.
const Moment loading_screen[] = {
    {0, {true, true, {0, 0, 0}}},     {19, {true, true, {0, 0, 0}}},   {20, {true, true, {1, 0, 0}}},
    {49, {true, true, {1, 0, 0}}},    {50, {true, true, {1, 1, 0}}},   {79, {true, true, {1, 1, 0}}},
    {80, {true, true, {1, 1, 1}}},    {109, {true, true, {1, 1, 1}}},  {110, {true, true, {0, 0, 0}}},
    {139, {true, true, {0, 0, 0}}},   {140, {true, true, {1, 0, 0}}},  {170, {true, true, {1, 1, 0}}},
    {200, {true, true, {1, 1, 1}}},   {230, {true, true, {0, 0, 0}}},  {259, {true, true, {0, 0, 0}}},
    {260, {true, true, {1, 0, 0}}},   {290, {true, true, {1, 1, 0}}},  {299, {true, true, {1, 1, 0}}},
    {300, {false, false, {0, 0, 0}}}, {319, {false, false, {0, 0, 0}}},
};

void expect_whole_loading_screen(SongRoom& room, long start) {
    for (const Moment& m : loading_screen) {
        room.run_through(start + m.frame);
        expect_screen(room, m.frame, m.screen);
    }
}

TEST(SongflowLoading, LoadingScreenShowsItsIconsInTurnAndGoesAtFrame300) {
    SongRoom room;
    expect_whole_loading_screen(room, 0);
}

// What the loading screen draws, with all three icons up, and that all of it has gone at frame 300
// (the HUD's frame, the same picture, hidden under the opaque loading screen until then, stays).
TEST(SongflowLoading, LoadingScreenDrawsItsTextAndIconsInPlace) {
    SongRoom room;
    room.run_through(80);
    const rt::gfx::RecordingRenderer& r = *room.fx->renderer;
    int pictures = 0;
    for (const auto& b : r.backgrounds)
        if (b.name == "tesyu" && b.x == 0 && b.y == 0 && !b.stretched) ++pictures;
    EXPECT_EQ(pictures, 1) << "the loading picture alone: the HUD's beneath it is not drawn";
    int texts = 0;
    for (const auto& t : r.texts)
        if (t.text == "Loading . . .") {
            ++texts;
            EXPECT_EQ(t.x, 200);
            EXPECT_EQ(t.y, 430);
            EXPECT_EQ(t.colour, 16777215);
            EXPECT_EQ(t.font, "font_loading");
            EXPECT_EQ(t.halign, rt::HAlign::left);
        }
    EXPECT_EQ(texts, 1);
    std::vector<std::pair<double, double>> icons;
    for (const auto& s : r.sprites)
        if (s.name == "sprite5") {
            EXPECT_EQ(s.subimage, 0);
            icons.push_back({s.x, s.y});
        }
    EXPECT_EQ(icons, (std::vector<std::pair<double, double>>{{420, 385}, {490, 385}, {560, 385}}));

    room.run_through(300);
    pictures = 0;
    for (const auto& b : r.backgrounds) pictures += b.name == "tesyu";
    EXPECT_EQ(pictures, 1);
    for (const auto& t : r.texts) EXPECT_NE(t.text, "Loading . . .");
    for (const auto& s : r.sprites) EXPECT_NE(s.name, "sprite5");
}

// The player is told what plays the lanes on this system while the song loads.
TEST(SongflowLoading, LoadingScreenSaysWhatPlaysTheLanes) {
    struct Case {
        rt::OsKind os;
        const char* shown;
        const char* not_shown;
    };
    const Case cases[] = {
        {rt::OsKind::desktop, "Keys: A S D F G hold the lanes, Escape pauses", "Play: touch the lanes"},
        {rt::OsKind::android, "Play: touch the lanes", "Keys: A S D F G hold the lanes, Escape pauses"},
        {rt::OsKind::ios, "Play: touch the lanes", "Keys: A S D F G hold the lanes, Escape pauses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SongRoom room("room_halvik", "", c.os);
        room.run_through(40);
        std::vector<std::string> texts;
        for (const auto& t : room.fx->renderer->texts) texts.push_back(t.text);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.shown), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.not_shown), 0);
    }
}

TEST(SongflowLoading, SongStartsInStepsFrom300To320) {
    SongRoom room;
    room.run_through(299);
    EXPECT_EQ(room.count("control_diujung_jalan"), 1);
    EXPECT_EQ(room.count("obj_diuung_jalan"), 0);

    room.run_through(300);
    EXPECT_EQ(room.count("control_diujung_jalan"), 0);
    EXPECT_EQ(room.count("obj_diuung_jalan"), 1);
    EXPECT_EQ(room.count("tombol_back"), 0);

    room.run_through(318);
    EXPECT_EQ(room.count("tombol_back"), 0);
    room.run_through(319);
    EXPECT_EQ(room.count("tombol_back"), 1);
    EXPECT_EQ(room.count("control_tombol"), 0);
    EXPECT_EQ(room.lines({sound_line("play", "diujung_jalan")}), 0);

    room.run_through(play_frame);
    EXPECT_EQ(room.count("control_tombol"), 1);
    EXPECT_EQ(room.count("diujung_jalan2"), 1);
    EXPECT_EQ(room.count("obj_diuung_jalan"), 0);
    const auto plays = songflow_test::lines_with_all(*room.fx, {sound_line("play", "diujung_jalan")});
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(songflow_test::frame_of(plays[0]), play_frame);
}

TEST(SongflowLoading, EverySongRoomStartsItsOwnSong) {
    struct Case {
        const char* room;
        const char* controller;
        const char* starter;
        const char* sound;
        const char* label;  // named on the loading screen
    };
    const Case cases[] = {
        {"room_indonesia_pusaka", "control_indonesia_pusaka", "obj_indonesia_pusaka", "indonesia_pusaka", "MUSIC 1"},
        {"room_seperti_bintang", "control_seperti", "obj_seperti_bintang", "seperti_bintang", "MUSIC 2"},
        {"room_halvik", "control_diujung_jalan", "obj_diuung_jalan", "diujung_jalan", "MUSIC 3"},
        {"room_mervon", "control_mimpi_indah", "obj_mimpi_indah", "mervon_mimpi_indah", "MUSIC 4"},
        {"room_ini_cinta", "control_ini_cinta", "obj_ini_cinta", "ini_cinta", "MUSIC 5"},
    };
    for (const Case& c : cases) {
        SongRoom room(c.room);
        room.run_through(0);
        EXPECT_EQ(room.count(c.controller), 1) << c.room;
        const auto& texts = room.fx->renderer->texts;
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == c.label; }))
            << "the loading screen names the song about to play: " << c.label;
        room.run_through(300);
        EXPECT_EQ(room.count(c.starter), 1) << c.room;
        room.run_through(play_frame);
        // The song's own sound and its charted part, started in one frame.
        const auto plays = songflow_test::lines_with_all(*room.fx, {"\"op\":\"play\""});
        ASSERT_EQ(plays.size(), 2u) << c.room;
        EXPECT_NE(plays[0].find(std::string("\"sound\":\"") + c.sound + "\""), std::string::npos) << plays[0];
        EXPECT_NE(plays[1].find(std::string("\"sound\":\"") + c.sound + "_charted\""), std::string::npos) << plays[1];
        for (const std::string& play : plays) EXPECT_EQ(songflow_test::frame_of(play), play_frame) << c.room;
    }
}

// The room-less songs play their sound straight from the starter, one frame before the highway
// moves; one of them also puts the notes back to sleep at the end of loading.
TEST(SongflowLoading, RoomlessStarterPlaysItsSoundAt19Frames) {
    SongRoom room;
    room.run_through(0);
    // Created between frames: its timers count from the frame that has just run.
    const long made = room.now() - 1;
    room.world().create("obj_garuda", 0, 0);
    room.run_through(made + 18);
    EXPECT_EQ(room.lines({sound_line("play", "garuda_pancasila")}), 0);
    room.run_through(made + 19);
    EXPECT_EQ(room.lines({sound_line("play", "garuda_pancasila")}), 1);
    EXPECT_EQ(room.count("control_tombol"), 0);
    room.run_through(made + 20);
    EXPECT_EQ(room.count("obj_garuda"), 0);
    EXPECT_GE(room.count("diujung_jalan2"), 1);
}

TEST(SongflowLoading, OldLoadingControllerPutsNotesToSleepAtTheEnd) {
    SongRoom room;
    room.run_through(1);  // the chart loader has put the room's own notes to sleep
    room.world().create("object276", 0, 0);
    const long made = room.now() - 1;
    // Far ahead of the activation window, so that nothing wakes it again.
    room.world().create("obj_green", 5000, songflow_test::lane_y(0));
    room.run_through(made + 298);
    ASSERT_EQ(room.count("obj_green"), 1);  // awake: only the count of active instances sees it
    room.run_through(made + 300);
    EXPECT_EQ(room.count("obj_green"), 0);
    EXPECT_EQ(room.count("object277"), 1);
}

TEST(SongflowLoading, LaneKeysDoNothingDuringLoading) {
    SongRoom room;
    room.run_through(100);
    for (int key : {rt::key::A, rt::key::D, rt::key::G}) room.fx->key_down(key);
    room.frame();
    EXPECT_EQ(room.count("obj_tab_green2") + room.count("obj_tab_yellow2") + room.count("obj_tab_orange2"), 0);
    for (int key : {rt::key::A, rt::key::D, rt::key::G}) room.fx->key_up(key);
    room.frame();
    room.run_through(318);
    room.press(rt::key::D);  // 319: still no lane controller
    EXPECT_EQ(room.count("obj_tab_yellow2"), 0);
}

// The pause watcher is created in the timer stage of frame 319: from that frame on both ways of
// pausing work, and in no frame before it.
TEST(SongflowLoading, NoPauseBeforeFrame319) {
    struct Case {
        long frame;
        bool by_system;
        bool pauses;
    };
    const Case cases[] = {{100, false, false}, {100, true, false}, {318, false, false},
                          {318, true, false},  {319, false, true}, {319, true, true}};
    for (const Case& c : cases) {
        SongRoom room;
        room.run_through(c.frame - 1);
        if (c.by_system)
            room.system_pause();
        else
            room.press(rt::key::backspace);
        const std::string what = std::to_string(c.frame) + (c.by_system ? " by the system" : " by Backspace");
        EXPECT_EQ(room.state().jalan, c.pauses ? 1 : 0) << what;
        EXPECT_EQ(room.count("tombol_pause"), c.pauses ? 1 : 0) << what;
        EXPECT_EQ(room.lines({"\"op\":\"pause\""}) > 0, c.pauses) << what;
    }
}

TEST(SongflowLoading, LaneKeysWorkFromFrame320) {
    SongRoom room;
    room.run_through(319);
    room.press(rt::key::D);  // 320: the lane controller is created in the timer stage, before input
    EXPECT_EQ(room.count("obj_tab_yellow2"), 1);
}

TEST(SongflowLoading, RestartShowsTheWholeLoadingScreenAgain) {
    SongRoom room;
    room.play_and_pause();
    room.fx->key_down(rt::key::X);
    room.frame();
    room.fx->key_up(rt::key::X);
    room.frame();
    const long start = songflow_test::room_started(*room.fx);
    ASSERT_EQ(start, room.now() - 1);
    EXPECT_EQ(room.fx->room(), "room_halvik");
    EXPECT_EQ(room.count("tombol_pause") + room.count("tombol_back"), 0);
    expect_whole_loading_screen(room, start);
    room.run_through(start + play_frame);
    EXPECT_EQ(room.count("control_tombol"), 1);
    EXPECT_EQ(songflow_test::frames_of(
                  songflow_test::lines_with_all(*room.fx, {sound_line("play", "diujung_jalan")})).back(),
              start + play_frame);
}

}  // namespace

namespace {

// A timed song's loading screen waits for its song, within bounds; a watched replay's lasts as
// long as it did when it was played.
TEST(SongflowLoading, TimedLoadingLastsUntilTheSongIsReadyWithinASecond) {
    struct Case {
        int waited;
        bool ready;
        std::optional<int> replay;
        bool over;
    };
    const Case cases[] = {
        {1, true, {}, false},   {14, true, {}, false},  {15, true, {}, true},  {15, false, {}, false},
        {29, false, {}, false}, {30, false, {}, true},  {22, true, {}, true},  {29, true, 30, false},
        {30, true, 30, true},   {15, true, 20, false},  {20, false, 20, true}, {40, false, 45, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::songflow::timed_loading_over(c.waited, c.ready, c.replay), c.over)
            << c.waited << " frames, " << (c.ready ? "ready" : "not ready") << ", replay " << c.replay.value_or(-1);
}

// Headless, where the song is ready at once, a timed song's loading screen lasts 15 frames, then
// the song starts as it does after the classic one's 300.
TEST(SongflowLoading, HeadlessTimedLoadingLastsFifteenFrames) {
    game::Options timed;
    timed.timed = true;
    testing_support::GameFixture fx(timed);
    fx.enter_room("room_halvik");
    const long start = songflow_test::room_started(fx);
    fx.run_until(start + 14 + 1);
    EXPECT_EQ(fx.count("obj_hitam"), 1) << "still loading";
    fx.run_until(start + 15 + 1);
    EXPECT_EQ(fx.count("obj_hitam"), 0);
    EXPECT_EQ(fx.count("text_loading"), 0);
    fx.run_until(start + 15 + 20 + 1);
    EXPECT_EQ(fx.count("control_tombol"), 1) << "the lanes open 20 frames after";
}

}  // namespace
