// What the rest of the game asks of the advertising: showing an interstitial when one is ready.
#pragma once
#include "runtime/platform/ads.hpp"

namespace rt {
class World;
}

namespace game {

// Shows the interstitial if the ads service reports one ready; otherwise does nothing.
void script0(rt::World& w);

// The game's fonts for a platform's drawn stand-in ads (--ads local): the banner's words and the
// interstitial's title.
rt::LocalAds::Fonts stand_in_ad_fonts();

}  // namespace game
