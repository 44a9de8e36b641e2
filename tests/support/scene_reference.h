// An independent picture of a 3D scene: look-at and perspective matrices in double
// precision, the viewport mapping with y down, and coverage of triangles tested at
// each pixel's sample point, with the nearest triangle winning. Both programs'
// 3D pictures are held against it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corvane::scene_reference {

using Vec3 = std::array<double, 3>;
using Mat4 = std::array<double, 16>;  // column-major

inline Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

inline Vec3 Normalised(Vec3 v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// gluLookAt.
inline Mat4 LookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 f = Normalised({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const Vec3 s = Normalised(Cross(f, up));
    const Vec3 u = Cross(s, f);
    Mat4 m{};
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = s[i];
        m[i * 4 + 1] = u[i];
        m[i * 4 + 2] = -f[i];
    }
    m[15] = 1;
    for (int row = 0; row < 3; ++row) m[12 + row] = -(m[row] * eye[0] + m[4 + row] * eye[1] + m[8 + row] * eye[2]);
    return m;
}

// gluPerspective.
inline Mat4 Perspective(double fovY, double aspect, double n, double f) {
    const double t = 1.0 / std::tan(fovY * 3.14159265358979 / 360.0);
    Mat4 m{};
    m[0] = t / aspect;
    m[5] = t;
    m[10] = (f + n) / (n - f);
    m[11] = -1;
    m[14] = 2 * f * n / (n - f);
    return m;
}

inline Mat4 Translation(double x, double y, double z) {
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// A point on the screen (pixels, y down) with its depth 0..1.
struct ScreenPoint {
    double x, y, z;
};

inline ScreenPoint Project(const Mat4& m, const Vec3& p, int width, int height) {
    double c[4];
    for (int row = 0; row < 4; ++row) c[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return {width / 2.0 + c[0] / c[3] * (width / 2.0), height / 2.0 - c[1] / c[3] * (height / 2.0),
            (c[2] / c[3] + 1) / 2};
}

struct ScreenTriangle {
    ScreenPoint p[3];
    int tag;  // what the pixel shows when this triangle wins
};

inline double DistanceToSegment(double px, double py, const ScreenPoint& a, const ScreenPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// What each pixel shows: the tag of the nearest triangle covering its sample point
// (pixel (x, y) + `sample`: 0 for the handheld's rasterizer, 0.5 for GL's pixel
// centres), -1 for none; -2 where a triangle edge passes within `margin` pixels,
// which rounding may place on either side.
inline std::vector<int> ReferencePicture(const std::vector<ScreenTriangle>& triangles, int width, int height,
                                         double margin, double sample = 0) {
    std::vector<int> picture(static_cast<std::size_t>(width) * height, -1);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const double x = column + sample, y = row + sample;
            double best = 2;
            int tag = -1;
            bool nearEdge = false;
            for (const ScreenTriangle& t : triangles) {
                const ScreenPoint& a = t.p[0];
                const ScreenPoint& b = t.p[1];
                const ScreenPoint& c = t.p[2];
                for (int e = 0; e < 3; ++e)
                    if (DistanceToSegment(x, y, t.p[e], t.p[(e + 1) % 3]) < margin) nearEdge = true;
                const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                if (std::fabs(area) < 1e-9) continue;
                const double w0 = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
                const double w1 = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double z = w0 * a.z + w1 * b.z + w2 * c.z;
                if (z < best) {
                    best = z;
                    tag = t.tag;
                }
            }
            picture[static_cast<std::size_t>(row) * width + column] = nearEdge ? -2 : tag;
        }
    return picture;
}

}  // namespace corvane::scene_reference
