// Advertising: the banner's life, the interstitial kept loaded on phones, the notifications, and
// the ad shown when the back key pauses a song.
#include <gtest/gtest.h>

#include <memory>

#include "../support/game_fixture.hpp"
#include "game/ads/ads.hpp"
#include "runtime/keys.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::frame_of;
using songflow_test::lines_with_all;
using testing_support::GameFixture;

// Drives the advertising objects through the game fixture and judges them by the ads lines in the
// trace, the state's interLoading and the ad kit's interstitial status. The tests of single ad
// objects start from game_on, which fixes the system and the outcome of loads, then enters a room,
// runs a frame and clears the trace, so that their counts begin at zero. After that they create an
// object and step frames, because a load asked for in one frame is answered in the next. The last
// three tests reach the ads through a song room or the menus instead.
std::unique_ptr<GameFixture> game_on(rt::OsKind os, bool loads_succeed = true) {
    auto fx = std::make_unique<GameFixture>(game::Options{}, TAVLORIN_DATA_DIR, std::string{}, os);
    fx->kit->ads.set_loads_succeed(loads_succeed);
    // A room without ads of its own, so that only the test's objects act.
    fx->enter_room("berakhir_halvik");
    fx->frame();
    fx->clear_trace();
    return fx;
}

// The op is matched together with its quotes, so a longer op that begins with the same text is not
// counted.
int ads_lines(GameFixture& fx, const std::string& op) {
    return static_cast<int>(lines_with_all(fx, {"\"ev\":\"ads\"", "\"op\":\"" + op + "\""}).size());
}

TEST(Ads, BannerIsSetUpAtTheTopLeftWithItsUnit) {
    auto fx = game_on(rt::OsKind::android);
    // The unit must be in the settings before create: the calls that use it are made during
    // creation, and no frame runs before the trace is read.
    fx->game.settings.banner_unit = "banner-unit-for-test";
    fx->world->create("ads_baner", 0, 0);
    EXPECT_EQ(fx->state().banner_id2, "banner-unit-for-test");
    const auto lines = lines_with_all(*fx, {"\"ev\":\"ads\""});
    // Stops the test on a wrong count, since the three lines are indexed below. Their order
    // matters too: init, then add, then move.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"op\":\"init\",\"value\":\"banner-unit-for-test\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"op\":\"banner-add\",\"value\":\"banner-unit-for-test\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"op\":\"banner-move\",\"value\":\"0,0\""), std::string::npos) << lines[2];
}

TEST(Ads, InterstitialIsInitialisedWithItsOwnUnitAndLoadedAtOnce) {
    auto fx = game_on(rt::OsKind::desktop);
    fx->game.settings.interstitial_unit = "interstitial-unit-for-test";
    fx->world->create("ads_interestial", 0, 0);
    EXPECT_EQ(fx->count_lines("\"op\":\"init\",\"value\":\"interstitial-unit-for-test\""), 1);
    EXPECT_EQ(ads_lines(*fx, "interstitial-load"), 1);
    // Still 1 because no frame has run since creation, so the load has not been answered yet.
    EXPECT_EQ(fx->state().interLoading, 1);
}

// The interstitial's states on each kind of system, as loads succeed or fail.
TEST(Ads, InterstitialStaysLoadedOnPhonesOnly) {
    struct Case {
        const char* what;
        rt::OsKind os;
        bool ok;
        int loads_in_ten_frames;   // after the one asked for on creation
        double loading_after;      // interLoading after those frames
        bool ready;
    };
    const Case cases[] = {
        {"android, loads succeed", rt::OsKind::android, true, 1, 0, true},
        {"ios, loads succeed", rt::OsKind::ios, true, 1, 0, true},
        {"desktop, loads succeed", rt::OsKind::desktop, true, 1, 0, true},
        // A failed load is answered in the next frame and asked again in that frame's step.
        {"android, loads fail", rt::OsKind::android, false, 11, 1, false},
        {"ios, loads fail", rt::OsKind::ios, false, 11, 1, false},
        {"desktop, loads fail", rt::OsKind::desktop, false, 1, 0, false},
    };
    // Worked through for a phone whose loads fail: creation asks once, then each of the ten frames
    // brings an answer and a new request, which gives 1 + 10 = 11 loads with the last one
    // unanswered, so interLoading ends at 1. On a desktop the one failure is answered,
    // interLoading drops to 0 and no second load follows.
    for (const Case& c : cases) {
        auto fx = game_on(c.os, c.ok);
        fx->world->create("ads_interestial", 0, 0);
        for (int i = 0; i < 10; ++i) {
            fx->frame();
            // One load outstanding at a time: every load but the last has been answered.
            EXPECT_LE(ads_lines(*fx, "interstitial-load") - ads_lines(*fx, "notify"), 1) << c.what;
        }
        EXPECT_EQ(ads_lines(*fx, "interstitial-load"), c.loads_in_ten_frames) << c.what;
        EXPECT_EQ(fx->state().interLoading, c.loading_after) << c.what;
        EXPECT_EQ(fx->kit->ads.interstitial_status() == "Ready", c.ready) << c.what;
    }
}

