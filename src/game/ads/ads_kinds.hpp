// The ads subsystem's families of kinds.
#pragma once
#include "game/core/game.hpp"

namespace game::ads {

void register_banner_and_interstitial(rt::World& w, Game& g);  // ads_baner, ads_interestial
void register_overlay(rt::World& w);                          // ads_overlay

}  // namespace game::ads
