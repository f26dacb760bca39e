// The running game: kinds, rooms, instances and the frame loop with its stages.
//
// A frame runs: timers, input (held keys, presses, releases, taps, notifications), every-frame
// handlers, movement (friction, then speed; then animation), overlap, drawing. A key or finger
// that goes down and up between two frames is held in the first and released in the next. Instances are
// visited in creation order; an instance created during a stage takes part from the next stage.
// A destroyed instance takes part in nothing from that moment. A room change asked for by a
// handler takes effect when that handler returns: the old room's instances get their room-end
// handler and go, the new room's are created, its start code runs, and the frame goes on with the
// next stage in the new room.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/engine/catalogue.hpp"
#include "runtime/engine/input.hpp"
#include "runtime/engine/instance.hpp"
#include "runtime/engine/kind.hpp"
#include "runtime/engine/population.hpp"
#include "runtime/handles.hpp"
#include "runtime/services.hpp"

namespace rt {

class JsonWriter;

// Seeded, portable, deterministic.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) { state_ = seed ^ 0x9E3779B97F4A7C15ull; }
    uint64_t next();
    // A whole number from 0 to n - 1.
    int below(int n);
    // The whole of its state, so that a run can be played again from the same point.
    uint64_t state() const { return state_; }
    void set_state(uint64_t state) { state_ = state; }

private:
    uint64_t state_;
};

