// The engine's frame semantics, on small made-up kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/keys.hpp"

namespace {

using rt::Frame;
using rt::Instance;
using rt::InputEvent;
using Change = rt::World::Change;

// A world with no game in it: tests define their own kinds and rooms.
struct Bench {
    // The order of these members matters: the kit is built on the storage path and the world on
    // the kit's services, so each must exist before the next and outlive it.
    testing_support::TempDir storage;
    rt::HeadlessKit kit{"/nonexistent-data", storage.path};
    rt::World world{kit.services(), 7};
    // Handlers in the tests write to log themselves, while lines receives what the kit's trace
    // emits through the sink set below.
    std::vector<std::string> log;
    std::vector<std::string> lines;

    Bench() {
        kit.trace.set_sink([this](const std::string& l) { lines.push_back(l); });
        kit.assets.add_sprite({"spr4", 4, 10, 10, 0, 0});
    }
    // Kinds must be defined before this is called, because it finishes the definitions and starts
    // the room at once. The placed instances are created, and their create handlers run, before
    // the first frame. The empty room "other" is there as somewhere to go.
    void room(std::vector<rt::Placement> placements, std::function<void(Frame&)> start = {}) {
        world.define_room({.name = "r", .instances = std::move(placements), .start_code = std::move(start)});
        world.define_room({.name = "other"});
        world.finish_definitions();
        world.start("r");
    }
    void frame(std::vector<InputEvent> ev = {}) { world.run_frame(ev); }
    std::string at(long f) const { return "@" + std::to_string(f); }
};

// One instance has a handler for each stage and logs its position in two of them, so the log shows
// both the order of the stages and where between them motion happens.
TEST(EngineFrame, StagesRunInOrderWithinAFrame) {
    Bench b;
    b.world.define({.name = "target", .mask = rt::Box{-5, -5, 5, 5}});
    b.world.define({.name = "probe",
                    .mask = rt::Box{-1, -1, 1, 1},
                    .on_create = [](Frame&, Instance& self) {
                        // Set at creation, before frame 0, a timer of 1 fires in frame 1, which is
                        // the frame whose log is checked.
                        self.set_timer(0, 1);
                        self.hspeed = 1;
                    },
                    .on_timer = [&](Frame&, Instance&, int) { b.log.push_back("timer"); },
                    .on_step = [&](Frame&, Instance& self) { b.log.push_back("step x=" + std::to_string(int(self.x))); },
                    .on_key_press = [&](Frame&, Instance&, int) { b.log.push_back("press"); },
                    .overlaps = {{"target",
                                  [&](Frame&, Instance& self, Instance&) {
                                      b.log.push_back("overlap x=" + std::to_string(int(self.x)));
                                  }}},
                    .draw = [&](Frame&, Instance&) { b.log.push_back("draw"); }});
    // The probe moves from 8 to 9 in frame 0. In frame 1 its step still sees 9, then it moves, and
    // the overlap handler sees 10.
    b.room({{"target", 10, 0}, {"probe", 8, 0}});
    b.frame();
    // Frame 0 logs its own step, overlap and draw, which would otherwise stand ahead of the
    // entries compared below.
    b.log.clear();
    b.frame({{InputEvent::Type::key_down, rt::key::A}});
    EXPECT_EQ(b.log, (std::vector<std::string>{"timer", "press", "step x=9", "overlap x=10", "draw"}));
}

TEST(EngineFrame, TimerFiresExactlyNFramesLaterOnce) {
    struct Case { int set_at; int n; };
    // A timer set to n in the step of frame s is due in frame s + n: the pair 3 and 2 gives frame
    // 5, the pair 2 and 30 gives frame 32.
    for (Case c : {Case{0, 1}, Case{0, 5}, Case{3, 2}, Case{2, 30}}) {
        Bench b;
        std::vector<long> fired;
        b.world.define({.name = "t",
                        .on_timer = [&](Frame& f, Instance&, int) { fired.push_back(f.frame_number()); },
                        .on_step = [&](Frame& f, Instance& self) {
                            if (f.frame_number() == c.set_at) self.set_timer(0, c.n);
                        }});
        b.room({{"t", 0, 0}});
        // Ten frames are run past the due one, so a timer that fired again soon after would add a
        // second entry and fail the comparison.
        for (int i = 0; i < c.set_at + c.n + 10; ++i) b.frame();
        EXPECT_EQ(fired, std::vector<long>{c.set_at + c.n}) << "set at " << c.set_at << " to " << c.n;
    }
}

// Timer 0 fires in frame 2 and sets timer 1 to 3 from within the timer stage. If the new timer
// were counted down in that same stage it would fire in frame 4; the expected frame is 5.
TEST(EngineFrame, TimerSetWhileTimersFireCountsFromTheNextFrame) {
    Bench b;
    std::vector<std::string> fired;
    b.world.define({.name = "chain",
                    .on_create = [](Frame&, Instance& self) { self.set_timer(0, 2); },
                    .on_timer = [&](Frame& f, Instance& self, int n) {
                        fired.push_back(std::to_string(n) + b.at(f.frame_number()));
                        if (n == 0) self.set_timer(1, 3);
                    }});
    b.room({{"chain", 0, 0}});
    for (int i = 0; i < 8; ++i) b.frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"0@2", "1@5"}));
}

