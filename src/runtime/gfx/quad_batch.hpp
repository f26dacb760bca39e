// The CPU side of drawing: every primitive becomes textured quads in one vertex array, which a
// backend uploads in one go when the texture or a switch changes, so a frame costs a few draw calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/gfx/matrix.hpp"

namespace rt::gfx {

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A colour of the game (blue in the high byte, red in the low) with an opacity 0..1.
Rgba rgba_of(int colour, double alpha);

struct Vertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is uploaded as is");

struct TexCoords {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class QuadBatch {
public:
    // Corners in drawing order (each quad is split into two triangles 0-1-2 and 0-2-3).
    void add_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
        const std::size_t n = vertices_.size();
        vertices_.resize(n + 4);  // one size check per quad, not four
        Vertex* p = vertices_.data() + n;
        p[0] = a;
        p[1] = b;
        p[2] = c;
        p[3] = d;
    }
    std::size_t quads() const { return vertices_.size() / 4; }
    bool empty() const { return vertices_.empty(); }
    void clear() { vertices_.clear(); }
    void reserve(std::size_t quads) { vertices_.reserve(quads * 4); }
    const std::vector<Vertex>& vertices() const { return vertices_; }

private:
    std::vector<Vertex> vertices_;
};

// Quads per primitive, for callers that must make room before adding one.
constexpr std::size_t box_quads = 6;

// The 3D primitives, their corners passed through the world transform. Every face is wound
// counter-clockwise seen from outside the box (floors: seen from above), in world coordinates.
void append_box(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                double z2, double hrepeat, double vrepeat, Rgba colour);
void append_floor(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                  double z2, double hrepeat, double vrepeat, Rgba colour);
void append_wall(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                 double z2, double hrepeat, double vrepeat, Rgba colour);

// A w x h image placed with its origin at (x, y), scaled, then turned counter-clockwise on the
// screen (y downward) about the origin. Corners run top-left, top-right, bottom-right, bottom-left.
void append_image(QuadBatch& batch, double x, double y, double w, double h, double xorigin, double yorigin,
                  double xscale, double yscale, double rotation_deg, TexCoords tex, Rgba colour);

// An axis-aligned rectangle in 2D, from (x1, y1) to (x2, y2) in either order.
void append_rect(QuadBatch& batch, double x1, double y1, double x2, double y2, TexCoords tex, Rgba colour);

}  // namespace rt::gfx
