// The chart recording mode as an author meets it: laying notes, jogging, rewinding, saving, and
// playing what was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/game_fixture.hpp"
#include "game/charts/recording.hpp"
#include "game/core/layout.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace {

using testing_support::GameFixture;

// A running recording room for each test: the constructor enters it and remembers the world's
// frame number, so a fresh object means a fresh session.
struct Recording : GameFixture {
    long start = 0;  // the fixture frame that is the room's frame 0
    explicit Recording(const std::string& room = "record_jalan") {
        enter_room(room);
        start = world->frame_number();
    }
    // Needs a live instance of that kind; after M a pressed lane's tab goes by another kind name.
    double tab_x(const char* kind) { return first(kind)->x; }
    // Costs two frames, one with the key down and one with it up, so while the transport runs the
    // tabs move on before the caller's next read.
    void press(int key) {
        key_down(key);
        frame();
        key_up(key);
        frame();
    }
};

TEST(Recording, DownDoesNothingWhileRunningAndJogsBackAfterZ) {
    Recording r;
    r.run(5);
    double x = r.tab_x("obj_tab_green");
    r.key_down(rt::key::down);
    r.frame();
    EXPECT_DOUBLE_EQ(r.tab_x("obj_tab_green"), x + 2) << "running: the transport drives forward after Down";
    r.key_up(rt::key::down);
    r.frame();

    r.press(rt::key::Z);
    EXPECT_EQ(r.state().jalan, 1);
    // Read again because the tab moved before Z brought the transport to a stand.
    x = r.tab_x("obj_tab_green");
    double cam = r.first("obj_player")->x;
    // Held over two frames at 2 pixels back each, which gives the 4 expected below.
    r.key_down(rt::key::down);
    r.frame();
    r.frame();
    EXPECT_DOUBLE_EQ(r.tab_x("obj_tab_green"), x - 4);
    EXPECT_DOUBLE_EQ(r.first("obj_player")->x, cam - 4) << "the camera's friction brings 2.2 down to 2";
    EXPECT_EQ(r.first("obj_tab_green")->direction, 180);
    r.key_up(rt::key::down);
    r.frame();  // the release frame: no key is down, the jog group halts before it moves
    // Taken after the release frame, so comparing it with x - 4 shows that frame added no third
    // step, and the later check shows that nothing drifts afterwards.
    double stopped = r.tab_x("obj_tab_green");
    r.run(3);
    EXPECT_DOUBLE_EQ(r.tab_x("obj_tab_green"), stopped);
    EXPECT_DOUBLE_EQ(stopped, x - 4);
}

TEST(Recording, LaneKeysLayNotesAtTheirTabs) {
    Recording r;
    r.run(10);
    // Read before the frame: the note must lie where the tab stood when the key went down, not 2
    // pixels on where the running tab ends the frame.
    double gx = r.tab_x("obj_tab_green");
    r.key_down(rt::key::A);
    r.key_down(rt::key::G);
    r.frame();
    ASSERT_EQ(r.world->count("obj_green"), 1);
    ASSERT_EQ(r.world->count("obj_orange"), 1);
    EXPECT_DOUBLE_EQ(r.first("obj_green")->x, gx);
    EXPECT_DOUBLE_EQ(r.first("obj_green")->y, layout::lane_y[0]);
    EXPECT_DOUBLE_EQ(r.first("obj_orange")->y, layout::lane_y[4]);
}

TEST(Recording, NotesLaidWhileStandingStackAtTheTab) {
    Recording r;
    r.run(4);
    // With the transport standing, the three presses share one x; while running, presses two
    // frames apart would lie 4 pixels apart.
    r.press(rt::key::Z);
    for (int i = 0; i < 3; ++i) {
        r.key_down(rt::key::S);
        r.frame();
        r.key_up(rt::key::S);
        r.frame();
    }
    std::vector<double> xs;
    r.world->each_instance("obj_red", [&](rt::Instance& n) { xs.push_back(n.x); });
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[0], xs[1]);
    EXPECT_EQ(xs[1], xs[2]);
    EXPECT_DOUBLE_EQ(xs[0], r.tab_x("obj_tab_red"));
}

TEST(Recording, AfterMTheLaneKeysPlayInsteadOfLaying) {
    Recording r;
    r.run(3);
    r.press(rt::key::M);
    EXPECT_EQ(r.count("control_percobaan"), 0);
    EXPECT_EQ(r.count("control_tombol"), 1);
    r.key_down(rt::key::A);
    r.frame();
    EXPECT_EQ(r.count("obj_tab_green2"), 1);
    EXPECT_EQ(r.world->count("obj_green"), 0);
}

TEST(Recording, SpaceRewindsQuietlyAndXRewindsWithTheMusic) {
    struct Case { int key; bool music; };
    for (Case c : {Case{rt::key::space, false}, Case{rt::key::X, true}}) {
        Recording r;
        r.run(30);
        double cam_start = r.first("obj_player")->xstart;
        // Drops the lines traced so far, so the count below sees only a play caused by the key.
        r.clear_trace();
        r.key_down(c.key);
        r.frame();
        // Back at the start, then this frame's forward move.
        EXPECT_DOUBLE_EQ(r.tab_x("obj_tab_yellow"), layout::tab_x + 2) << c.key;
        EXPECT_DOUBLE_EQ(r.first("obj_player")->x, cam_start + 2) << c.key;
        EXPECT_EQ(r.count_lines("\"op\":\"play\",\"sound\":\"rock_bagimu_negri\""), c.music ? 1 : 0) << c.key;
    }
}