TEST(EngineMotion, FrictionComesBeforeSpeedAndDirectionFollowsSign) {
    Bench b;
    // The step handler sets the speed afresh each frame, so friction takes 0.2 off it once and
    // never builds up: 2.2 becomes 2.0 before the instance moves.
    b.world.define({.name = "cam", .on_create = [](Frame&, Instance& self) { self.friction = 0.2; },
                    .on_step = [](Frame& f, Instance& self) { self.hspeed = f.frame_number() < 3 ? 2.2 : -2.2; }});
    b.room({{"cam", 100, 0}});
    Instance* cam = b.world.first("cam");
    b.frame();
    // Moving before friction would give 102.2 here.
    EXPECT_DOUBLE_EQ(cam->x, 102);
    EXPECT_EQ(cam->direction, 0);
    b.frame();
    b.frame();
    EXPECT_DOUBLE_EQ(cam->x, 106);
    b.frame();
    // Frame 3 is the first to set -2.2. Friction works toward zero from either side, so the move
    // is -2.0, from 106 to 104, and the direction turns to 180.
    EXPECT_DOUBLE_EQ(cam->x, 104);
    EXPECT_EQ(cam->direction, 180);
}

// The same instance is carried over, not replaced: the pointer taken before the change is used for
// the checks after it. What belongs to the kind, such as the mask and the counts by name, follows
// the new kind.
TEST(EngineKinds, ChangeOfKindKeepsStateAndRunsHandlersOnlyWhenAsked) {
    for (Change how : {Change::quiet, Change::perform}) {
        Bench b;
        std::vector<std::string> calls;
        b.world.define({.name = "a", .on_destroy = [&](Frame&, Instance&) { calls.push_back("a destroyed"); }});
        b.world.define({.name = "b", .mask = rt::Box{0, 0, 4, 4},
                        .on_create = [&](Frame&, Instance&) { calls.push_back("b created"); }});
        b.room({{"a", 5, 6}});
        Instance* inst = b.world.first("a");
        inst->hspeed = 3;
        inst->value[2] = 42;
        inst->set_timer(4, 9);
        b.world.change_kind(*inst, "b", how);
        EXPECT_EQ(inst->x, 5);
        EXPECT_EQ(inst->y, 6);
        EXPECT_EQ(inst->hspeed, 3);
        EXPECT_EQ(inst->value[2], 42);
        // No frame has run since the timer was set, so it must still hold its full 9.
        EXPECT_EQ(inst->timer[4], 9);
        EXPECT_EQ(b.world.kind_name(inst->kind), "b");
        EXPECT_EQ(b.world.count("a"), 0);
        EXPECT_EQ(b.world.count("b"), 1);
        // Kind a has no mask, so this one can only have come from b.
        EXPECT_TRUE(inst->has_mask);
        // With perform, the old kind's destroy handler runs before the new kind's create handler;
        // with quiet, neither runs.
        if (how == Change::perform)
            EXPECT_EQ(calls, (std::vector<std::string>{"a destroyed", "b created"}));
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST(EngineOverlap, HandlersWrittenAgainstAGroupMeetEveryMember) {
    Bench b;
    std::vector<std::string> met;
    b.world.define({.name = "n1", .mask = rt::Box{0, 0, 2, 2}, .groups = {"notes"}});
    b.world.define({.name = "n2", .mask = rt::Box{0, 0, 2, 2}, .groups = {"notes"}});
    b.world.define({.name = "far", .mask = rt::Box{0, 0, 2, 2}, .groups = {"notes"}});
    b.world.define({.name = "tab", .mask = rt::Box{0, 0, 10, 10},
                    .overlaps = {{"notes", [&](Frame& f, Instance&, Instance& o) {
                        met.push_back(f.kind_name(o.kind));
                    }}}});
    // The placement differs from the order of definition on purpose: n1 is defined first but n2 is
    // placed first, so the expected list tells creation order from definition order. The tab
    // covers 0 to 10, which leaves out the one at 50.
    b.room({{"n2", 3, 3}, {"tab", 0, 0}, {"n1", 1, 1}, {"far", 50, 50}});
    b.frame();
    EXPECT_EQ(met, (std::vector<std::string>{"n2", "n1"}));  // creation order, only those touching
}

TEST(EngineOverlap, AnInstanceThatChangesKindMeetsNothingMoreThatFrame) {
    Bench b;
    int hits = 0;
    b.world.define({.name = "note", .mask = rt::Box{0, 0, 2, 2}});
    // The new kind keeps the same large box, so the second note still lies under the instance
    // after the change. Geometry therefore cannot be what stops the second meeting.
    b.world.define({.name = "spent", .mask = rt::Box{0, 0, 10, 10}});
    b.world.define({.name = "tab", .mask = rt::Box{0, 0, 10, 10},
                    .overlaps = {{"note", [&](Frame& f, Instance& self, Instance& o) {
                        ++hits;
                        f.destroy(o);
                        f.change_kind(self, "spent", Change::quiet);
                    }}}});
    b.room({{"note", 1, 1}, {"note", 2, 2}, {"tab", 0, 0}});
    b.frame();
    // Both notes touch the tab, but the first meeting changes its kind, so the second note is
    // neither met nor destroyed.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(b.world.count("note"), 1);
}

TEST(EngineDeactivation, SleepingInstancesTakePartInNothingUntilWoken) {
    Bench b;
    int steps = 0, draws = 0, timers = 0, overlaps = 0;
    b.world.define({.name = "sleeper",
                    .mask = rt::Box{0, 0, 2, 2},
                    .on_create = [](Frame&, Instance& self) { self.set_timer(0, 1); },
                    .on_timer = [&](Frame&, Instance&, int) { ++timers; },
                    .on_step = [&](Frame&, Instance&) { ++steps; },
                    .draw = [&](Frame&, Instance&) { ++draws; }});
    b.world.define({.name = "toucher", .mask = rt::Box{-100, -100, 100, 100},
                    .overlaps = {{"sleeper", [&](Frame&, Instance&, Instance&) { ++overlaps; }}}});
    b.room({{"sleeper", 10, 0}, {"sleeper", 500, 0}, {"toucher", 0, 0}});
    // Put to sleep before any frame has run, so the timers still stand at 1 and would fire in the
    // first of the five frames if sleep did not hold them.
    b.world.deactivate_kind("sleeper");
    for (int i = 0; i < 5; ++i) b.frame();
    // The counters only go up, so a zero sum means that each of them is zero.
    EXPECT_EQ(steps + draws + timers + overlaps, 0);
    // count leaves sleeping instances out; sleeping_count is where they show.
    EXPECT_EQ(b.world.count("sleeper"), 0);
    EXPECT_EQ(b.world.sleeping_count(), 2u);

    // A region that reaches only the first one's box wakes only it; its timer goes on where it stood.
    b.world.activate_region(-20, -5, 31, 10);  // up to x = 11, the first box spans 10..12
    EXPECT_EQ(b.world.count("sleeper"), 1);
    b.frame();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(overlaps, 1);
    // The timer fires in the first frame awake: its remaining 1 was neither used up nor lost
    // during the five frames asleep.
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(b.world.sleeping_count(), 1u);
}

// Each of the two distant instances misses the first region along one axis alone, so a test of x
// or of y by itself would wake too many.
TEST(EngineDeactivation, RegionMustReachTheBoxAcrossToo) {
    Bench b;
    b.world.define({.name = "s", .mask = rt::Box{-1, -1, 1, 1}});
    b.room({{"s", 0, 0}, {"s", 0, 100}, {"s", 300, 0}});
    b.world.deactivate_kind("s");
    // The arguments are left, top, width and height, so this covers -50 to 50 both ways and
    // reaches just the instance at the origin.
    b.world.activate_region(-50, -50, 100, 100);
    EXPECT_EQ(b.world.count("s"), 1);
    // Now y runs from 50 to 150, which wakes the instance at y = 100. The first stays awake
    // although it lies outside, and the one at x = 300 sleeps on.
    b.world.activate_region(-50, 50, 100, 100);
    EXPECT_EQ(b.world.count("s"), 2);
}

TEST(EngineDeactivation, DestroyingASleepingInstanceTakesItOutOfTheIndex) {
    Bench b;
    b.world.define({.name = "s", .mask = rt::Box{-1, -1, 1, 1}});
    b.room({{"s", 0, 0}, {"s", 10, 0}, {"s", 20, 0}});
    b.world.deactivate_kind("s");
    // each_instance also visits sleepers, which is how they can be destroyed without being woken.
    b.world.each_instance("s", [&](Instance& i) {
        if (i.x == 0) b.world.destroy(i);
        if (i.x == 20) {
            // Its position no longer matches the one it fell asleep at, so taking it out of the
            // index must not depend on the current x.
            i.x = 35;  // a tool moved it while it slept
            b.world.destroy(i);
        }
    });
    b.frame();
    EXPECT_EQ(b.world.sleeping_count(), 1u);
    // The region spans x from -50 to 50, which holds 0, 10 and 35 alike. An entry left behind for
    // a destroyed instance would be woken here and counted.
    b.world.activate_region(-50, -50, 100, 100);
    EXPECT_EQ(b.world.count("s"), 1);
    EXPECT_EQ(b.world.first("s")->x, 10);
}

TEST(EngineRooms, RoomChangeTakesEffectWhenTheHandlerReturns) {
    Bench b;
    std::vector<std::string> seen;
    b.world.define({.name = "leaver", .on_step = [&](Frame& f, Instance& self) {
                        // The request is only noted here: the room's name on the next line is
                        // still the old one, and the room end handler later sees the x of 99 set
                        // after it.
                        f.goto_room("other");
                        seen.push_back("after goto in " + f.room().name);
                        self.x = 99;  // the rest of the handler still runs on the old room
                    },
                    .on_room_end = [&](Frame&, Instance& self) { seen.push_back("room end x=" + std::to_string(int(self.x))); }});
    b.world.define({.name = "later", .on_step = [&](Frame&, Instance&) { seen.push_back("later stepped"); }});
    b.room({{"leaver", 0, 0}, {"later", 0, 0}});
    b.frame();
    // The instance placed second never steps, so the change happens between two handlers of the
    // same stage and not at the end of the frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"after goto in r", "room end x=99"}));
    EXPECT_EQ(b.world.room().name, "other");
    EXPECT_EQ(b.world.count("leaver"), 0);
}

TEST(EngineRooms, InstancesActInCreationOrderAndNewOnesFromTheNextStage) {
    Bench b;
    std::vector<std::string> order;
    b.world.define({.name = "child", .on_step = [&](Frame&, Instance& self) { order.push_back("child" + std::to_string(self.id)); }});
    b.world.define({.name = "parent", .on_step = [&](Frame& f, Instance& self) {
                        order.push_back("parent" + std::to_string(self.id));
                        // Limited to frame 0, so there are exactly two children and the second
                        // frame's list has four entries.
                        if (f.frame_number() == 0) f.create("child", 0, 0);
                    }});
    b.room({{"parent", 0, 0}, {"parent", 0, 0}});
    b.frame();
    EXPECT_EQ(order.size(), 2u);  // the children created during the step stage wait for the next one
    order.clear();
    b.frame();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].substr(0, 6), "parent");
    EXPECT_EQ(order[1].substr(0, 6), "parent");
    EXPECT_EQ(order[2].substr(0, 5), "child");
    // This compares text, so it shows the order of the ids only while both have the same number of
    // digits.
    EXPECT_LT(order[2], order[3]);
}