TEST(Ads, AfterAnInterstitialIsShownThePhoneAsksForANewOneInTheNextFrame) {
    for (rt::OsKind os : {rt::OsKind::android, rt::OsKind::ios, rt::OsKind::desktop}) {
        const bool phone = os != rt::OsKind::desktop;
        auto fx = game_on(os);
        fx->world->create("ads_interestial", 0, 0);
        // The load asked for on creation needs a frame to be answered; until the status is Ready,
        // script0 would show nothing.
        fx->frame();
        fx->frame();
        ASSERT_EQ(fx->kit->ads.interstitial_status(), "Ready");
        game::script0(*fx->world);
        EXPECT_EQ(ads_lines(*fx, "interstitial-show"), 1);
        EXPECT_NE(fx->kit->ads.interstitial_status(), "Ready");
        // script0 ran between two frames, so this is the number of the last finished frame and the
        // one stepped next is shown + 1. That is where a phone's new load is expected.
        const long shown = fx->world->frame_number() - 1;
        fx->frame();
        // The load from creation is still in the trace, so a phone has two by now and a desktop,
        // which asks for no replacement, has one.
        const auto loads = lines_with_all(*fx, {"\"op\":\"interstitial-load\""});
        ASSERT_EQ(loads.size(), phone ? 2u : 1u);
        if (phone) {
            EXPECT_EQ(frame_of(loads.back()), shown + 1);
            EXPECT_EQ(fx->state().interLoading, 1);
            fx->frame();
            EXPECT_EQ(fx->kit->ads.interstitial_status(), "Ready");
        }
    }
}

TEST(Ads, Script0WithNothingReadyDoesNothing) {
    auto fx = game_on(rt::OsKind::android, false);
    fx->world->create("ads_interestial", 0, 0);
    fx->frame();
    // The failed load has been answered by now, yet the status is not Ready, and script0 must
    // check that before it shows anything.
    game::script0(*fx->world);
    EXPECT_EQ(ads_lines(*fx, "interstitial-show"), 0);
}

TEST(Ads, NotificationsAreReadByTheirType) {
    struct Case {
        const char* what;
        rt::AsyncEvent ev;
        double loading_after;
        int banner_moves;
    };
    using F = std::map<std::string, rt::AsyncValue>;
    const Case cases[] = {
        {"no type", {F{{"loaded", true}}}, 1, 0},
        {"a type that is no text", {F{{"type", 3.0}, {"loaded", true}}}, 1, 0},
        {"an empty field as type", {F{{"type", std::monostate{}}, {"loaded", true}}}, 1, 0},
        {"another type", {F{{"type", std::string("reward_load")}, {"loaded", true}}}, 1, 0},
        {"a banner that failed", {F{{"type", std::string("banner_load")}, {"loaded", false}}}, 1, 0},
        {"a banner that loaded", {F{{"type", std::string("banner_load")}, {"loaded", true}, {"width", 320.0}}}, 1, 1},
        {"an interstitial that failed", {F{{"type", std::string("interstitial_load")}, {"loaded", false}}}, 0, 0},
        {"an interstitial that loaded", {F{{"type", std::string("interstitial_load")}, {"loaded", true}}}, 0, 0},
        {"an interstitial answer without loaded", {F{{"type", std::string("interstitial_load")}}}, 0, 0},
    };
    for (const Case& c : cases) {
        auto fx = game_on(rt::OsKind::android);
        rt::Instance& ads = fx->world->create("ads_interestial", 0, 0);
        ASSERT_EQ(fx->state().interLoading, 1);
        // Creation logs its own init and load lines; clearing them lets the counts below cover the
        // handler alone.
        fx->clear_trace();
        const rt::KindDef& def = fx->world->kind_def(ads.kind);
        ASSERT_TRUE(def.on_async);
        // The handler is called directly with a made-up event, so field types that the ad kit may
        // not send can be tried as well. An event it does not recognise must leave interLoading at
        // the 1 set on creation.
        def.on_async(*fx->world, ads, c.ev);
        EXPECT_EQ(fx->state().interLoading, c.loading_after) << c.what;
        EXPECT_EQ(ads_lines(*fx, "banner-move"), c.banner_moves) << c.what;
        // Counts ads lines of every op: a loaded banner accounts for one, its move, and the other
        // cases for none. A failed interstitial therefore only clears interLoading here, and the
        // new request is left to the step.
        EXPECT_EQ(fx->count_lines("\"ev\":\"ads\""), c.banner_moves) << c.what << ": no other call";
    }
}

