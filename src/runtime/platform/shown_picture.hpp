// Whether a frame would show anything new. Drawing the room costs the game microseconds and the
// device milliseconds of pixels, so the room is first drawn into a recording renderer and the
// calls' fingerprint compared with that of the picture the screen shows already: a screen that
// stands still is then drawn once, not at every logic frame or display tick.
#pragma once
#include <cstdint>

#include "runtime/gfx/recording_renderer.hpp"

namespace rt {

class World;

class ShownPicture {
public:
    // Whether the room drawn `ahead` of a frame on (World::draw_ahead) would differ from the
    // picture last shown (always, before one is, and in a room started since).
    bool differs(World& world, double ahead);
    // The drawing that differs() just looked at has been drawn and shown.
    void shown() {
        shown_ = looked_at_;
        known_ = true;
    }
    // The screen lost its picture (uncovered, resized, made full screen): the next one is drawn.
    void forget() { known_ = false; }

private:
    gfx::RecordingRenderer recorder_;
    uint64_t looked_at_ = 0, shown_ = 0;
    bool known_ = false;
};

}  // namespace rt