class World {
public:
    explicit World(Services services, uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- set-up (before the first frame) ----
    KindId define(KindDef def);
    void define_group(const std::string& group, const std::vector<std::string>& kinds);
    RoomId define_room(RoomDef def);
    // A kind a handler names, looked up by finish_definitions() (see KindRef).
    KindRef kind_ref(std::string name);
    // A group (or a kind) a handler walks over, looked up by finish_definitions() (see GroupRef).
    GroupRef group_ref(std::string name);
    // Rooms, sprites, backgrounds, fonts and sounds a handler names, checked by finish_definitions().
    RoomRef room_ref(std::string name) { return names_.room(std::move(name)); }
    SpriteRef sprite_ref(std::string name) { return names_.sprite(std::move(name)); }
    BackgroundRef background_ref(std::string name) { return names_.background(std::move(name)); }
    FontRef font_ref(std::string name) { return names_.font(std::move(name)); }
    SoundRef sound_ref(std::string name) { return names_.sound(std::move(name)); }
    // Checks that every name a kind, a room, a KindRef or a handle refers to exists, and resolves
    // the KindRefs and room handles; throws std::logic_error naming what is missing otherwise.
    void finish_definitions();
    void set_globals_dumper(std::function<void(JsonWriter&)> dumper) { globals_dumper_ = std::move(dumper); }
    // The first room; it starts at frame 0.
    void start(const std::string& room);

    // ---- the loop ----
    void run_frame(const std::vector<InputEvent>& events);
    long frame_number() const { return frame_; }
    // The stage of the frame running now (a room that starts knows when in its frame it did).
    enum class Stage { none, timers, input, step, movement, overlap, draw };
    Stage stage() const { return stage_; }
    bool ended() const { return ended_; }
    // {"room", "view", "globals", "instances"} as the dump trace line carries them.
    void write_dump(JsonWriter& w) const;

    // ---- kinds ----
    RT_NAME_LOOKUP("kind") KindId kind(std::string_view name) const;  // throws std::logic_error when unknown
    RT_NAME_LOOKUP("kind") KindId find_kind(std::string_view name) const;  // no_kind when unknown
    const std::string& kind_name(KindId k) const;
    const KindDef& kind_def(KindId k) const;
    RT_NAME_LOOKUP("kind") bool kind_in(KindId k, std::string_view kind_or_group) const;

    // ---- instances ----
    Instance& create(KindId kind, double x, double y);
    RT_NAME_LOOKUP("kind") Instance& create(std::string_view kind, double x, double y) { return create(this->kind(kind), x, y); }
    Instance& create(const KindRef& kind, double x, double y) { return create(kind.id(), x, y); }
    void destroy(Instance& inst);  // runs its destruction handler
    enum class Change { quiet, perform };  // perform: destruction of the old kind, creation of the new
    void change_kind(Instance& inst, KindId to, Change how);
    RT_NAME_LOOKUP("kind") void change_kind(Instance& inst, std::string_view to, Change how) { change_kind(inst, kind(to), how); }
    void change_kind(Instance& inst, const KindRef& to, Change how) { change_kind(inst, to.id(), how); }
    Instance* find(InstanceId id);
    // Room for this many more instances, made before creating them (a chart with thousands of notes).
    void reserve_instances(size_t more);

    // Every active, living instance of a kind or group, in creation order. The handler may create,
    // destroy and change instances; those created during the walk are not visited.
    RT_NAME_LOOKUP("kind") void each(std::string_view kind_or_group, const std::function<void(Instance&)>& fn);
    void each(KindId kind, const std::function<void(Instance&)>& fn);
    void each(const KindRef& kind, const std::function<void(Instance&)>& fn) { each(kind.id(), fn); }
    void each(const GroupRef& group, const std::function<void(Instance&)>& fn) { each_of(group.kinds(), fn); }
    // Every active, living instance of the room, in creation order (what a controller can point at).
    void each_active(const std::function<void(Instance&)>& fn);
    // Every living instance of a kind, active or not, in creation order (tools that save a room).
    RT_NAME_LOOKUP("kind") void each_instance(std::string_view kind, const std::function<void(Instance&)>& fn);
    void each_instance(const KindRef& kind, const std::function<void(Instance&)>& fn);
    RT_NAME_LOOKUP("kind") int count(std::string_view kind_or_group);
    int count(const KindRef& kind) { return count(kind.id()); }
    int count(KindId kind);
    RT_NAME_LOOKUP("kind") Instance* first(std::string_view kind_or_group);
    Instance* first(const KindRef& kind);
    // Whether the instance's box overlaps that of any active instance of the kind or group.
    RT_NAME_LOOKUP("kind") bool overlaps_any(const Instance& self, std::string_view kind_or_group);
    bool overlaps_any(const Instance& self, const KindRef& kind);
    bool overlaps_any(const Instance& self, const GroupRef& group) { return overlaps_any_of(self, group.kinds()); }
    // Box distance to the nearest active instance of the kind; a large number when there is none.
    double distance_to_nearest(const Instance& self, KindId kind);

    // Deactivated instances take part in nothing until activated again, and cost nothing per frame.
    void deactivate_kind(KindId kind);
    RT_NAME_LOOKUP("kind") void deactivate_kind(std::string_view kind) { deactivate_kind(this->kind(kind)); }
    // Activates every deactivated instance whose box lies at least partly inside the rectangle.
    void activate_region(double left, double top, double width, double height);
    size_t active_count() const { return population_.active().size(); }
    size_t sleeping_count() const;

    // ---- rooms ----
    // From a handler: takes effect when the outermost handler returns. From outside: at once.
    RT_NAME_LOOKUP("room") void goto_room(std::string_view room);
    void goto_room(const RoomRef& room);
    RT_NAME_LOOKUP("room") RoomId room_id(std::string_view room) const;
    const RoomDef& room() const { return catalogue_.room(room_); }
    // A room whose length follows what it holds (a chart chosen at run time) is sized when it starts.
    void set_room_width(RoomId room, double width) { catalogue_.room(room).width = width; }
    // A room whose rows change while it runs (a list narrowed by a search) is made shorter or taller.
    void set_room_height(RoomId room, double height) { catalogue_.room(room).height = height; }
    View& view() { return view_; }
    const View& view() const { return view_; }
    void end_game();

    // ---- input ----
    // An event that reaches the game in the next frame's input stage, before that frame's own
    // (a built-in player, a tool).
    void post_input(const InputEvent& e);
    // Sees each frame's new events (posted and from outside) before the world reads them, and may
    // change them: the game turns controllers' buttons into keys and taps there.
    void set_input_filter(std::function<void(std::vector<InputEvent>&)> filter) { input_.set_filter(std::move(filter)); }
    bool key_down(int key) const;
    bool any_key_down() const;
    // The interface: the coordinate space of touch regions (the display is 640 x 960).
    void set_interface_size(double w, double h) { input_.set_interface_size(w, h); }
    void add_touch_region(const TouchRegion& r) { input_.add_touch_region(r); }
    const std::vector<TouchRegion>& touch_regions() const { return input_.touch_regions(); }
    using Touch = rt::Touch;
    // When this frame's input was taken, on the platform's clock; negative in runs without real
    // time (headless), where an event's time is its frame's.
    void set_input_time(double seconds) { input_.set_time(seconds); }
    double input_time_seconds() const { return input_.time_seconds(); }
    // The age (InputEvent::age_seconds) of the event that last pressed the key on the keyboard.
    double key_press_age_seconds(int key) const { return input_.key_press_age_seconds(key); }
    // When in its frame the press that last put the key down happened (see Input).
    double key_press_at_frames(int key) const { return input_.key_press_at_frames(key); }
    const Touch& touch(int finger) const { return input_.touch(finger); }
    // The text typed in this frame (UTF-8) and the mouse wheel's notches (positive: towards the top).
    const std::string& typed_text() const { return input_.typed_text(); }
    double wheel_notches() const { return input_.wheel_notches(); }
    // A display point in room coordinates through the view.
    double room_x(double display_x) const;
    double room_y(double display_y) const;

    // ---- frame rate ----
    double target_fps() const { return target_fps_; }
    void set_target_fps(double fps);  // traced when it changes
    double measured_fps() const { return measured_fps_; }
    void set_measured_fps(double fps) { measured_fps_ = fps; }

    // ---- services ----
    Renderer& gfx() { return *gfx_; }
    Audio& audio() { return s_.audio; }
    Storage& storage() { return s_.storage; }
    DataFiles& data() { return s_.data; }
    System& system() { return s_.system; }
    Haptics& haptics() { return s_.haptics; }
    Ads& ads() { return s_.ads; }
    Trace& trace() { return s_.trace; }
    Assets& assets() { return s_.assets; }
    Random& random() { return random_; }
    // Draws in this frame's drawing stage; false in runs that skip drawing (headless, no screenshot).
    void set_drawing(bool on) { drawing_ = on; }
    // Draws the running room as it stands a fraction `t` (0 to 1) of a frame after the end of the
    // last frame: every active instance's position (and its kind's smooth values) and the view
    // carried on by what they moved in the last frame, so that a drawing shows the moment it is
    // made, not a frame behind what the game has judged. Nothing of the game changes. A room that
    // started in the last frame, and anything that moved further than `jump_limit` in it, is
    // drawn where it stands. t = 0 draws the last frame as its own drawing stage did.
    void draw_ahead(double t);
    static constexpr double jump_limit = 12;  // room units: six frames of the highway's travel
    // The same drawing made into `into` instead of the world's renderer (to learn what a frame
    // would show before paying for its pixels).
    void draw_ahead_into(Renderer& into, double t);
    // Whether the running room is drawn between logic frames (RoomDef::drawn_between_frames).
    bool room_drawn_between_frames() const { return room_ >= 0 && room().drawn_between_frames; }
    // Counts the rooms started: a picture of an earlier room says nothing of this one.
    uint64_t room_generation() const { return room_generation_; }

private:
    // Every handler runs through here, so that a room change asked for inside it takes effect
    // when the outermost handler returns.
    template <class F>
    void call(F&& f) {
        ++handler_depth_;
        f();
        --handler_depth_;
        if (handler_depth_ == 0 && pending_room_ >= 0) apply_pending_room();
    }
    void each_of(const std::vector<KindId>& kinds, const std::function<void(Instance&)>& fn);
    bool overlaps_any_of(const Instance& self, const std::vector<KindId>& kinds);
    bool room_changed_since(uint64_t generation) const { return room_generation_ != generation; }
    void apply_pending_room();
    void enter_room(RoomId r);
    void end_room();
    void apply_kind(Instance& inst, KindId k, bool fresh);

    // The frame's stages (stages.cpp).
    void timer_stage();
    void input_stage(const std::vector<InputEvent>& events);
    void step_stage();
    void movement_stage();
    void animate(Instance& inst);
    void overlap_stage();
    void overlap(Instance& self, const Catalogue::ResolvedOverlap& o, uint64_t generation);
    void draw_stage();
    void remember_positions();
    void sweep() { population_.sweep(); }
    // The input stage's handlers, one kind of event after another; each returns false when a
    // handler changed the room, which ends the stage.
    template <class Fn>
    bool each_active_until_room_changes(uint64_t generation, Fn&& fn);
    bool send_held_keys(uint64_t generation);
    bool send_keys(const std::vector<int>& keys, KeyHandler KindDef::*handler, uint64_t generation);
    bool send_taps(uint64_t generation);
    void send_notifications(uint64_t generation);

    Services s_;
    Renderer* gfx_ = &s_.gfx;  // the services' renderer, or the one draw_ahead_into draws into
    Random random_;
    Catalogue catalogue_;
    NameBook names_;  // the handles of rooms, sprites, backgrounds, fonts and sounds
    Population population_;
    Input input_;
    std::vector<Instance*> overlap_candidates_;
    std::function<void(JsonWriter&)> globals_dumper_;
    int handler_depth_ = 0;

    RoomId room_ = -1;
    RoomId pending_room_ = -1;
    uint64_t room_generation_ = 0;
    View view_;
    View prev_view_;
    // The room generation at the end of the frame before the last, and at the end of the last: a
    // room that started since the first is not drawn between frames.
    uint64_t prev_generation_ = 0, last_frame_generation_ = 0;
    long frame_ = 0;
    Stage stage_ = Stage::none;
    bool ended_ = false;
    bool drawing_ = true;
    bool skip_timer_stage_ = false;

    double target_fps_ = 30;
    double measured_fps_ = 60;
};

}  // namespace rt
