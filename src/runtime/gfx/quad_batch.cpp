// Turning boxes, floors, walls, images and rectangles into quads of the CPU-side vertex array.
#include "runtime/gfx/quad_batch.hpp"

#include <algorithm>
#include <cmath>

namespace rt::gfx {

Rgba rgba_of(int colour, double alpha) {
    if (!(alpha >= 0)) alpha = 0;  // also NaN
    if (alpha > 1) alpha = 1;
    return {static_cast<std::uint8_t>(colour & 0xff), static_cast<std::uint8_t>((colour >> 8) & 0xff),
            static_cast<std::uint8_t>((colour >> 16) & 0xff), static_cast<std::uint8_t>(std::lround(alpha * 255))};
}

namespace {

struct Corner {
    double x, y, z;
    double u, v;
};

Vertex vertex_at(const Mat4& world, const Corner& c, Rgba colour) {
    Vec3 p = world.transform_point(c.x, c.y, c.z);
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), static_cast<float>(c.u),
            static_cast<float>(c.v), colour.r, colour.g, colour.b, colour.a};
}

void add(QuadBatch& batch, const Mat4& world, const Corner& a, const Corner& b, const Corner& c, const Corner& d,
         Rgba colour) {
    batch.add_quad(vertex_at(world, a, colour), vertex_at(world, b, colour), vertex_at(world, c, colour),
                   vertex_at(world, d, colour));
}

}  // namespace

void append_box(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                double z2, double hrepeat, double vrepeat, Rgba colour) {
    const double xs[2] = {std::min(x1, x2), std::max(x1, x2)};
    const double ys[2] = {std::min(y1, y2), std::max(y1, y2)};
    const double zs[2] = {std::min(z1, z2), std::max(z1, z2)};
    // The eight corners pass through the transform once; corner index = x + 2y + 4z (0 low, 1 high).
    Vec3 p[8];
    for (int i = 0; i < 8; ++i) p[i] = world.transform_point(xs[i & 1], ys[(i >> 1) & 1], zs[i >> 2]);
    const float h = static_cast<float>(hrepeat), v = static_cast<float>(vrepeat);
    auto vx = [&](int i, float u, float t) {
        return Vertex{static_cast<float>(p[i].x), static_cast<float>(p[i].y), static_cast<float>(p[i].z), u, t,
                      colour.r, colour.g, colour.b, colour.a};
    };
    auto face = [&](int a, int b, int c, int d, bool u_first) {
        // u_first: the first edge carries u (0 to h); otherwise it carries v.
        if (u_first)
            batch.add_quad(vx(a, 0, 0), vx(b, h, 0), vx(c, h, v), vx(d, 0, v));
        else
            batch.add_quad(vx(a, 0, 0), vx(b, 0, v), vx(c, h, v), vx(d, h, 0));
    };
    // Side faces carry the texture upright (v = 0 at the top). The face toward -x is the one the
    // camera sees; its u runs along +y, which the camera shows to the right.
    face(4, 6, 2, 0, true);   // -x
    face(7, 5, 1, 3, true);   // +x
    face(4, 0, 1, 5, false);  // -y
    face(6, 7, 3, 2, true);   // +y
    face(4, 5, 7, 6, true);   // +z
    face(0, 2, 3, 1, false);  // -z
}

void append_floor(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                  double z2, double hrepeat, double vrepeat, Rgba colour) {
    const Corner a{x1, y1, z1, 0, 0}, b{x2, y1, z2, hrepeat, 0}, c{x2, y2, z2, hrepeat, vrepeat},
        d{x1, y2, z1, 0, vrepeat};
    // Wound to face up whichever way round the corners were given.
    const bool faces_up = (x2 - x1) * (y2 - y1) >= 0;
    if (faces_up)
        add(batch, world, a, b, c, d, colour);
    else
        add(batch, world, a, d, c, b, colour);
}

void append_wall(QuadBatch& batch, const Mat4& world, double x1, double y1, double z1, double x2, double y2,
                 double z2, double hrepeat, double vrepeat, Rgba colour) {
    add(batch, world, {x1, y1, z2, 0, 0}, {x2, y2, z2, hrepeat, 0}, {x2, y2, z1, hrepeat, vrepeat},
        {x1, y1, z1, 0, vrepeat}, colour);
}

void append_image(QuadBatch& batch, double x, double y, double w, double h, double xorigin, double yorigin,
                  double xscale, double yscale, double rotation_deg, TexCoords tex, Rgba colour) {
    const double left = -xorigin * xscale, right = (w - xorigin) * xscale;
    const double top = -yorigin * yscale, bottom = (h - yorigin) * yscale;
    double c = 1, s = 0;
    if (rotation_deg != 0) {
        c = std::cos(radians(rotation_deg));
        s = std::sin(radians(rotation_deg));
    }
    // With y downward, a counter-clockwise turn on the screen is x' = x c + y s, y' = -x s + y c.
    auto corner = [&](double dx, double dy, float u, float v) {
        return Vertex{static_cast<float>(x + dx * c + dy * s), static_cast<float>(y - dx * s + dy * c), 0.f, u, v,
                      colour.r, colour.g, colour.b, colour.a};
    };
    batch.add_quad(corner(left, top, tex.u0, tex.v0), corner(right, top, tex.u1, tex.v0),
                   corner(right, bottom, tex.u1, tex.v1), corner(left, bottom, tex.u0, tex.v1));
}

void append_rect(QuadBatch& batch, double x1, double y1, double x2, double y2, TexCoords tex, Rgba colour) {
    const float l = static_cast<float>(std::min(x1, x2)), r = static_cast<float>(std::max(x1, x2));
    const float t = static_cast<float>(std::min(y1, y2)), b = static_cast<float>(std::max(y1, y2));
    batch.add_quad({l, t, 0, tex.u0, tex.v0, colour.r, colour.g, colour.b, colour.a},
                   {r, t, 0, tex.u1, tex.v0, colour.r, colour.g, colour.b, colour.a},
                   {r, b, 0, tex.u1, tex.v1, colour.r, colour.g, colour.b, colour.a},
                   {l, b, 0, tex.u0, tex.v1, colour.r, colour.g, colour.b, colour.a});
}

}  // namespace rt::gfx