TEST(Ads, BackKeyPauseShowsTheReadyInterstitialAndTheSystemPauseDoesNot) {
    songflow_test::SongRoom room("room_halvik", "", rt::OsKind::android);
    room.run_through(songflow_test::play_frame + 5);
    room.system_pause();
    // Checked before the back key is pressed, so the single show counted afterwards can only come
    // from that key.
    EXPECT_EQ(ads_lines(*room.fx, "interstitial-show"), 0);
    room.press_and_release(rt::key::C);
    room.press(rt::key::backspace);
    EXPECT_EQ(ads_lines(*room.fx, "interstitial-show"), 1);
    // On a phone the next step asks for the next one: the pause came in the input stage, so that
    // is the same frame's.
    const long shown = room.now() - 1;
    room.frame();
    const auto loads = lines_with_all(*room.fx, {"\"op\":\"interstitial-load\""});
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(frame_of(loads.back()), shown);
}

TEST(Ads, PausingBeforeAnyInterstitialHasLoadedShowsNoneAndStillPauses) {
    GameFixture fx(game::Options{}, TAVLORIN_DATA_DIR, std::string{}, rt::OsKind::android);
    // Set before the room is entered, so that no load asked for in the room can succeed.
    fx.kit->ads.set_loads_succeed(false);
    fx.enter_room("room_halvik");
    fx.run_until(songflow_test::play_frame + 10);
    fx.key_down(rt::key::backspace);
    fx.frame();
    EXPECT_EQ(fx.count_lines("\"op\":\"interstitial-show\""), 0);
    // The pause must not depend on an ad being ready: jalan at 1 and one tombol_pause are the
    // signs that it took place.
    EXPECT_EQ(fx.state().jalan, 1);
    EXPECT_EQ(fx.count("tombol_pause"), 1);
}

// Through the menus as a player goes: the banner comes with the main menu and goes when a song
// starts; the song list does not bring it back.
TEST(Ads, StartingASongRemovesTheBanner) {
    GameFixture fx;
    fx.run_until(6);
    ASSERT_EQ(fx.room(), "menu");
    EXPECT_EQ(fx.count_lines("\"op\":\"banner-add\""), 1);
    // Taps the middle of the first instance of a kind. The box is in room coordinates and a tap is
    // in screen coordinates, so the view's origin is subtracted. The two frames cover the finger
    // going down and coming up. A failed ASSERT in here leaves just the lambda, which is why the
    // room is asserted after each call.
    auto tap_on = [&fx](const std::string& kind) {
        rt::Instance* i = fx.first(kind);
        ASSERT_NE(i, nullptr) << kind;
        const rt::Box b = i->bbox();
        const rt::View& v = fx.world->view();
        fx.tap((b.left + b.right) / 2 - v.x, (b.top + b.bottom) / 2 - v.y);
        fx.run(2);
    };
    tap_on("obj_mulai");
    ASSERT_EQ(fx.room(), "list_lagu");
    EXPECT_EQ(fx.count_lines("\"op\":\"banner-remove\""), 0);
    tap_on("tombol_indonesia_pusaka");
    ASSERT_EQ(fx.room(), "room_indonesia_pusaka");
    EXPECT_EQ(fx.count_lines("\"op\":\"banner-remove\""), 1);

    // Home from the pause menu: back on the song list, with no banner.
    fx.run_until(fx.world->frame_number() + songflow_test::play_frame + 5);
    // Backspace opens the pause menu and Z then leaves for the song list. Each key gets a frame
    // down and a frame up, so the second press is seen apart from the first.
    for (int key : {rt::key::backspace, rt::key::Z}) {
        fx.key_down(key);
        fx.frame();
        fx.key_up(key);
        fx.frame();
    }
    ASSERT_EQ(fx.room(), "list_lagu");
    fx.run(5);
    // The trace was not cleared on the way, so the one line is still the main menu's; a banner
    // brought back by the song list would make it two.
    EXPECT_EQ(fx.count_lines("\"op\":\"banner-add\""), 1);
}

}  // namespace
