// The camera, the floor and the scroll controller: what travels, how fast, and what stands still.
#include <gtest/gtest.h>

#include <map>

#include "game/core/instance_values.hpp"
#include "highway_support.hpp"

namespace {

using highway_test::lane_y;
using highway_test::SongRoom;

// Every kind the scroll controller drives that stands in the room, with its instance.
std::vector<std::pair<std::string, rt::Instance*>> driven(SongRoom& room) {
    // Each entry pairs an instance with the kind it had when collected. That name only labels
    // failures: the pointer is what the tests follow, so a tab that changes form later is still
    // tracked.
    std::vector<std::pair<std::string, rt::Instance*>> out;
    std::vector<std::string> kinds = {"obj_player", "object46"};
    // The flash form is left out on purpose of the list, so a tab that is flashing at this moment
    // is not collected. Tests that flash a tab have to watch it separately.
    for (const game::Lane& l : game::lane_table) {
        kinds.push_back(l.released);
        kinds.push_back(l.pressed);
    }
    // Not each room's world knows this kind, so it is looked up before it is asked for.
    if (room.world().find_kind("batas_akhir") != rt::no_kind) kinds.push_back("batas_akhir");
    for (const std::string& k : kinds)
        room.world().each(k, [&](rt::Instance& i) { out.push_back({k, &i}); });
    return out;
}

TEST(HighwayScroll, RunningMovesEveryDrivenObjectTwoPerFrameInStep) {
    SongRoom room(highway_test::chart_of({{"obj_green", -100, lane_y(0)}}));
    room.frame();
    room.start_play();
    room.fx->key_down(rt::key::D);  // one tab in its pressed form travels too
    room.frame();
    ASSERT_EQ(room.tab_form(2), "obj_tab_yellow2");

    auto objects = driven(room);
    // Camera, window and five tabs make seven. A batas_akhir in the room adds to that, so the
    // check is a lower bound.
    ASSERT_GE(objects.size(), 7u);  // camera, window, five tabs at least
    std::map<rt::Instance*, double> before;
    for (auto& [kind, inst] : objects) before[inst] = inst->x;
    const double camera_to_window = room.only("object46").x - room.only("obj_player").x;
    for (int frame = 1; frame <= 30; ++frame) {
        room.frame();
        // Measured from the starting place and not from the frame before, so a small error per
        // frame would add up and show. After 30 frames each object must be exactly 60 further on.
        for (auto& [kind, inst] : objects)
            ASSERT_DOUBLE_EQ(inst->x - before[inst], 2.0 * frame) << kind << " after " << frame << " frames";
    }
    EXPECT_DOUBLE_EQ(room.only("object46").x - room.only("obj_player").x, camera_to_window);
}

TEST(HighwayScroll, CameraStandsBehindItsPlaceByTheChosenDistance) {
    struct Case {
        const char* what;
        std::function<void(game::GameState&)> choose;
        double behind;
    };
    // The expected distance is 2 plus the number of each chosen setting: ccm3 gives 2 + 3 = 5, and
    // ccm2 with ccm4 gives 2 + 2 + 4 = 8. Only the exact value 1 chooses a setting, so ccm4 = 2
    // leaves the plain 2.
    const Case cases[] = {
        {"no distance chosen", [](game::GameState&) {}, 2},
        {"distance 1", [](game::GameState& s) { s.ccm1 = 1; }, 3},
        {"distance 3", [](game::GameState& s) { s.ccm3 = 1; }, 5},
        {"distance 5", [](game::GameState& s) { s.ccm5 = 1; }, 7},
        {"two chosen at once add up", [](game::GameState& s) { s.ccm2 = s.ccm4 = 1; }, 8},
        {"a value other than 1 counts as not chosen", [](game::GameState& s) { s.ccm4 = 2; }, 2},
    };
    for (const Case& c : cases) {
        // The choice is made in the hook that runs before the room is entered, because the camera
        // takes its place as the room starts. No frame is run afterwards, so what is checked is
        // the placement itself, before any travel.
        SongRoom room("", [&](game::Game& g) { c.choose(g.state); });
        rt::Instance& camera = room.only("obj_player");
        EXPECT_DOUBLE_EQ(camera.x, layout::camera_x - c.behind) << c.what;
        EXPECT_DOUBLE_EQ(camera.y, layout::camera_y) << c.what;
        EXPECT_DOUBLE_EQ(camera.value[values::z], 10) << c.what;
        EXPECT_DOUBLE_EQ(camera.value[values::zdirection], -0.2) << c.what;
    }
}

TEST(HighwayScroll, PauseStopsTheDrivenObjectsAndAFlashingTabWithThem) {
    SongRoom room;
    room.frame();
    room.start_play();
    room.run(5);
    // A hit turns the pressed tab into its flash form just before the pause.
    room.fx->key_down(rt::key::A);
    room.frame();
    room.world().change_kind(room.tab(0), "obj_tab_green3", rt::World::Change::quiet);
    room.state().jalan = 1;

    // Tab 0 is in its flash form here, so driven() passes it over and it is followed through its
    // own reference below.
    auto objects = driven(room);
    std::map<rt::Instance*, double> before;
    for (auto& [kind, inst] : objects) before[inst] = inst->x;
    rt::Instance& flash = room.tab(0);
    const double flash_x = flash.x;
    // Twelve frames outlast the flash, which runs for six, so the tab is watched both while it
    // flashes and after it has returned to its released form, all within one pause.
    for (int frame = 1; frame <= 12; ++frame) {
        room.frame();
        for (auto& [kind, inst] : objects)
            ASSERT_DOUBLE_EQ(inst->x, before[inst]) << kind << " moved while paused, frame " << frame;
        ASSERT_DOUBLE_EQ(flash.x, flash_x) << "the flashing tab moved while paused, frame " << frame;
    }
    EXPECT_EQ(room.tab_form(0), "obj_tab_green") << "the flash still runs out while paused";

    // Resuming: the first move is a plain 2, with nothing to catch up (the camera included), and
    // the tab that flashed is still in line with the others.
    room.state().jalan = 0;
    // Collected afresh because tab 0 is back in its released form and now belongs to the driven
    // objects. The old list would leave it out.
    objects = driven(room);
    for (auto& [kind, inst] : objects) before[inst] = inst->x;
    room.frame();
    for (auto& [kind, inst] : objects) EXPECT_DOUBLE_EQ(inst->x - before[inst], 2) << kind << " on resuming";
    for (int lane = 1; lane < 5; ++lane) EXPECT_DOUBLE_EQ(room.tab(lane).x, room.tab(0).x) << "lane " << lane;
}

TEST(HighwayScroll, AFlashingTabKeepsPaceWhileTheSongRuns) {
    SongRoom room;
    room.frame();
    room.start_play();
    room.run(3);
    room.fx->key_down(rt::key::G);
    room.frame();
    room.world().change_kind(room.tab(4), "obj_tab_orange3", rt::World::Change::quiet);
    // Ten frames cover the six of the flash and the first few after it, so the pace is checked
    // across the change back too. Tab 0 stays released throughout and serves as the measure.
    for (int frame = 1; frame <= 10; ++frame) {
        room.frame();
        ASSERT_DOUBLE_EQ(room.tab(4).x, room.tab(0).x) << "frame " << frame << ", " << room.tab_form(4);
    }
    EXPECT_EQ(room.tab_form(4), "obj_tab_orange");
}

TEST(HighwayScroll, FloorAndNotesNeverMove) {
    SongRoom room(highway_test::chart_of({{"obj_green", -150, lane_y(0)},
                                          {"hijau_panjang", -120, lane_y(0)},
                                          {"garis_hijau", -110, lane_y(0)}}));
    room.frame();
    room.start_play();
    // only() also fails the test if one of these kinds stands in the room more than once.
    std::vector<rt::Instance*> still{&room.only("obj_lantai"), &room.only("obj_green"), &room.only("hijau_panjang"),
                                     &room.only("garis_hijau")};
    // Even something that tries to push them is stopped by their own step.
    for (rt::Instance* i : still) i->hspeed = 5;
    // The places are read once, before the three rounds, so a slip in one round would still show
    // in the later ones. Left alone, a speed of 5 would carry a thing 20 in each round of four
    // frames.
    std::vector<double> xs;
    for (rt::Instance* i : still) xs.push_back(i->x);
    // Running, paused and running again: the value of jalan must make no difference to them.
    for (double jalan : {0.0, 1.0, 0.0}) {
        room.state().jalan = jalan;
        room.run(4);
        for (size_t i = 0; i < still.size(); ++i) EXPECT_DOUBLE_EQ(still[i]->x, xs[i]) << i << " jalan " << jalan;
    }
}

TEST(HighwayScroll, CameraLooksAlongTheHighwayAndDrawsFirst) {
    SongRoom room;
    room.frame();
    room.start_play();
    room.run(3);
    rt::Instance& camera = room.only("obj_player");
    auto* r = room.fx->renderer;
    // The frame starts with the view's own projection; the camera's is the first one set after.
    ASSERT_GE(r->projections.size(), 2u);
    const rt::gfx::ProjectionCall& p = r->projections[1];
    ASSERT_TRUE(p.perspective);
    // In order: the eye, the point looked at, the up vector, the angle and the aspect. The point
    // lies one ahead along x, and 22.8 is the eye's 23 lowered by the zdirection of -0.2.
    const std::vector<double> expected = {camera.x, camera.y, 23, camera.x + 1, camera.y, 22.8, 0, 0, 1, 60, 640.0 / 960.0};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(p.args[i], expected[i], 1e-9) << "argument " << i;
    // The near plane has to lie in front of the eye: a perspective projection has no usable depth
    // with a near distance of zero.
    EXPECT_GT(p.args[11], 0);
    EXPECT_GE(p.args[12], 2000) << "the far end of the floor must stay in view";

    const auto& s = r->switches();
    EXPECT_TRUE(s.in_3d);
    EXPECT_TRUE(s.depth_test);
    EXPECT_FALSE(s.lighting);
    EXPECT_FALSE(s.culling);
    EXPECT_TRUE(s.shading_smooth);
    EXPECT_TRUE(s.texture_interpolation);
    EXPECT_TRUE(s.alpha_blend);
}

TEST(HighwayScroll, CameraTurnsWithItsDirectionOfMotion) {
    SongRoom room;
    room.frame();
    // Only the loading screen is lifted. start_play() would also bring the scroll controller,
    // which moves the camera forward, while this test needs the direction to stay as set.
    room.lift_loading_screen();
    rt::Instance& camera = room.only("obj_player");
    camera.direction = 180;  // after moving backward
    room.frame();
    const auto& p = room.fx->renderer->projections.at(1);
    // Direction 180 puts the point looked at one behind in x and leaves y alone. The sine of a
    // half turn is not exactly zero in floating point, hence the tolerance.
    EXPECT_NEAR(p.args[3], camera.x - 1, 1e-9);
    EXPECT_NEAR(p.args[4], camera.y, 1e-9);
}

TEST(HighwayScroll, FloorIsTheTexturedFretBoardToTheRoomsEnd) {
    SongRoom room;
    room.lift_loading_screen();
    room.frame();
    rt::Instance& floor = room.only("obj_lantai");
    std::vector<rt::gfx::PrimitiveDraw> floors;
    for (const auto& d : room.fx->renderer->primitives)
        if (d.kind == rt::gfx::Primitive::floor && d.texture == game::floor_texture) floors.push_back(d);
    // The whole floor is one primitive with a repeated texture, not a row of tiles.
    ASSERT_EQ(floors.size(), 1u);
    const auto& d = floors[0];
    EXPECT_DOUBLE_EQ(d.x1, floor.x + 12.5);
    EXPECT_DOUBLE_EQ(d.y1, floor.y + 18.5);
    EXPECT_DOUBLE_EQ(d.z1, -1);
    EXPECT_DOUBLE_EQ(d.x2, layout::song_room_width);
    EXPECT_DOUBLE_EQ(d.y2, floor.y - 22.5);
    EXPECT_DOUBLE_EQ(d.z2, 0);
    // One repeat for every 50 of the room's full width, though the floor itself begins 12.5 past
    // its instance.
    EXPECT_DOUBLE_EQ(d.hrepeat, layout::song_room_width / 50);
    EXPECT_DOUBLE_EQ(d.vrepeat, 1);
    EXPECT_EQ(d.colour, rt::colour_white);
    EXPECT_DOUBLE_EQ(d.alpha, 1);
    // In world coordinates: no transform left over from whatever drew before.
    const auto p = d.transform.transform_point(1, 2, 3);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 3, 1e-12);
}

}  // namespace

