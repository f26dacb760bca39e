// The plain stand-in drawing of the ads for windowed runs, whose local ads service has nothing to
// show itself: a banner at the top-left and a full-screen interstitial that a tap closes. With any
// other service (headless runs) it draws nothing and a tap does nothing.
#include "game/ads/ads_kinds.hpp"
#include "game/core/depths.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/ads.hpp"

namespace game::ads {

namespace {

rt::LocalAds* local_ads(rt::Frame& f) { return dynamic_cast<rt::LocalAds*>(&f.ads()); }

constexpr double display_w = 640, display_h = 960;

void draw_local_ads(rt::Frame& f) {
    rt::LocalAds* ads = local_ads(f);
    if (!ads || (!ads->banner_visible() && !ads->interstitial_showing())) return;
    rt::Renderer& d = f.gfx();
    d.set_projection_ortho(0, 0, display_w, display_h);
    d.set_depth_test(false);
    const int colour = d.colour();
    const double alpha = d.alpha();
    d.set_alpha(1);
    d.set_halign(rt::HAlign::center);
    if (ads->banner_visible()) {
        const double x = ads->banner_x(), y = ads->banner_y();
        const double bw = rt::QueuedAds::banner_width_px, bh = rt::QueuedAds::banner_height_px;
        d.set_colour(rt::make_colour(250, 250, 240));
        d.draw_rectangle(x, y, x + bw, y + bh, false);
        d.set_colour(rt::make_colour(120, 120, 120));
        d.draw_rectangle(x, y, x + bw, y + bh, true);
        d.set_font("font4");
        d.set_colour(rt::make_colour(60, 60, 60));
        d.draw_text(x + bw / 2, y + 12, "Advertisement");
    }
    if (ads->interstitial_showing()) {
        d.set_colour(rt::make_colour(24, 26, 34));
        d.draw_rectangle(0, 0, display_w, display_h, false);
        d.set_colour(rt::make_colour(240, 240, 240));
        d.draw_rectangle(60, 300, display_w - 60, 620, true);
        d.set_font("font_menu");
        d.draw_text(display_w / 2, 420, "Advertisement");
        d.set_font("font4");
        d.set_colour(rt::make_colour(180, 180, 190));
        d.draw_text(display_w / 2, 860, "Tap to close");
    }
    d.set_halign(rt::HAlign::left);
    d.set_colour(colour);
    d.set_alpha(alpha);
    d.set_depth_test(true);
}

void define_local_overlay(rt::World& w) {
    // The mask covers any view, so that a tap anywhere on the display reaches it.
    constexpr double far = 1e7;
    w.define({.name = "ads_overlay",
              .mask = rt::Box{-far, -far, far, far},
              .depth = depths::ads,
              .on_tap =
                  [](rt::Frame& f, rt::Instance&) {
                      if (rt::LocalAds* ads = local_ads(f); ads && ads->interstitial_showing()) ads->close_interstitial();
                  },
              .draw = [](rt::Frame& f, rt::Instance&) { draw_local_ads(f); }});
}

}  // namespace

void register_local_overlay(rt::World& w) { define_local_overlay(w); }

}  // namespace game::ads
