// What a screenshot costs (read back, turned upright, written as a PNG): every render test pays it
// for each frame it looks at. The frame is a real one of play, drawn by the GL backend offscreen.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "game/core/game.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace {

// MUSIC 3 on autoplay in an offscreen GL context, a little after the song has started.
struct OffscreenSong {
    rt::Assets assets;  // the renderer keeps reading it
    std::unique_ptr<rt::gfx::GlContext> context;
    rt::gfx::GlRenderer* renderer = nullptr;
    std::optional<rt::HeadlessKit> kit;
    game::Game g;
    std::optional<rt::World> world;

    // Empty `error` once it stands; otherwise why it could not be made.
    explicit OffscreenSong(const char* storage_name, std::string& error) {
        context = rt::gfx::make_offscreen_context(error);
        if (!context) {
            error = "no offscreen GL context: " + error;
            return;
        }
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / storage_name;
        std::filesystem::create_directories(dir);
        assets.data_dir = TAVLORIN_DATA_DIR;
        std::unique_ptr<rt::gfx::GlRenderer> gl = rt::gfx::make_gl_renderer(*context, assets, error);
        if (!gl) return;
        error.clear();
        renderer = gl.get();
        kit.emplace(TAVLORIN_DATA_DIR, dir.string(), std::move(gl));
        g.options.autoplay = true;
        g.options.start_room = "room_halvik";
        world.emplace(kit->services(), 1);
        game::install(*world, g);
        // The renderer draws sprites by the catalogue the game has just registered.
        assets = kit->assets;
        world->set_drawing(false);
        while (world->room().name != "room_halvik") world->run_frame({});
        for (int i = 0; i < 420; ++i) world->run_frame({});
    }
};

