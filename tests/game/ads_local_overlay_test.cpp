// The drawn stand-in ads (--ads local) as a player meets them through the frame step: a banner at
// the top-left, a full-screen interstitial over everything that the next tap closes, and that tap
// pressing nothing beneath. Headless runs draw no ads at all.
#include <gtest/gtest.h>

#include "../support/game_fixture.hpp"
#include "game/ads/ads.hpp"
#include "runtime/keys.hpp"

namespace {

bool drew_text(const rt::gfx::RecordingRenderer& r, const std::string& text) {
    for (const auto& t : r.texts)
        if (t.text == text) return true;
    return false;
}

bool drew_rectangle(const rt::gfx::RecordingRenderer& r, double x1, double y1, double x2, double y2) {
    for (const auto& rect : r.rectangles)
        if (rect.x1 == x1 && rect.y1 == y1 && rect.x2 == x2 && rect.y2 == y2 && !rect.outline) return true;
    return false;
}

struct StandIn : testing_support::GameFixture {
    StandIn() : GameFixture({}, TAVLORIN_DATA_DIR, {}, rt::OsKind::desktop, game::stand_in_ad_fonts()) {}
    rt::LocalAds& ads() { return static_cast<rt::LocalAds&>(kit->ads); }
    // Into a song, past its loading, then the back key: the pause menu with the interstitial over it.
    void pause_with_interstitial() {
        enter_room("room_halvik");
        run(331);
        ASSERT_EQ(ads().interstitial_status(), "Ready");
        key_down(rt::key::backspace);
        frame();
        key_up(rt::key::backspace);
        frame();
        ASSERT_TRUE(ads().interstitial_showing());
        ASSERT_NE(first("tombol_pause"), nullptr);
    }
};

TEST(AdsStandIn, BannerShowsAtTheTopLeftOnceLoadedUntilASongStarts) {
    StandIn w;
    w.run_until(6);
    ASSERT_EQ(w.room(), "menu");
    EXPECT_FALSE(w.ads().banner_visible()) << "its load is answered in the next frame";
    w.frame();
    ASSERT_TRUE(w.ads().banner_visible());
    EXPECT_TRUE(drew_rectangle(*w.renderer, 0, 0, rt::QueuedAds::banner_width_px, rt::QueuedAds::banner_height_px));
    EXPECT_TRUE(drew_text(*w.renderer, "Advertisement"));

    w.enter_room("list_lagu");
    w.frame();
    EXPECT_TRUE(drew_text(*w.renderer, "Advertisement")) << "the banner stays over the song list";
    w.ads().banner_remove();  // as a song button does
    w.frame();
    EXPECT_FALSE(drew_text(*w.renderer, "Advertisement"));
}

TEST(AdsStandIn, InterstitialCoversTheScreenUntilTapped) {
    StandIn w;
    w.pause_with_interstitial();
    EXPECT_TRUE(drew_rectangle(*w.renderer, 0, 0, 640, 960));
    EXPECT_TRUE(drew_text(*w.renderer, "Tap to close"));
    // Over everything the game draws: the last projection is the stand-in's.
    EXPECT_EQ(w.renderer->projections.back().args, (std::vector<double>{0, 0, 640, 960, 0}));

    w.tap(320, 100);  // above the pause menu's regions
    w.run(1);
    EXPECT_TRUE(w.ads().interstitial_showing()) << "the finger is still down";
    w.run(1);
    EXPECT_FALSE(w.ads().interstitial_showing());
    w.frame();
    EXPECT_FALSE(drew_text(*w.renderer, "Tap to close"));
    EXPECT_NE(w.first("tombol_pause"), nullptr) << "still paused behind it";
}

// The pause menu's restart and HOME buttons lie under the interstitial: the tap that closes it
// presses neither, and the next tap on the same spot does.
TEST(AdsStandIn, TheTapThatClosesTheInterstitialPressesNothingBeneath) {
    struct Case {
        const char* button;
        double x, y;
    };
    for (const Case& c : {Case{"restart", 320, 420}, Case{"HOME", 155, 420}}) {
        StandIn w;
        w.pause_with_interstitial();
        const long frame = w.world->frame_number();
        w.clear_trace();
        w.tap(c.x, c.y);
        w.run(5);
        EXPECT_FALSE(w.ads().interstitial_showing()) << c.button;
        EXPECT_EQ(w.room(), "room_halvik") << c.button;
        EXPECT_EQ(w.count_lines("\"ev\":\"room\""), 0) << c.button << ": a room started";
        EXPECT_NE(w.first("tombol_pause"), nullptr) << c.button << ": the pause menu was left";
        EXPECT_EQ(w.world->frame_number(), frame + 5);

        w.tap(c.x, c.y);
        w.run(40);
        EXPECT_GE(w.count_lines("\"ev\":\"room\""), 1) << c.button << " does nothing once the ad is closed";
    }
}

TEST(AdsStandIn, HeadlessRunsDrawNoAdsAndTapsCloseNothing) {
    testing_support::GameFixture fx;
    fx.run_until(8);
    ASSERT_EQ(fx.room(), "menu");
    ASSERT_EQ(fx.count("ads_overlay"), 1);
    fx.frame();
    EXPECT_FALSE(drew_text(*fx.renderer, "Advertisement"));
    const int ads_calls = fx.count_lines("\"ev\":\"ads\"");
    fx.tap(320, 20);
    fx.run(2);
    EXPECT_EQ(fx.count_lines("\"ev\":\"ads\""), ads_calls);
}

}  // namespace
