// An instance of an object kind: position, motion, animation, visibility, depth, frame timers and
// the values that survive a change of kind.
#pragma once
#include <array>
#include <string>

#include "runtime/engine/kind.hpp"

namespace rt {

using InstanceId = int;
constexpr int timer_count = 12;

struct Instance {
    InstanceId id = -1;
    KindId kind = no_kind;
    double x = 0, y = 0;
    double xstart = 0, ystart = 0;  // where it was created
    double hspeed = 0;
    double friction = 0;
    double direction = 0;  // 0 while moving toward +x, 180 after moving toward -x
    std::string sprite;
    double image_index = 0;
    double image_speed = 1;
    bool visible = true;
    double depth = 0;
    std::array<int, timer_count> timer{};  // frames left; -1 when not running

    // Values of the instance's family that survive a change of kind, indexed by the family's own
    // names (see the game's instance_values.hpp), and one text.
    std::array<double, 8> value{};
    std::string text;

    // Kept by the engine: where it stood at the end of the frame before (for drawing between
    // frames), and the values its kind draws between frames.
    double prev_x = 0, prev_y = 0;
    std::array<double, 8> prev_value{};
    bool alive = true;
    bool active = true;
    bool has_mask = false;
    Box mask{};

    void set_timer(int n, int frames) { timer.at(static_cast<size_t>(n)) = frames; }
    Box bbox() const { return {x + mask.left, y + mask.top, x + mask.right, y + mask.bottom}; }
};

inline bool boxes_overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Distance between two boxes: 0 when they touch or overlap.
double box_distance(const Box& a, const Box& b);

}  // namespace rt