void BM_Screenshot(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-shot", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    song.world->set_drawing(true);
    song.world->run_frame({});
    const std::string path = (std::filesystem::temp_directory_path() / "tavlorin-bench-shot" / "shot.png").string();
    for (auto _ : state) {
        if (!song.renderer->screenshot(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// One frame of play drawn by the GL backend offscreen, to the last pixel (glFinish): with a
// software rasterizer, what a windowed frame costs the CPU beyond the game's own few microseconds.
void BM_DrawPlayFrame(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-draw", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        song.world->draw_ahead(0);
        glFinish();
    }
}

// Frames of play drawn the same way, one every fifth frame of the song from where the one above is
// drawn to about a minute in: the song's busier and quieter moments, not one frame's. The argument
// is how far past its logic frame each drawing shows the room, in hundredths of a frame: 0 draws
// the logic frame itself (all that `--no-smooth` draws), 50 the frame smooth motion draws halfway
// to the next one at 60 frames a second (what each frame it adds costs). The counters are the
// draw calls and quads of a frame.
void BM_DrawPlaySong(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-song", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double ahead = static_cast<double>(state.range(0)) / 100;
    double calls = 0, quads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 5; ++i) song.world->run_frame({});
        state.ResumeTiming();
        song.world->draw_ahead(ahead);
        glFinish();
        const rt::gfx::FrameStats s = song.renderer->last_frame_stats();
        calls += s.draw_calls;
        quads += s.quads;
    }
    state.counters["draw_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["quads"] = benchmark::Counter(quads, benchmark::Counter::kAvgIterations);
}

// Hands every call on to the GL renderer but the drawing ones it is told to leave out: the 2D
// draws (made under an orthographic projection: the frame picture, the HUD's sprites and text, the
// judgement words, the bursts), and on request the floor (the draw of its own texture). What is
// left is what a frame drawn between logic frames would still have to draw if everything that
// stands still on the screen were kept from the logic frame for nothing.
class LeavingOut final : public rt::Renderer {
public:
    LeavingOut(rt::Renderer& to, bool floor) : to_(to), floor_(floor) {}

    void begin_frame(int clear, double x, double y, double w, double h) override {
        flat_ = true;
        to_.begin_frame(clear, x, y, w, h);
    }
    void end_frame() override { to_.end_frame(); }
    void start_3d() override { to_.start_3d(); }
    void end_3d() override { to_.end_3d(); }
    bool in_3d() const override { return to_.in_3d(); }
    void set_depth_test(bool on) override { to_.set_depth_test(on); }
    void set_lighting(bool on) override { to_.set_lighting(on); }
    void set_culling(bool on) override { to_.set_culling(on); }
    void set_shading_smooth(bool on) override { to_.set_shading_smooth(on); }
    void set_texture_interpolation(bool on) override { to_.set_texture_interpolation(on); }
    void set_alpha_blend(bool on) override { to_.set_alpha_blend(on); }
    void set_blend(rt::Blend mode) override { to_.set_blend(mode); }
    void set_projection_ortho(double x, double y, double w, double h, double angle_deg) override {
        flat_ = true;
        to_.set_projection_ortho(x, y, w, h, angle_deg);
    }
    void set_projection_perspective(double xf, double yf, double zf, double xt, double yt, double zt, double xu,
                                    double yu, double zu, double fov, double aspect, double zn, double zfar) override {
        flat_ = false;
        to_.set_projection_perspective(xf, yf, zf, xt, yt, zt, xu, yu, zu, fov, aspect, zn, zfar);
    }
    void transform_identity() override { to_.transform_identity(); }
    void transform_add_rotation_z(double d) override { to_.transform_add_rotation_z(d); }
    void transform_add_translation(double x, double y, double z) override { to_.transform_add_translation(x, y, z); }
    void draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int t, double h, double v) override {
        if (!flat_) to_.draw_box(x1, y1, z1, x2, y2, z2, t, h, v);
    }
    void draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int t, double h,
                    double v) override {
        if (!flat_ && !(floor_ && t == game::floor_texture)) to_.draw_floor(x1, y1, z1, x2, y2, z2, t, h, v);
    }
    void draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int t, double h, double v) override {
        if (!flat_) to_.draw_wall(x1, y1, z1, x2, y2, z2, t, h, v);
    }
    void set_colour(int c) override { to_.set_colour(c); }
    int colour() const override { return to_.colour(); }
    void set_alpha(double a) override { to_.set_alpha(a); }
    double alpha() const override { return to_.alpha(); }
    void set_font(const std::string& f) override { to_.set_font(f); }
    void set_halign(rt::HAlign a) override { to_.set_halign(a); }
    void draw_sprite(const std::string& s, double i, double x, double y) override {
        if (!flat_) to_.draw_sprite(s, i, x, y);
    }
    void draw_sprite_ext(const std::string& s, double i, double x, double y, double xs, double ys, double r, int c,
                         double a) override {
        if (!flat_) to_.draw_sprite_ext(s, i, x, y, xs, ys, r, c, a);
    }
    void draw_background(const std::string& b, double x, double y) override {
        if (!flat_) to_.draw_background(b, x, y);
    }
    void draw_background_stretched(const std::string& b, double x, double y, double w, double h) override {
        if (!flat_) to_.draw_background_stretched(b, x, y, w, h);
    }
    void draw_background_part(const std::string& b, double l, double t, double w, double h, double x,
                              double y) override {
        if (!flat_) to_.draw_background_part(b, l, t, w, h, x, y);
    }
    void draw_text(double x, double y, const std::string& t) override {
        if (!flat_) to_.draw_text(x, y, t);
    }
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) override {
        if (!flat_) to_.draw_rectangle(x1, y1, x2, y2, outline);
    }
    double text_width(const std::string& t) override { return to_.text_width(t); }
    void set_shade(double f) override { to_.set_shade(f); }
    bool screenshot(const std::string& path, std::string& error) override { return to_.screenshot(path, error); }

private:
    rt::Renderer& to_;
    const bool floor_;
    bool flat_ = true;
};

// The frames of BM_DrawPlaySong half a frame past their logic frames, leaving out the 2D draws
// (argument 0) or those and the floor (1): the least a frame between could cost while the floor,
// the notes and their glow move under a HUD that stands still.
void BM_DrawPlaySongMovingOnly(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-moving", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    LeavingOut moving(*song.renderer, state.range(0) == 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 5; ++i) song.world->run_frame({});
        state.ResumeTiming();
        song.world->draw_ahead_into(moving, 0.5);
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlayFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// 300 frames, 5 apart: 1500 frames, 50 s at 30 frames a second.
BENCHMARK(BM_DrawPlaySong)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(300);
BENCHMARK(BM_DrawPlaySongMovingOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(300);
