// A whole program draws a lit, shadowed 3D scene and the test judges its screenshot.
//
// The test writes an object set (a textured floor and a textured cube above it, as
// text object files with a BMP and a PNG picture), then starts this test binary again
// as the program: a 320 x 240 window started as the game starts, the set loaded
// through the object-file command, a point light, the cube drawn again in the shadow
// pass of the effect light, a few frames, and the screen saved. Where the floor, the
// cube and the shadow must appear is worked out here from the camera, the projection
// and the light, pixel by pixel, without asking the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/png_file.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/commands_3d_files.h"
#include "program/runtime_start.h"
#include "tests/support/test_support.h"

namespace {

using glintmaze_test::ChildProcess;

constexpr char kProbeSwitch[] = "GLINTMAZE_SHADOW_SCENE_DIR";

// The scene, y up: a floor of half-size 3 at y = 0 and a cube of half-size 0.5
// spanning y 1.5 to 2.5, both centred on the y axis, with the light straight above.
constexpr double kFloorHalf = 3.0;
constexpr double kCubeHalf = 0.5;
constexpr double kCubeBottom = 1.5;
constexpr double kCubeTop = 2.5;
constexpr double kLight[3] = {0, 5, 0};
constexpr double kEye[3] = {0, 6, 8};
constexpr double kTarget[3] = {0, 1, 0};
constexpr double kFov = 60, kNear = 1, kFar = 100;
constexpr int kWidth = 320, kHeight = 240;

// Colours as red, green, blue.
constexpr std::array<int, 3> kBackdrop = {70, 110, 160};
constexpr std::array<int, 3> kCrate = {220, 60, 30};
constexpr int kFloorGrey = 180;

std::uint32_t Packed(const std::array<int, 3>& c) {  // 0x00BBGGRR
    return static_cast<std::uint32_t>(c[0] | c[1] << 8 | c[2] << 16);
}

std::string ThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// ---------------------------------------------------------------------------
// The program.

void DrawFrame() {
    using namespace corvane;
    ClearScreenBlack();
    PutFilledRect(0, 0, kWidth, kHeight, Packed(kBackdrop));
    BeginScene3D(kNear, kFar, kFov);
    SetCamera3D(kEye[0], kEye[1], kEye[2], kTarget[0], kTarget[1], kTarget[2]);
    SetLight3D(0, 0xFFFFFF, kLight[0], kLight[1], kLight[2], 0, 0, 0, 120);  // a point light
    PutObjectFrame(1, 0);                                                     // the set
    SetLight3D(-3, 0xFFFFFF, kLight[0], kLight[1], kLight[2], 0, 0, 0, 1);   // the shadow pass
    PutObjectFrame(2, 0);                                                     // the cube casts
    EndScene3D();
}

// Screen points the program reads back one by one, to compare with its screenshot.
constexpr int kReadBack[][2] = {{10, 10}, {160, 60}, {160, 150}, {100, 170}, {250, 200}, {160, 225}};

TEST(ShadowSceneProbe, DISABLED_Run) {
    const char* dir = std::getenv(kProbeSwitch);
    if (!dir) GTEST_SKIP() << "started by the end-to-end test only";
    using namespace corvane;
    runtime.screenWidth = kWidth;
    runtime.screenHeight = kHeight;
    runtime.frameRate = 60;
    InitRuntime("", 1, "Glintmaze");
    const std::string folder = dir;
    const double set = LoadObjectFile(RuntimeString((folder + "scene.ddw").c_str()), 1);
    const double caster = LoadObjectFile(RuntimeString((folder + "cube.txt").c_str()), 2);
    std::printf("LOADED %g %g %g %g\n", set, caster, CountObjectTriangles(1), CountObjectTriangles(2));
    for (int frame = 0; frame < 4; ++frame) {
        DrawFrame();
        if (frame == 3) {
            SaveScreenFile(RuntimeString((folder + "screen.bmp").c_str()));
            for (const auto& p : kReadBack)
                std::printf("PIXEL %d %d %.0f\n", p[0], p[1], ReadScreenPixel(p[0], p[1]));
        }
        EndFrame();
    }
    std::printf("DONE\n");
    std::fflush(stdout);
    QuitProgram();
}

// ---------------------------------------------------------------------------
// The files the program loads.

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalised(Vec a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

struct Face {
    std::array<Vec, 4> corners;
    Vec normal;
};

// A square face about `centre` spanned by the half-axes a and b. The engine takes a
// triangle (P0, P1, P2) to face where (P0 - P1) x (P2 - P1) points (corners clockwise
// seen from outside): the corners are put in that order for the outward normal.
Face MakeFace(Vec centre, Vec a, Vec b, Vec outward) {
    Face f{{centre - a - b, centre + a - b, centre + a + b, centre - a + b}, outward};
    const Vec facing = Cross(f.corners[0] - f.corners[1], f.corners[2] - f.corners[1]);
    if (Dot(facing, outward) < 0) std::swap(f.corners[1], f.corners[3]);
    return f;
}

// A text object file ("DDDA" 1.1: with normals): each face a white polygon of four
// corners with texture coordinates 0..1, in one frame.
std::string TextObject(const std::vector<Face>& faces) {
    std::ostringstream out;
    out << "DDDA 1.1\r\n# texture coordinates\r\n4\r\n0 0\r\n1 0\r\n1 1\r\n0 1\r\n# polygons\r\n" << faces.size()
        << "\r\n";
    for (std::size_t f = 0; f < faces.size(); ++f) {
        out << "255 255 255 4";
        for (int k = 0; k < 4; ++k) out << "  " << f * 4 + k << ' ' << k;
        out << "\r\n";
    }
    out << "# frames\r\n1\r\n" << faces.size() * 4 << "\r\n";
    for (const Face& f : faces)
        for (const Vec& c : f.corners)
            out << c.x << ' ' << c.y << ' ' << c.z << ' ' << f.normal.x << ' ' << f.normal.y << ' ' << f.normal.z
                << "\r\n";
    return out.str();
}

std::vector<Face> CubeFaces() {
    const double h = kCubeHalf, mid = (kCubeTop + kCubeBottom) / 2;
    const Vec c{0, mid, 0};
    std::vector<Face> faces;
    for (int axis = 0; axis < 3; ++axis)
        for (double side : {-1.0, 1.0}) {
            Vec n, a, b;
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side;
            (axis == 0 ? a.y : axis == 1 ? a.z : a.x) = h;
            (axis == 0 ? b.z : axis == 1 ? b.x : b.y) = h;
            faces.push_back(MakeFace(c + n * h, a, b, n));
        }
    return faces;
}

// An uncompressed 24-bit BMP of one colour, bottom row first.
std::string SolidBmp(int w, int h, const std::array<int, 3>& rgb) {
    const int stride = (w * 3 + 3) & ~3;
    std::string bytes(54 + static_cast<std::size_t>(stride) * h, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * 3;
            bytes[at] = static_cast<char>(rgb[2]);
            bytes[at + 1] = static_cast<char>(rgb[1]);
            bytes[at + 2] = static_cast<char>(rgb[0]);
        }
    return bytes;
}

void WriteSceneFiles(const std::string& dir) {
    const Face floor = MakeFace({0, 0, 0}, {kFloorHalf, 0, 0}, {0, 0, kFloorHalf}, {0, 1, 0});
    glintmaze_test::WriteFile(dir + "floor.txt", TextObject({floor}));
    glintmaze_test::WriteFile(dir + "cube.txt", TextObject(CubeFaces()));
    glintmaze_test::WriteFile(dir + "crate.bmp", SolidBmp(8, 8, kCrate));
    std::vector<std::uint8_t> pixels(16 * 16 * 4, kFloorGrey);  // blue, green, red, alpha
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    ASSERT_EQ(corvane::WritePngFile((dir + "floor.png").c_str(), pixels.data(), 16, 16), 1);
    // A negative second texture leaves the first alone; a missing one would be texture 1.
    glintmaze_test::WriteFile(dir + "scene.ddw",
                              ";DDW floor and crate\r\n"
                              "[textures]\r\ncount=2\r\n1=crate.bmp\r\n2=floor.png\r\n"
                              "[objects]\r\ncount=2\r\n1=floor.txt\r\n1ta=2\r\n1tb=-1\r\n"
                              "2=cube.txt\r\n2ta=1\r\n2tb=-1\r\n");
}

// ---------------------------------------------------------------------------
// The screenshot and where things must be on it.

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // top row first
    std::array<int, 3> At(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// An uncompressed 24-bit BMP, either row order.
bool ReadBmp(const std::string& bytes, Picture& out) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const std::uint32_t offset = U32(bytes, 10);
    const auto w = static_cast<std::int32_t>(U32(bytes, 18)), h = static_cast<std::int32_t>(U32(bytes, 22));
    if (static_cast<std::uint8_t>(bytes[28]) != 24 || U32(bytes, 30) != 0 || w <= 0 || h == 0) return false;
    const int rows = std::abs(h);
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    if (bytes.size() < offset + stride * rows) return false;
    out.width = w;
    out.height = rows;
    out.rgb.resize(static_cast<std::size_t>(w) * rows * 3);
    for (int y = 0; y < rows; ++y) {
        const int fileRow = h > 0 ? rows - 1 - y : y;
        for (int x = 0; x < w; ++x) {
            const std::size_t at = offset + fileRow * stride + static_cast<std::size_t>(x) * 3;
            for (int c = 0; c < 3; ++c) out.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = bytes[at + 2 - c];
        }
    }
    return true;
}

enum class Seen { Mixed, Backdrop, CubeTop, CubeSide, FloorLit, FloorShadowed };

// What the ray through window point (wx, wy), y down, meets first: the camera of a
// look-at and a symmetric perspective frustum over the whole window.
Seen Trace(double wx, double wy) {
    const Vec eye{kEye[0], kEye[1], kEye[2]};
    const Vec f = Normalised(eye - Vec{kTarget[0], kTarget[1], kTarget[2]});
    const Vec s = Normalised(Cross({0, 1, 0}, f)), u = Cross(f, s);
    const double tanHalf = std::tan(kFov / 2 * 3.14159265358979 / 180);
    const double nx = 2 * wx / kWidth - 1, ny = 1 - 2 * wy / kHeight;
    const Vec d = s * (nx * tanHalf * kWidth / kHeight) + u * (ny * tanHalf) - f;

    // The cube, by slabs.
    const double lo[3] = {-kCubeHalf, kCubeBottom, -kCubeHalf}, hi[3] = {kCubeHalf, kCubeTop, kCubeHalf};
    const double o[3] = {eye.x, eye.y, eye.z}, dir[3] = {d.x, d.y, d.z};
    double enter = 0, leave = 1e30;
    int enterAxis = -1;
    for (int a = 0; a < 3; ++a) {
        double t0 = (lo[a] - o[a]) / dir[a], t1 = (hi[a] - o[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0, enterAxis = a;
        leave = std::min(leave, t1);
    }
    if (enter < leave && enterAxis >= 0) return enterAxis == 1 ? Seen::CubeTop : Seen::CubeSide;

    if (d.y >= 0) return Seen::Backdrop;
    const Vec p = eye + d * (-eye.y / d.y);
    if (std::abs(p.x) > kFloorHalf || std::abs(p.z) > kFloorHalf) return Seen::Backdrop;
    // The cube's shadow from a light straight above it: its top face, scaled about the
    // axis by light height / (light height - top).
    const double shadowHalf = kCubeHalf * kLight[1] / (kLight[1] - kCubeTop);
    return std::abs(p.x) < shadowHalf && std::abs(p.z) < shadowHalf ? Seen::FloorShadowed : Seen::FloorLit;
}

// A pixel counts only when points around it, reaching a little past its edges, all
// meet the same thing: rasterising never puts an edge pixel on the wrong side then.
Seen Classify(int x, int y) {
    Seen seen = Seen::Mixed;
    for (double dy : {-0.6, 0.5, 1.6})
        for (double dx : {-0.6, 0.5, 1.6}) {
            const Seen here = Trace(x + dx, y + dy);
            if (seen != Seen::Mixed && here != seen) return Seen::Mixed;
            seen = here;
        }
    return seen;
}

double Grey(const std::array<int, 3>& c) { return (c[0] + c[1] + c[2]) / 3.0; }

TEST(ShadowSceneEndToEnd, LoadedSetIsLitWhereProjectedAndCastsTheCubesShadow) {
    const std::string dir = glintmaze_test::TempDir() + "scene/";
    std::filesystem::create_directories(dir);
    WriteSceneFiles(dir);
    ChildProcess program(ThisProgram(),
                         {"--gtest_filter=ShadowSceneProbe.DISABLED_Run", "--gtest_also_run_disabled_tests"},
                         {std::string(kProbeSwitch) + "=" + dir});
    ASSERT_TRUE(program.WaitForOutput("DONE\n", 60000)) << program.Output();
    EXPECT_EQ(program.WaitForExit(20000), 0);
    // Both loads worked; the set holds the floor's 2 triangles and the cube's 12.
    EXPECT_NE(program.Output().find("LOADED 1 1 14 12\n"), std::string::npos) << program.Output();

    Picture shot;
    ASSERT_TRUE(ReadBmp(glintmaze_test::ReadFile(dir + "screen.bmp"), shot));
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    // The pixels read one by one are those of the screenshot.
    std::istringstream lines(program.Output());
    int readBack = 0;
    for (std::string line; std::getline(lines, line);) {
        int x = 0, y = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "PIXEL %d %d %u", &x, &y, &value) != 3) continue;
        ++readBack;
        const std::array<int, 3> c = shot.At(x, y);
        EXPECT_EQ(value, Packed(c)) << x << ", " << y;
    }
    EXPECT_EQ(readBack, static_cast<int>(std::size(kReadBack)));

    // The floor lit from its corners (smooth shading): the light's diffuse part with
    // the cosine at a corner, plus the scene's ambient 0.2 on a white material (the
    // colour material tracks ambient too until a light narrows it to diffuse, and the
    // white vertex colour has been applied by then), on the floor picture.
    const double corner = kLight[1] / std::sqrt(2 * kFloorHalf * kFloorHalf + kLight[1] * kLight[1]);
    const double litFloor = kFloorGrey * (0.2 + corner);

    std::array<int, 6> count{};
    double litSum = 0, shadowSum = 0, brightestShadow = 0, darkestLit = 255, topRed = 0;
    int badBackdrop = 0, badTop = 0, sideAsBackdrop = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Seen seen = Classify(x, y);
            const std::array<int, 3> c = shot.At(x, y);
            ++count[static_cast<int>(seen)];
            switch (seen) {
                case Seen::Backdrop:
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(c[k] - kBackdrop[k]) > 2) {
                            if (++badBackdrop <= 5) ADD_FAILURE() << "backdrop at " << x << ", " << y;
                            break;
                        }
                    break;
                case Seen::CubeTop:
                    // The crate picture, lit nearly head-on: its red, not darkened.
                    topRed += c[0];
                    if (c[0] < 0.8 * kCrate[0] || c[1] * 2 > c[0] || c[2] * 2 > c[0])
                        if (++badTop <= 5)
                            ADD_FAILURE() << "cube top at " << x << ", " << y << ": " << c[0] << " " << c[1] << " "
                                          << c[2];
                    break;
                case Seen::CubeSide:
                    sideAsBackdrop += c == kBackdrop;
                    break;
                case Seen::FloorLit:
                    litSum += Grey(c);
                    darkestLit = std::min(darkestLit, Grey(c));
                    break;
                case Seen::FloorShadowed:
                    shadowSum += Grey(c);
                    brightestShadow = std::max(brightestShadow, Grey(c));
                    break;
                case Seen::Mixed:
                    break;
            }
        }
    const int backdrop = count[1], top = count[2], side = count[3], lit = count[4], shadowed = count[5];
    EXPECT_GT(backdrop, 20000);
    EXPECT_EQ(badBackdrop, 0);
    ASSERT_GT(top, 80);
    EXPECT_EQ(badTop, 0);
    EXPECT_GT(topRed / top, 0.9 * kCrate[0]);
    EXPECT_GT(side, 150);
    EXPECT_EQ(sideAsBackdrop, 0);

    ASSERT_GT(lit, 5000);
    ASSERT_GT(shadowed, 300);
    const double litMean = litSum / lit, shadowMean = shadowSum / shadowed;
    EXPECT_NEAR(litMean, litFloor, 0.1 * litFloor);
    EXPECT_GT(darkestLit, 0.85 * litFloor);
    // The darkening is black at half alpha over the lit floor.
    EXPECT_NEAR(shadowMean / litMean, 0.5, 0.08);
    EXPECT_LT(brightestShadow, 0.65 * litFloor);
}

}  // namespace