TEST(EngineInput, TouchInsideTwoRegionsPressesBothKeysOnce) {
    Bench b;
    std::vector<std::string> keys;
    b.world.define({.name = "listener",
                    .on_key_press = [&](Frame&, Instance&, int k) { keys.push_back("+" + std::to_string(k)); },
                    .on_key_release = [&](Frame&, Instance&, int k) { keys.push_back("-" + std::to_string(k)); }});
    b.room({{"listener", 0, 0}}, [](Frame& f) {
        // The first region covers x 380 to 470 and y 550 to 1050, the second x 440 to 550 and y
        // 640 to 840. The touch at 460, 700 lies in both.
        f.add_touch_region({380, 550, 90, 500, rt::key::F});
        f.add_touch_region({440, 640, 110, 200, rt::key::T});
        f.add_touch_region({380, 550, 90, 500, rt::key::F});  // the same again: no second press
    });
    b.frame({{InputEvent::Type::touch_down, 0, 3, 460, 700}});
    b.frame({{InputEvent::Type::key_down, rt::key::F}});  // the keyboard holding the same key adds nothing
    // A key stays down while something still holds it. Lifting the finger releases T at once, but
    // F is also held by the keyboard and is let go only with the key event of the next frame.
    b.frame({{InputEvent::Type::touch_up, 0, 3, 460, 700}});
    b.frame({{InputEvent::Type::key_up, rt::key::F}});
    EXPECT_EQ(keys, (std::vector<std::string>{"+70", "+84", "-84", "-70"}));
}

