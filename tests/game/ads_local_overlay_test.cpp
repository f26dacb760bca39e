// The stand-in drawing of the ads in windowed runs: a banner at the top-left, a full-screen
// interstitial closed by a tap; and nothing at all in headless runs.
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

// The game as a windowed run wires it: every headless service but the ads, which are local.
struct WindowedAds {
    testing_support::TempDir storage;
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, storage.path, std::make_unique<rt::gfx::RecordingRenderer>()};
    rt::LocalAds ads{kit.trace};
    game::Game game;
    std::unique_ptr<rt::World> world;
    rt::gfx::RecordingRenderer& renderer() { return static_cast<rt::gfx::RecordingRenderer&>(*kit.gfx); }
    std::vector<rt::InputEvent> next;

    WindowedAds() {
        rt::Services s{*kit.gfx, *kit.audio, kit.storage, kit.data, kit.system, kit.haptics, ads, kit.trace, kit.assets};
        world = std::make_unique<rt::World>(s, 1);
        game::install(*world, game);
    }
    void frame(std::vector<rt::InputEvent> events = {}) {
        events.insert(events.begin(), next.begin(), next.end());
        next.clear();
        renderer().clear();
        kit.trace.set_frame(world->frame_number());
        world->run_frame(events);
    }
    void tap(double x, double y) {
        frame({{rt::InputEvent::Type::touch_down, 0, 0, x, y}});
        next.push_back({rt::InputEvent::Type::touch_up, 0, 0, x, y});
        frame();
    }
};

TEST(AdsLocalOverlay, BannerShowsAtTheTopLeftOnceLoadedUntilASongStarts) {
    WindowedAds w;
    for (int i = 0; i < 6; ++i) w.frame();
    ASSERT_EQ(w.world->room().name, "menu");
    EXPECT_FALSE(w.ads.banner_visible()) << "its load is answered in the next frame";
    w.frame();
    ASSERT_TRUE(w.ads.banner_visible());
    EXPECT_TRUE(drew_rectangle(w.renderer(), 0, 0, rt::QueuedAds::banner_width_px, rt::QueuedAds::banner_height_px));
    EXPECT_TRUE(drew_text(w.renderer(), "Advertisement"));

    w.world->goto_room("list_lagu");
    w.frame();
    EXPECT_TRUE(drew_text(w.renderer(), "Advertisement")) << "the banner stays over the song list";
    w.ads.banner_remove();  // as a song button does
    w.frame();
    EXPECT_FALSE(drew_text(w.renderer(), "Advertisement"));
}

TEST(AdsLocalOverlay, InterstitialCoversTheScreenUntilTapped) {
    WindowedAds w;
    w.world->goto_room("room_halvik");
    for (int i = 0; i <= 330; ++i) w.frame();
    ASSERT_EQ(w.ads.interstitial_status(), "Ready");
    w.frame({{rt::InputEvent::Type::key_down, rt::key::backspace}});
    w.frame({{rt::InputEvent::Type::key_up, rt::key::backspace}});
    ASSERT_TRUE(w.ads.interstitial_showing());
    EXPECT_TRUE(drew_rectangle(w.renderer(), 0, 0, 640, 960));
    EXPECT_TRUE(drew_text(w.renderer(), "Tap to close"));
    // Over everything the game draws.
    EXPECT_EQ(w.renderer().projections.back().args, (std::vector<double>{0, 0, 640, 960, 0}));

    w.tap(320, 100);  // above the pause menu's regions
    EXPECT_FALSE(w.ads.interstitial_showing());
    w.frame();
    EXPECT_FALSE(drew_text(w.renderer(), "Tap to close"));
    EXPECT_EQ(w.world->first("tombol_pause") != nullptr, true) << "still paused behind it";
}

TEST(AdsLocalOverlay, HeadlessRunsDrawNoAdsAndTapsCloseNothing) {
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
