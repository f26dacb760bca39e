// A small 4x4 matrix for projections and the world transform, column-major like GL expects.
#pragma once
#include <array>
#include <cmath>

namespace rt::gfx {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
    double l = length(a);
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : a;
}

constexpr double pi = 3.14159265358979323846;
inline double radians(double degrees) { return degrees * pi / 180.0; }

struct Mat4 {
    // m[column * 4 + row]
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& at(int row, int col) { return m[col * 4 + row]; }
    double at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 identity() { return {}; }

    static Mat4 zero() {
        Mat4 r;
        r.m.fill(0);
        return r;
    }

    static Mat4 translation(double x, double y, double z) {
        Mat4 r;
        r.at(0, 3) = x;
        r.at(1, 3) = y;
        r.at(2, 3) = z;
        return r;
    }

    // Counter-clockwise about +z seen from above: +x turns toward +y.
    static Mat4 rotation_z(double degrees) {
        double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
        Mat4 r;
        r.at(0, 0) = c;
        r.at(0, 1) = -s;
        r.at(1, 0) = s;
        r.at(1, 1) = c;
        return r;
    }

    // Like glOrtho: maps left..right to -1..1, bottom..top to -1..1, -near..-far to -1..1.
    static Mat4 ortho(double left, double right, double bottom, double top, double znear, double zfar) {
        Mat4 r;
        r.at(0, 0) = 2 / (right - left);
        r.at(1, 1) = 2 / (top - bottom);
        r.at(2, 2) = -2 / (zfar - znear);
        r.at(0, 3) = -(right + left) / (right - left);
        r.at(1, 3) = -(top + bottom) / (top - bottom);
        r.at(2, 3) = -(zfar + znear) / (zfar - znear);
        return r;
    }

    static Mat4 perspective(double fovy_deg, double aspect, double znear, double zfar) {
        double f = 1.0 / std::tan(radians(fovy_deg) / 2);
        Mat4 r = zero();
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (zfar + znear) / (znear - zfar);
        r.at(2, 3) = 2 * zfar * znear / (znear - zfar);
        r.at(3, 2) = -1;
        return r;
    }

    Mat4 operator*(const Mat4& b) const {
        Mat4 r = zero();
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += at(row, k) * b.at(k, col);
                r.at(row, col) = s;
            }
        return r;
    }

    // The point transformed as an affine map (no perspective divide).
    Vec3 transform_point(double x, double y, double z) const {
        return {at(0, 0) * x + at(0, 1) * y + at(0, 2) * z + at(0, 3),
                at(1, 0) * x + at(1, 1) * y + at(1, 2) * z + at(1, 3),
                at(2, 0) * x + at(2, 1) * y + at(2, 2) * z + at(2, 3)};
    }

    // The point in clip space (x, y, z, w).
    std::array<double, 4> transform4(double x, double y, double z) const {
        std::array<double, 4> r{};
        for (int row = 0; row < 4; ++row) r[row] = at(row, 0) * x + at(row, 1) * y + at(row, 2) * z + at(row, 3);
        return r;
    }

    std::array<float, 16> to_float() const {
        std::array<float, 16> r{};
        for (int i = 0; i < 16; ++i) r[i] = static_cast<float>(m[i]);
        return r;
    }
};

// The view of an eye at `from` looking toward `to`. The world of the highway is x along it, y across
// and z up, and the player sees +y to the right when looking along +x: screen right is up x forward,
// which is the mirror of the usual right-handed look-at. The mirror flips the winding of every
// polygon on screen, which the backends account for when culling.
inline Mat4 look_at(Vec3 from, Vec3 to, Vec3 up) {
    Vec3 f = normalized(to - from);
    if (length(f) == 0) f = {1, 0, 0};
    Vec3 s = cross(up, f);
    if (length(s) < 1e-12) {
        // Up along the line of sight: pick any direction across it.
        s = cross(Vec3{0, 0, 1}, f);
        if (length(s) < 1e-12) s = cross(Vec3{0, 1, 0}, f);
    }
    s = normalized(s);
    Vec3 u = cross(f, s);
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(0, 1) = s.y;
    r.at(0, 2) = s.z;
    r.at(1, 0) = u.x;
    r.at(1, 1) = u.y;
    r.at(1, 2) = u.z;
    r.at(2, 0) = -f.x;
    r.at(2, 1) = -f.y;
    r.at(2, 2) = -f.z;
    r.at(0, 3) = -dot(s, from);
    r.at(1, 3) = -dot(u, from);
    r.at(2, 3) = dot(f, from);
    return r;
}

// The projections the renderers use, with unusable arguments replaced by safe ones.
inline Mat4 ortho_projection(double x, double y, double w, double h, double angle_deg) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // y grows downward: the top edge y maps to the top of the screen.
    Mat4 p = Mat4::ortho(x, x + w, y + h, y, -32000, 32000);
    if (angle_deg != 0) {
        double cx = x + w / 2, cy = y + h / 2;
        p = p * Mat4::translation(cx, cy, 0) * Mat4::rotation_z(angle_deg) * Mat4::translation(-cx, -cy, 0);
    }
    return p;
}

inline Mat4 perspective_projection(Vec3 from, Vec3 to, Vec3 up, double fov_deg, double aspect, double znear,
                                   double zfar) {
    if (!(fov_deg > 0.5 && fov_deg < 179.5)) fov_deg = 60;
    if (!(aspect > 0)) aspect = 640.0 / 960.0;
    if (!(znear > 0)) znear = 1;
    if (!(zfar > znear)) zfar = znear + 32000;
    return Mat4::perspective(fov_deg, aspect, znear, zfar) * look_at(from, to, up);
}

}  // namespace rt::gfx
