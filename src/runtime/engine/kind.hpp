// Object kinds: data (a name, a mask, groups, a depth) and a handler per event. A missing handler
// is a no-op.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/platform.hpp"

namespace rt {

class World;
using Frame = World;  // what a handler sees: the running game, for one frame
struct Instance;

using KindId = int;
constexpr KindId no_kind = -1;

// A kind named in a handler, looked up once: World::kind_ref() takes the name when the game
// registers its kinds, and World::finish_definitions() finds it, or stops the game at start with
// the name, rather than in the middle of a song. Copies share the one lookup.
class KindRef {
public:
    KindRef() = default;
    // Throws std::logic_error when the definitions are not finished yet (or for a default KindRef).
    KindId id() const;
    const std::string& name() const;

private:
    friend class Catalogue;
    struct Slot {
        std::string name;
        KindId id = no_kind;
    };
    explicit KindRef(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<Slot> slot_;
};

// A group of kinds (or one kind) a handler walks over, looked up once as a KindRef is:
// World::group_ref() takes the name, World::finish_definitions() finds the kinds it stands for.
class GroupRef {
public:
    GroupRef() = default;
    // The kinds, in the order the group lists them. Throws std::logic_error when the definitions
    // are not finished yet (or for a default GroupRef).
    const std::vector<KindId>& kinds() const;
    const std::string& name() const;

private:
    friend class Catalogue;
    struct Slot {
        std::string name;
        std::vector<KindId> kinds;
        bool resolved = false;
    };
    explicit GroupRef(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<Slot> slot_;
};

// A collision box relative to the instance's position: [x + left, x + right] x [y + top, y + bottom].
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

using Handler = std::function<void(Frame&, Instance&)>;
using TimerHandler = std::function<void(Frame&, Instance&, int timer)>;
using KeyHandler = std::function<void(Frame&, Instance&, int key)>;
using OverlapHandler = std::function<void(Frame&, Instance& self, Instance& other)>;
using AsyncHandler = std::function<void(Frame&, Instance&, const AsyncEvent&)>;

struct Overlap {
    std::string with;  // a kind or a group
    OverlapHandler handler;
};

struct KindDef {
    std::string name;
    // The collision box. Without one, a kind takes its mask sprite's box, or its sprite's (the
    // sprite's own mask, or its whole sub-image); a kind with none of these overlaps nothing.
    std::optional<Box> mask;
    std::vector<std::string> groups;
    double depth = 0;  // higher depths draw first
    bool visible = true;
    std::string sprite;        // drawn when there is no draw handler; gives sub-images to animate
    std::string mask_sprite;   // the collision box comes from this sprite (else from `sprite`)
    double image_speed = 1;    // sub-images per frame, the instance's starting value
    // Values (Instance::value indexes) that change from frame to frame the way a position does (a
    // height that grows, a row that falls): carried on between frames like the position.
    std::vector<int> smooth_values;
    // A veil: the instance covers everything drawn before it in the frame with black at this
    // opacity (0..1), drawn as a shade of those draws' colours rather than a pass over the whole
    // screen. At 1, what lies beneath is not drawn at all.
    double veil = 0;

    Handler on_create;
    Handler on_destroy;
    TimerHandler on_timer;      // frame timer n fired
    Handler on_step;            // every frame
    KeyHandler on_key_press;    // a key went down this frame
    KeyHandler on_key_release;  // a key went up this frame
    KeyHandler on_key_held;     // once per frame for every key that is down
    Handler on_no_key;          // in a frame in which no key is down
    Handler on_tap;             // a touch released over the instance's box, wherever it began
    std::vector<Overlap> overlaps;
    Handler on_animation_end;   // the sub-image passed the last one
    Handler on_room_end;
    AsyncHandler on_async;      // an asynchronous notification (the ads service)
    Handler draw;
};

}  // namespace rt