// A key or finger that goes down and up again between two frames is held through the frame in
// which it went down (its input, step and overlap stages) and let go in the next.
TEST(EngineInput, APressAndReleaseWithinOneFrameIsHeldThroughThatFrame) {
    Bench b;
    b.world.define({.name = "listener",
                    .mask = rt::Box{0, 0, 640, 960},
                    .on_step = [&](Frame& f, Instance&) {
                        if (f.key_down(rt::key::A)) b.log.push_back(b.at(f.frame_number()) + " step A");
                        if (f.key_down(rt::key::F)) b.log.push_back(b.at(f.frame_number()) + " step F");
                    },
                    .on_key_press = [&](Frame& f, Instance&, int k) {
                        b.log.push_back(b.at(f.frame_number()) + " +" + std::to_string(k));
                    },
                    .on_key_release = [&](Frame& f, Instance&, int k) {
                        b.log.push_back(b.at(f.frame_number()) + " -" + std::to_string(k));
                    },
                    .on_tap = [&](Frame& f, Instance&) { b.log.push_back(b.at(f.frame_number()) + " tap"); }});
    b.room({{"listener", 0, 0}}, [](Frame& f) { f.add_touch_region({380, 550, 90, 500, rt::key::F}); });
    using T = InputEvent::Type;
    // An empty frame 0 makes the numbers in the log match the frame comments beside the calls.
    b.frame();  // 0
    b.frame({{T::key_down, rt::key::A}, {T::key_up, rt::key::A}});  // 1: a quick key press
    b.frame();                                                      // 2
    // 3: a quick touch in a lane's region, and the quick key again: what follows a waiting release
    // of the same finger waits with it, in order
    b.frame({{T::touch_down, 0, 2, 400, 700},
             {T::touch_up, 0, 2, 400, 700},
             {T::touch_move, 0, 2, 410, 700},
             {T::key_down, rt::key::A},
             {T::key_up, rt::key::A}});
    b.frame();  // 4
    b.frame();  // 5
    // Presses are handled before the step stage, so both keys read as down in frame 3's step. The
    // log then has the order of the two checks in the handler, A before F, and not the order of
    // the presses.
    EXPECT_EQ(b.log, (std::vector<std::string>{"@1 +65", "@1 step A", "@2 -65",
                                               "@3 +70", "@3 +65", "@3 step A", "@3 step F",
                                               "@4 -70", "@4 -65", "@4 tap"}));
    EXPECT_EQ(b.world.touch(2).x, 400) << "a move after a lift changes nothing";
    // Neither key may remain held once the delayed releases have been handed out.
    EXPECT_FALSE(b.world.key_down(rt::key::A));
    EXPECT_FALSE(b.world.key_down(rt::key::F));
}