namespace {

TEST(HighwayScroll, TheSongsStartSetsTheHighwayGoing) {
    SongRoom room;
    rt::Instance& camera = room.only("obj_player");
    const double placed = camera.x;
    int frames = 0;
    // The limit of 400 lets a starter that never hands over fail the checks below instead of
    // hanging the test.
    while (room.world().count("diujung_jalan2") == 0 && frames < 400) {
        if (frames == 200) room.fx->key_down(rt::key::A);  // lanes take no input while loading
        room.frame();
        ++frames;
        // The controller already moves the camera in the frame it appears, so the standstill
        // checks must be skipped for that frame.
        if (room.world().count("diujung_jalan2") > 0) break;
        ASSERT_DOUBLE_EQ(camera.x, placed) << "the highway stands still while the song loads, frame " << frames;
        ASSERT_EQ(room.tab_form(0), "obj_tab_green") << "frame " << frames;
    }
    EXPECT_NEAR(frames, 320, 1) << "the starter hands over to the scroll controller";
    EXPECT_DOUBLE_EQ(camera.x, placed + 2) << "moving from the controller's first step";
    ASSERT_EQ(room.world().count("control_tombol"), 1);
    // With the kind known to this room, driven() takes its optional branch, and any batas_akhir
    // standing there is measured along with the rest.
    ASSERT_NE(room.world().find_kind("batas_akhir"), rt::no_kind);

    auto objects = driven(room);
    std::map<rt::Instance*, double> before;
    for (auto& [kind, inst] : objects) before[inst] = inst->x;
    for (int frame = 1; frame <= 20; ++frame) {
        room.frame();
        for (auto& [kind, inst] : objects)
            ASSERT_DOUBLE_EQ(inst->x - before[inst], 2.0 * frame) << kind << " after " << frame << " frames";
    }
}

}  // namespace
