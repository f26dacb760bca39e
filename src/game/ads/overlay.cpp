// ads_overlay: the place each room keeps for the advertisements. What an ads service shows it
// draws itself, over the game, and it takes the input while it covers the game (rt::Ads), so the
// game has nothing to do here: the instance stays in the rooms so that the rooms' instances keep
// their order and ids. The stand-in ads draw with the game's own fonts.
#include "game/ads/ads.hpp"
#include "game/ads/ads_kinds.hpp"
#include "game/core/depths.hpp"
#include "runtime/engine/world.hpp"

namespace game {

rt::LocalAds::Fonts stand_in_ad_fonts() { return {.small = "font4", .large = "font_menu"}; }

}  // namespace game

namespace game::ads {

void register_overlay(rt::World& w) {
    // The whole plane, as the display an advertisement covers.
    constexpr double far = 1e7;
    w.define({.name = "ads_overlay", .mask = rt::Box{-far, -far, far, far}, .depth = depths::ads});
}

}  // namespace game::ads