TEST(EngineInput, TapReachesTheInstanceUnderTheReleaseWhereverItBegan) {
    Bench b;
    int taps = 0;
    b.world.define({.name = "button", .mask = rt::Box{0, 0, 100, 50}, .on_tap = [&](Frame&, Instance&) { ++taps; }});
    // At 200, 400 the button's box covers x 200 to 300 and y 400 to 450.
    b.room({{"button", 200, 400}});
    b.frame({{InputEvent::Type::touch_down, 0, 0, 10, 10}});
    b.frame({{InputEvent::Type::touch_move, 0, 0, 250, 420}});
    // Sliding onto the button is not a tap; the finger has to be lifted there.
    EXPECT_EQ(taps, 0);
    b.frame({{InputEvent::Type::touch_up, 0, 0, 250, 420}});
    EXPECT_EQ(taps, 1);
    b.frame({{InputEvent::Type::touch_down, 0, 0, 250, 420}});
    b.frame({{InputEvent::Type::touch_up, 0, 0, 10, 10}});
    // The reverse case: this touch begins on the button and is lifted at 10, 10, so the count
    // stays at 1.
    EXPECT_EQ(taps, 1);
}

TEST(EngineAnimation, AnimationEndFiresWhenTheLastSubImagePasses) {
    Bench b;
    std::vector<long> ends;
    b.world.define({.name = "anim", .sprite = "spr4", .image_speed = 0.5,
                    .on_animation_end = [&](Frame& f, Instance&) { ends.push_back(f.frame_number()); }});
    b.room({{"anim", 0, 0}});
    // After frame f the image has advanced by 0.5 * (f + 1), which reaches 4 in frame 7 and 8 in
    // frame 15. Seventeen frames take in both ends and stop short of a third in frame 23.
    for (int i = 0; i < 17; ++i) b.frame();
    EXPECT_EQ(ends, (std::vector<long>{7, 15}));  // 4 sub-images at half a sub-image per frame
}

