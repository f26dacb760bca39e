// What the rest of the game asks of the advertising: showing an interstitial when one is ready.
#pragma once

namespace rt {
class World;
}

namespace game {

// Shows the interstitial if the ads service reports one ready; otherwise does nothing.
void script0(rt::World& w);

}  // namespace game
