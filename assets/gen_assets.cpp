// Draws the game's pictures and fonts: 32 x 32 sprites for a 320 x 240 screen and the
// 128 x 64 font pictures (16 x 8 cells of 8 x 8). Run at build time; writes its files
// into the folder named on the command line.
//
// Every sprite is drawn from simple shapes, supersampled 4 x 4 per pixel. Pixels left
// uncovered get the sprite colour key (0xFF, 0x00, 0x80) with alpha 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gfx2d/builtin_font.h"
#include "gfx2d/png_file.h"
#include "gfx2d/rgba_image.h"

namespace {

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

Colour Over(Colour top, Colour bottom) {
    const double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// A shader answers the colour of the picture at a point (x, y) in pixels, centre (16, 16).
using Shader = std::function<Colour(double x, double y)>;

std::vector<std::uint8_t> Render(int size, const Shader& shade) {
    std::vector<std::uint8_t> out(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const Colour c = shade(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* p = &out[(static_cast<size_t>(py) * size + px) * 4];
            if (a < 16 * 0.5) {  // mostly uncovered: transparent, in the colour key
                p[0] = 0xFF, p[1] = 0x00, p[2] = 0x80, p[3] = 0;
                continue;
            }
            auto chan = [&](double v) { return static_cast<std::uint8_t>(std::clamp(v / a * 255.0 + 0.5, 0.0, 255.0)); };
            p[0] = chan(r), p[1] = chan(g), p[2] = chan(b), p[3] = 255;
            // Never produce the colour key itself inside a picture.
            if (p[0] == 0xFF && p[1] == 0x00 && p[2] == 0x80) p[2] = 0x81;
        }
    }
    return out;
}

double Dist(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Distance from (x, y) to the segment a-b.
double SegmentDist(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return Dist(x, y, ax + t * dx, ay + t * dy);
}

Colour Rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// A soft yellow ring that marks the selected item.
Colour SelectionGlow(double x, double y) {
    const double d = Dist(x, y, 16, 16);
    if (d > 15.5 || d < 12.5) return {};
    return Rgb(255, 230, 60, 1.0 - std::fabs(d - 14.0) / 1.5);
}

// The mirror at angle 0: a vertical silver blade whose faces look left and right (the
// beam reflects from both), in a dark frame, turning about its centre.
Colour Mirror(double x, double y) {
    const double halfLength = 13, halfWidth = 3;
    const double dx = x - 16, dy = y - 16;
    if (std::fabs(dy) <= halfLength + 1.2 && std::fabs(dx) <= halfWidth + 1.2) {
        if (std::fabs(dy) > halfLength || std::fabs(dx) > halfWidth) return Rgb(40, 44, 60);  // frame
        // The reflecting faces: bright at the two surfaces, cool blue inside.
        const double edge = 1.0 - (halfWidth - std::fabs(dx)) / halfWidth;
        const double shine = 0.55 + 0.45 * edge * edge + 0.08 * std::sin(dy * 0.6);
        return Rgb(static_cast<int>(150 + 105 * shine), static_cast<int>(190 + 65 * shine), 255);
    }
    if (Dist(x, y, 16, 16) < 2.2) return Rgb(80, 80, 96);  // pivot
    return {};
}

Colour MirrorSelected(double x, double y) { return Over(Mirror(x, y), SelectionGlow(x, y)); }

Colour Flower(double x, double y) {
    const double d = Dist(x, y, 16, 16);
    if (d < 4.0) return Rgb(255, 214, 40);                  // heart
    if (d < 4.8) return Rgb(200, 120, 20);
    for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3 + M_PI / 6;
        const double pd = Dist(x, y, 16 + 7.5 * std::cos(a), 16 + 7.5 * std::sin(a));
        if (pd < 5.2) {
            const double light = 1.0 - pd / 5.2 * 0.45;
            return Rgb(static_cast<int>(255 * light), static_cast<int>(90 * light), static_cast<int>(170 * light));
        }
        if (pd < 6.0) return Rgb(150, 30, 90);
    }
    return {};
}

// The emitter at angle 0: a body with its nozzle and red lens on the right.
Colour Laser(double x, double y) {
    const double dx = x - 16, dy = y - 16;
    if (dx > 7 && dx < 12 && std::fabs(dy) < 3.2) return dx > 10 ? Rgb(255, 40, 40) : Rgb(120, 120, 130);  // nozzle
    const bool body = std::fabs(dx + 1) < 9 && std::fabs(dy) < 7;
    if (body) {
        if (std::fabs(dx + 1) > 7.8 || std::fabs(dy) > 5.8) return Rgb(30, 30, 40);
        const double shade = 0.65 + 0.35 * (1.0 - (dy + 6) / 12);
        return Rgb(static_cast<int>(90 * shade), static_cast<int>(110 * shade), static_cast<int>(140 * shade));
    }
    if (Dist(x, y, 16, 16) < 12.5 && std::fabs(dy) < 9 && dx < -8) return Rgb(60, 60, 70);  // back plate
    return {};
}

Colour LaserSelected(double x, double y) { return Over(Laser(x, y), SelectionGlow(x, y)); }

Colour Bomb(double x, double y) {
    const double d = Dist(x, y, 15, 18);
    if (d < 10.5) {
        const double hl = Dist(x, y, 11.5, 14.5);
        if (hl < 2.6) return Rgb(170, 170, 190);
        const double shade = 0.25 + 0.3 * (1.0 - d / 10.5);
        return Rgb(static_cast<int>(60 * shade), static_cast<int>(60 * shade), static_cast<int>(70 * shade));
    }
    if (d < 11.3) return Rgb(10, 10, 14);
    if (SegmentDist(x, y, 21, 10, 25, 5) < 1.2) return Rgb(150, 110, 60);  // fuse
    const double spark = Dist(x, y, 26, 4);
    if (spark < 3.2) return spark < 1.5 ? Rgb(255, 255, 200) : Rgb(255, 150, 30, 1.0 - (spark - 1.5) / 1.7);
    return {};
}

Colour Blocker(double x, double y) {
    if (x < 2 || x > 30 || y < 2 || y > 30) return {};
    if (x < 3.5 || x > 28.5 || y < 3.5 || y > 28.5) return Rgb(50, 40, 36);  // outline
    // Bevelled stone with two rivets and a crack.
    if (x < 6 || y < 6) return Rgb(190, 170, 150);
    if (x > 26 || y > 26) return Rgb(90, 76, 66);
    for (auto [cx, cy] : {std::pair{10.0, 10.0}, std::pair{22.0, 22.0}})
        if (Dist(x, y, cx, cy) < 1.8) return Rgb(70, 60, 54);
    if (SegmentDist(x, y, 14, 9, 18, 16) < 0.6 || SegmentDist(x, y, 18, 16, 15, 23) < 0.6) return Rgb(80, 66, 58);
    return Rgb(150, 132, 116);
}

// The PNG writer takes its pixels in the screen's order: blue, green, red, alpha.
bool WritePng(const std::string& path, std::vector<std::uint8_t> rgba, int w, int h) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    return corvane::WritePngFile(path.c_str(), rgba.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)) != 0;
}