TEST(EngineDeterminism, SameSeedAndInputGiveTheSameTrace) {
    // Each run builds its own folder, kit and world, so the seed is the one thing that can differ
    // between two runs.
    auto run = [](uint64_t seed) {
        testing_support::TempDir dir;
        rt::HeadlessKit kit{"/nonexistent-data", dir.path};
        std::vector<std::string> lines;
        kit.trace.set_sink([&](const std::string& l) { lines.push_back(l); });
        rt::World w{kit.services(), seed};
        w.define({.name = "roller", .on_step = [](Frame& f, Instance&) {
                      // Puts a random number into a call that the trace records, so the captured
                      // lines depend on the generator.
                      f.haptics().play(f.random().below(1000));
                  }});
        w.define_room({.name = "r", .instances = {{"roller", 0, 0}}});
        w.finish_definitions();
        w.start("r");
        for (int i = 0; i < 20; ++i) w.run_frame({});
        return lines;
    };
    EXPECT_EQ(run(5), run(5));
    // Guards the comparison above, which two empty or constant traces would also pass. Twenty
    // draws below 1000 make a chance match between the seeds negligible.
    EXPECT_NE(run(5), run(6));
}

TEST(EngineDefinitions, UnknownNamesFailAtStartUp) {
    Bench b;
    // define accepts the unknown name, since the kind might still be defined later; the check is
    // left to finish_definitions. The bench's room helper is not used because it would go on to
    // start the world.
    b.world.define({.name = "x", .overlaps = {{"nothing_by_this_name", [](Frame&, Instance&, Instance&) {}}}});
    b.world.define_room({.name = "r"});
    EXPECT_THROW(b.world.finish_definitions(), std::logic_error);
}

