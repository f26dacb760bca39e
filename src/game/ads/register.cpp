// Registers the ads subsystem's object kinds.
#include "game/ads/ads_kinds.hpp"
#include "game/core/game.hpp"

namespace game {

void register_ads(rt::World& w, Game& g) {
    ads::register_banner_and_interstitial(w, g);
    ads::register_overlay(w);
}

}  // namespace game