TEST(Recording, YellowTestLaneTakesNotesAndFlashes) {
    Recording r;
    r.press(rt::key::Z);
    // The reference stays good through the whole test because the lane changes its kind in place;
    // the checks read the kind from the same instance.
    rt::Instance& lane = r.world->create("tes_kuning", 0, 200);
    r.key_down(rt::key::D);
    r.frame();
    EXPECT_EQ(r.world->kind_name(lane.kind), "aha_kuning");
    r.key_up(rt::key::D);
    r.frame();
    EXPECT_EQ(r.world->kind_name(lane.kind), "tes_kuning");

    r.world->create("obj_red", lane.x + 3, lane.y);  // any normal note the pressed form overlaps
    r.key_down(rt::key::D);
    r.frame();
    EXPECT_EQ(r.world->kind_name(lane.kind), "ahe_kuning");
    EXPECT_EQ(r.world->count("obj_red"), 0);
    EXPECT_EQ(r.count("obj_fire"), 1);
    // D is still held here, so the return to tes_kuning comes from the hit form running out and
    // not from a release.
    r.run(30);
    EXPECT_EQ(r.world->kind_name(lane.kind), "tes_kuning");
}

TEST(Recording, OnlyTheYellowTestLaneTakesNotes) {
    Recording r;
    r.press(rt::key::Z);
    rt::Instance& lane = r.world->create("tes_hijau", 0, 200);
    // Kept by id, since the A key can lay a green note of its own and a count could not tell
    // whether this one survived.
    rt::InstanceId note = r.world->create("obj_green", lane.x + 3, lane.y).id;
    r.key_down(rt::key::A);
    r.frame();
    EXPECT_EQ(r.world->kind_name(lane.kind), "aha_hijau");
    EXPECT_NE(r.world->find(note), nullptr);
}

// Lay notes in a scripted session, save them, play the saved chart and hit every one.
TEST(Recording, SavedNotesPlayBackAsAChart) {
    // Declared outside the block so the folder outlives the recording session and serves the
    // playback too.
    testing_support::TempDir storage;
    struct Laid { int key; long room_frame; };
    const std::vector<Laid> laid = {{rt::key::A, 40}, {rt::key::D, 70}, {rt::key::F, 70}, {rt::key::G, 100}, {rt::key::S, 131}};
    {
        GameFixture rec({}, TAVLORIN_DATA_DIR, storage.path);
        rec.enter_room("record_jalan");
        long start = rec.world->frame_number();
        for (const Laid& l : laid) {
            // D and F share frame 70, but D's press already runs that frame, so F goes down one
            // frame later; the playback's hold is wide enough for both.
            rec.run_until(start + l.room_frame);
            rec.key_down(l.key);
            rec.frame();
            rec.key_up(l.key);
        }
        // Runs the last lane key's release before the save key goes down.
        rec.frame();
        rec.key_down(game::save_key);
        rec.frame();
        EXPECT_EQ(rec.count_lines("\"ev\":\"file\",\"op\":\"write\",\"name\":\"record_jalan.ini\""), 1);
    }
    std::string chart = storage.path + "/record_jalan.ini";
    // A file that can't be read becomes empty text, which then fails at the section check.
    rt::IniFile saved = rt::IniFile::parse(rt::read_whole_file(chart).value_or(""));
    // Sections count from 0, so five notes end at instance_4 and instance_5 must be absent.
    ASSERT_TRUE(saved.section_exists("instance_4"));
    EXPECT_FALSE(saved.section_exists("instance_5"));
    EXPECT_EQ(saved.read_string("instance_0", "name", ""), "obj_green");

    game::Options play;
    play.chart_override = chart;
    GameFixture fx(play, TAVLORIN_DATA_DIR, storage.path);
    fx.enter_room("room_halvik");
    long start = fx.world->frame_number();
    // A note laid in recording frame k lies under the tabs in song frame 319 + k.
    std::vector<std::pair<long, std::pair<int, bool>>> events;
    for (const Laid& l : laid) {
        // Each key is held for five frames around its note: the one laid in frame 40 goes down at
        // start + 357 and up at start + 362.
        events.push_back({start + 319 + l.room_frame - 2, {l.key, true}});
        events.push_back({start + 319 + l.room_frame + 3, {l.key, false}});
    }
    // Time must only go forward in the loop below, yet the list holds D's release (392 after
    // start) ahead of F's press (387). Stability keeps D before F where their frames are equal.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [at, ev] : events) {
        fx.run_until(at);
        if (ev.second)
            fx.key_down(ev.first);
        else
            fx.key_up(ev.first);
    }
    // Well past the last release at start + 453, so the final notes are behind the tabs when the
    // totals are read.
    fx.run_until(start + 319 + 200);
    EXPECT_EQ(fx.state().dapat, laid.size());
    EXPECT_EQ(fx.state().tinggal, 0);
}

}  // namespace