// A kind a handler names is looked up once, when the definitions are finished: a misspelt name
// stops the game there, naming itself, before any frame runs; a good one is what the handler uses.
TEST(EngineDefinitions, KindsNamedInHandlersAreFoundAtStartUp) {
    {
        Bench b;
        // Misspelt on purpose. Asking for the reference does not throw, as the kind may be defined
        // later.
        const rt::KindRef spark = b.world.kind_ref("sprak");
        b.world.define({.name = "spark"});
        b.world.define({.name = "flint", .on_create = [spark](Frame& f, Instance&) { f.create(spark, 0, 0); }});
        b.world.define_room({.name = "r"});
        // Caught by hand rather than with EXPECT_THROW, so that the message can be searched for
        // the bad name.
        try {
            b.world.finish_definitions();
            ADD_FAILURE() << "a misspelt kind passed";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("sprak"), std::string::npos) << e.what();
        }
    }
    Bench b;
    // Named before it is defined, as a handler may name a kind of a family registered later.
    const rt::KindRef spark = b.world.kind_ref("spark");
    EXPECT_THROW((void)spark.id(), std::logic_error) << "no id before the definitions are finished";
    b.world.define({.name = "flint", .on_create = [spark](Frame& f, Instance&) {
                        // The handler holds a copy of the reference made before the definitions
                        // were finished, so copies too must come to know the id.
                        f.create(spark, 1, 2);
                        f.create(spark, 3, 4);
                    }});
    b.world.define({.name = "spark"});
    b.room({{"flint", 0, 0}});
    EXPECT_EQ(spark.id(), b.world.kind("spark"));
    // Both were created by flint's create handler while the room started; no frame has been run.
    EXPECT_EQ(b.world.count(spark), 2);
    ASSERT_NE(b.world.first(spark), nullptr);
    EXPECT_EQ(b.world.first(spark)->x, 1) << "the first created";
}

// A group a handler walks over is found once too: a misspelt one stops the game at start with its
// name; a good one walks its kinds' instances in creation order across the kinds, and a kind's own
// name stands for the kind alone.
TEST(EngineDefinitions, GroupsNamedInHandlersAreFoundAtStartUp) {
    {
        Bench b;
        // The kinds below spell the group "notes", so this name matches neither a group nor a
        // kind.
        const rt::GroupRef notes = b.world.group_ref("ntoes");
        b.world.define({.name = "n1", .groups = {"notes"}});
        b.world.define_room({.name = "r"});
        try {
            b.world.finish_definitions();
            ADD_FAILURE() << "a misspelt group passed";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("ntoes"), std::string::npos) << e.what();
        }
    }
    Bench b;
    // A group reference made from a kind's name stands for that single kind, which the second walk
    // below relies on.
    const rt::GroupRef notes = b.world.group_ref("notes"), only_n2 = b.world.group_ref("n2");
    const rt::KindRef n1 = b.world.kind_ref("n1"), n2 = b.world.kind_ref("n2");
    EXPECT_THROW((void)notes.kinds(), std::logic_error) << "no kinds before the definitions are finished";
    b.world.define({.name = "n1", .mask = rt::Box{0, 0, 2, 2}, .groups = {"notes"}});
    b.world.define({.name = "n2", .mask = rt::Box{0, 0, 2, 2}, .groups = {"notes"}});
    b.world.define({.name = "probe", .mask = rt::Box{0, 0, 2, 2}});
    // The two kinds are interleaved, so a walk that took one kind after the other would give 10,
    // 30, 20. The probe covers 31 to 33, the n2 at 30 covers 30 to 32 and the n1 at 20 covers 20
    // to 22.
    b.room({{"n2", 10, 0}, {"n1", 20, 0}, {"n2", 30, 0}, {"probe", 31, 0}});
    std::vector<double> xs;
    b.world.each(notes, [&](Instance& i) { xs.push_back(i.x); });
    EXPECT_EQ(xs, (std::vector<double>{10, 20, 30})) << "creation order across the group's kinds";
    // The list is shared by both walks and must be emptied between them.
    xs.clear();
    b.world.each(only_n2, [&](Instance& i) { xs.push_back(i.x); });
    EXPECT_EQ(xs, (std::vector<double>{10, 30}));
    Instance* probe = b.world.first("probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(b.world.overlaps_any(*probe, notes));
    EXPECT_TRUE(b.world.overlaps_any(*probe, n2)) << "the n2 at 30 reaches the probe at 31";
    EXPECT_FALSE(b.world.overlaps_any(*probe, n1)) << "the n1 at 20 does not";
    // The position is written directly and no frame is run, so the check that follows must work
    // from where the instance is now.
    probe->x = 100;
    EXPECT_FALSE(b.world.overlaps_any(*probe, notes));
}

}  // namespace

