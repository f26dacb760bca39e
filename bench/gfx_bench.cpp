// One frame's worth of 3D drawing on the CPU: 600 boxes (a busy stretch of notes and tabs) turned
// into the vertex batch the GL backend uploads in one go. A frame must leave room for the game.
#include <benchmark/benchmark.h>

#include "runtime/gfx/basic_renderer.hpp"
#include "runtime/gfx/quad_batch.hpp"

namespace {

using namespace rt::gfx;

constexpr int boxes_per_frame = 600;

// As the notes draw: each its own transform (turn, then place), one box of a lane texture.
void batch_600_boxes(benchmark::State& state) {
    QuadBatch batch;
    const Rgba white = rgba_of(rt::colour_white, 1);
    for (auto _ : state) {
        batch.clear();
        for (int i = 0; i < boxes_per_frame; ++i) {
            const Mat4 world = Mat4::translation(100.0 + 10 * (i / 5) - 3, -11.2 + 5.6 * (i % 5), 0) *
                               Mat4::rotation_z(0);
            append_box(batch, world, 1.5, -2.5, 1.45, 3.5, 2.5, 0, 1, 1, white);
        }
        benchmark::DoNotOptimize(batch.vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * boxes_per_frame);
}
BENCHMARK(batch_600_boxes);

// The same frame through the renderer interface with the null backend: the cost of the calls and
// the state they keep, without any drawing.
void null_renderer_600_boxes(benchmark::State& state) {
    auto r = rt::make_null_renderer();
    for (auto _ : state) {
        r->begin_frame(rt::colour_black, 0, 0, 640, 960);
        r->start_3d();
        r->set_projection_perspective(0, 0, 23, 1, 0, 22.8, 0, 0, 1, 60, 640.0 / 960.0, 1, 32000);
        for (int i = 0; i < boxes_per_frame; ++i) {
            r->transform_identity();
            r->transform_add_rotation_z(0);
            r->transform_add_translation(100.0 + 10 * (i / 5) - 3, -11.2 + 5.6 * (i % 5), 0);
            r->set_colour(rt::colour_white);
            r->set_alpha(1);
            r->draw_box(1.5, -2.5, 1.45, 3.5, 2.5, 0, 8, 1, 1);
        }
        r->end_frame();
    }
    state.SetItemsProcessed(state.iterations() * boxes_per_frame);
}
BENCHMARK(null_renderer_600_boxes);

}  // namespace
