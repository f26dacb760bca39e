// The fingerprint of what a frame would show, against the picture on the screen.
#include "runtime/platform/shown_picture.hpp"

#include "runtime/engine/world.hpp"

namespace rt {

bool ShownPicture::differs(World& world, double ahead) {
    recorder_.clear();
    world.draw_ahead_into(recorder_, ahead);
    // The room's generation too: renderer state set outside drawing (3D mode, at a room's start)
    // is not in the recording, and a new room may set it differently.
    looked_at_ = recorder_.fingerprint(&world.assets()) ^ (world.room_generation() * 0x9e3779b97f4a7c15ull);
    return !known_ || looked_at_ != shown_;
}

}  // namespace rt