namespace {

// Each press keeps when in its frame it happened, for a judge on time: the script's fraction, a
// window's age counted back from the input's time, and a press that waited for the next frame.
TEST(EngineInput, APressKeepsWhenInItsFrameItHappened) {
    Bench b;
    b.world.define({.name = "k"});
    b.room({{"k", 0, 0}});
    // Added to the running world instead of in the room's start code; a touch at 10, 10 falls
    // inside it and presses D.
    b.world.add_touch_region({0, 0, 100, 100, rt::key::D});
    const int A = rt::key::A, S = rt::key::S, D = rt::key::D;
    // The events of two consecutive frames, the key to ask about, and the expected moment of its
    // press in frames, measured from the start of the frame that handled it. A negative value lies
    // before that start.
    struct Case {
        const char* what;
        std::vector<InputEvent> first, second;
        int key;
        double at_frames;
    };
    // An age of 0.010 s at 30 frames a second is 0.3 of a frame, hence -0.3. In the last case the
    // release waits for the next frame and the second press waits behind it, so its 0.7 becomes
    // 0.7 - 1 = -0.3.
    const Case cases[] = {
        {"a scripted fraction", {{.type = InputEvent::Type::key_down, .key = A, .frame_fraction = 0.4}}, {}, A, 0.4},
        {"a window's event, 10 ms before the input was taken at 30 frames a second",
         {{.type = InputEvent::Type::key_down, .key = S, .age_seconds = 0.010}},
         {},
         S,
         -0.3},
        {"a touch on a lane's region",
         {{.type = InputEvent::Type::touch_down, .finger = 1, .x = 10, .y = 10, .frame_fraction = 0.25}},
         {},
         D,
         0.25},
        {"pressed again after a tap in one frame: it reaches the next frame, a frame earlier than its start",
         {{.type = InputEvent::Type::key_down, .key = A, .frame_fraction = 0.1},
          {.type = InputEvent::Type::key_up, .key = A, .frame_fraction = 0.2},
          {.type = InputEvent::Type::key_down, .key = A, .frame_fraction = 0.7}},
         {},
         A,
         -0.3},
    };
    for (const Case& c : cases) {
        b.frame(c.first);
        // Needed even though its events are empty: the waiting press of the last case is handled
        // in this frame. For the other cases it shows that the recorded moment survives a frame
        // without a new press.
        b.frame(c.second);
        EXPECT_NEAR(b.world.key_press_at_frames(c.key), c.at_frames, 1e-9) << c.what;
        // Everything let go before the next case.
        b.frame({{.type = InputEvent::Type::key_up, .key = A}, {.type = InputEvent::Type::key_up, .key = S},
                 {.type = InputEvent::Type::touch_up, .finger = 1, .x = 10, .y = 10}});
        // The world is shared by the cases, so two empty frames follow the releases and give
        // anything still waiting time to be handled before the next press.
        b.frame();
        b.frame();
    }
}

}  // namespace