// The font: the built-in glyph shapes, recoloured white to gold from the top of each
// cell to its bottom, with a dark blue outline (black is the font's transparent colour).
std::vector<std::uint8_t> FontPicture() {
    corvane::RgbaImage base;
    corvane::BuildDefaultFontImage(base);
    std::vector<std::uint8_t> out(static_cast<size_t>(base.width) * base.height * 4, 0);
    for (int y = 0; y < base.height; ++y) {
        for (int x = 0; x < base.width; ++x) {
            const std::uint8_t* p = &base.pixels[(static_cast<size_t>(y) * base.width + x) * 4];
            std::uint8_t* q = &out[(static_cast<size_t>(y) * base.width + x) * 4];
            if (p[3] == 0) continue;
            const bool ink = p[0] > 128;
            const double t = (y % 8) / 7.0;
            if (ink) {
                q[0] = 255, q[1] = static_cast<std::uint8_t>(255 - 60 * t), q[2] = static_cast<std::uint8_t>(220 - 200 * t);
            } else {
                q[0] = 24, q[1] = 24, q[2] = 64;
            }
            q[3] = 255;
        }
    }
    return out;
}

bool WriteBmp24(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * h);
    std::vector<std::uint8_t> f(54 + dataSize, 0);
    auto put32 = [&](size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i)); };
    auto put16 = [&](size_t at, std::uint16_t v) { f[at] = static_cast<std::uint8_t>(v), f[at + 1] = static_cast<std::uint8_t>(v >> 8); };
    f[0] = 'B', f[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    for (int y = 0; y < h; ++y) {
        const int row = h - 1 - y;  // bottom-up
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            std::uint8_t* q = &f[54 + static_cast<size_t>(row) * stride + x * 3];
            q[0] = p[3] ? p[2] : 0, q[1] = p[3] ? p[1] : 0, q[2] = p[3] ? p[0] : 0;
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_assets <output folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::pair<const char*, Shader> sprites[] = {
        {"mirror.png", Mirror}, {"mirror_sel.png", MirrorSelected}, {"flower.png", Flower},
        {"laser.png", Laser},   {"bomb.png", Bomb},                 {"blocker.png", Blocker},
        {"laser_sel.png", LaserSelected},
    };
    bool ok = true;
    for (const auto& [name, shader] : sprites) ok &= WritePng(dir + name, Render(32, shader), 32, 32);
    const std::vector<std::uint8_t> font = FontPicture();
    ok &= WritePng(dir + "smalfont.png", font, 128, 64);
    ok &= WriteBmp24(dir + "smalfont.bmp", font, 128, 64);
    if (!ok) std::fprintf(stderr, "gen_assets: could not write every picture into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
