// The rasterizer routine family against Mesa drawing the same scenes through OSMesa: a
// textured, colour-keyed full-screen frame (pixel rate) and many small textured
// triangles (set-up rate). The baseline is llvmpipe on one thread (LP_NUM_THREADS=0:
// everything on the drawing thread); Mesa's unoptimised reference rasterizer, softpipe,
// is a second column. OSMesa sets up one driver per process, so each Mesa driver runs
// in a child process of its own (this program with --gl-server), which draws a scene
// as often as it is asked and answers the time; the parent reports that time through
// Google Benchmark's manual timing. Every side runs alone in fresh processes
// (bench/support/bench_ratios.h), which prints the ratios: ours / llvmpipe, and
// ours / softpipe as the second column.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "bench/support/child_process.h"

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"

#ifdef GLINTMAZE_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

using namespace corvane;

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 240;
constexpr std::int32_t kTexture = 64;
constexpr std::uint16_t kKey = 0xF810;

// A 64 x 64 RGB565 texture with a keyed checker of holes (1 texel in 8).
std::vector<std::uint16_t> MakeTexture() {
    std::vector<std::uint16_t> t(kTexture * kTexture);
    for (std::int32_t y = 0; y < kTexture; ++y) {
        for (std::int32_t x = 0; x < kTexture; ++x) {
            t[y * kTexture + x] = ((x ^ y) & 7) == 0 ? kKey : static_cast<std::uint16_t>((x * 997 + y * 131) | 0x0821);
        }
    }
    return t;
}

// x, y, u, v per vertex: the full-screen frame as a fan of four corners, the
// texture repeated five times across.
const std::vector<float> kFrame = {0, 0, 0, 0, 0, kHeight, 0, 5, kWidth, kHeight, 5, 5, kWidth, 0, 5, 0};

// Small triangles on a grid over the screen: legs of 4 pixels (8 square
// pixels each), alternating windings removed by nothing (culling is off).
std::vector<float> SmallTriangles(int& count) {
    std::vector<float> d;
    count = 0;
    for (int y = 2; y + 6 < kHeight; y += 5) {
        for (int x = 2; x + 6 < kWidth; x += 5) {
            const float fx = static_cast<float>(x) + 0.3f, fy = static_cast<float>(y) + 0.6f;
            d.insert(d.end(), {fx, fy, 0, 0, fx, fy + 4, 0, 1, fx + 4, fy, 1, 0});
            ++count;
        }
    }
    return d;
}

// ---- FixedGL ---------------------------------------------------------------------

struct FixedGLScene {
    std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kWidth * kHeight, 0xFFFF);
    std::vector<std::uint16_t> texture = MakeTexture();

    FixedGLScene() {
        FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
        FixedGL::CullFace(0);
        FixedGL::LoadIdentity();
        FixedGL::SetDepthTest(0);
        FixedGL::Viewport(0, 0, kWidth, kHeight);
        FixedGL::Ortho(0, kWidth, kHeight, 0, -1.0f, 1.0f);
        FixedGL::BindTexture(texture.data(), kTexture, kTexture);
        FixedGL::SetColourKey(kKey, 1);
    }
    ~FixedGLScene() {
        FixedGL::BindTexture(nullptr, 0, 0);
        FixedGL::InitContext(nullptr, nullptr, 0, 0);
    }
};

void BM_TexturedKeyedFill_FixedGL(benchmark::State& state) {
    FixedGLScene scene;
    for (auto _ : state) {
        FixedGL::DrawArrays(FixedGL::TriangleFan, 4, kFrame.data(), 0, 0, 1, 0, 0);
        benchmark::DoNotOptimize(scene.colour.data());
        benchmark::ClobberMemory();
    }
    if (scene.colour[kWidth * 100 + 101] == 0) state.SkipWithError("nothing was drawn");
    state.counters["Mpixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_SmallTriangles_FixedGL(benchmark::State& state) {
    FixedGLScene scene;
    int count = 0;
    const std::vector<float> data = SmallTriangles(count);
    for (auto _ : state) {
        FixedGL::DrawArrays(FixedGL::Triangles, 3 * count, data.data(), 0, 0, 1, 0, 0);
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}

// The triangle routine alone, without the layer and pipeline in front of it.
void BM_SmallTriangles_RoutineOnly(benchmark::State& state) {
    FixedGLScene scene;
    swr::RasterizerSubdivAffine& r = fixedGLState.rasterizer;
    r.SelectShader<4, 0>();
    std::vector<ClipVertex> v;
    int count = 0;
    const std::vector<float> data = SmallTriangles(count);
    for (std::size_t i = 0; i < data.size(); i += 12) {
        auto at = [&](std::size_t k) {
            ClipVertex c{};
            c.x = static_cast<std::int32_t>(data[i + 4 * k] * 16);
            c.y = static_cast<std::int32_t>(data[i + 4 * k + 1] * 16);
            c.w = 0x10000;
            c.varyings[0] = static_cast<std::int32_t>(data[i + 4 * k + 2] * 65536);
            c.varyings[1] = static_cast<std::int32_t>(data[i + 4 * k + 3] * 65536);
            return c;
        };
        v.push_back(at(0)), v.push_back(at(1)), v.push_back(at(2));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < v.size(); i += 3) r.DrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}

// Coloured and textured-and-coloured fills, for the pixel stages of formats 2 and 6.
void Fill(benchmark::State& state, bool textured) {
    FixedGLScene scene;
    std::vector<float> frame;
    const float colours[4][3] = {{1, 0.5f, 0.25f}, {0.25f, 1, 0.5f}, {0.5f, 0.25f, 1}, {1, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        frame.insert(frame.end(), kFrame.begin() + 4 * k, kFrame.begin() + 4 * k + 4);
        frame.insert(frame.end(), {colours[k][0], colours[k][1], colours[k][2], 1});
    }
    for (auto _ : state) {
        FixedGL::DrawArrays(FixedGL::TriangleFan, 4, frame.data(), 0, 0, textured ? 1 : 0, 1, 1);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}
void BM_ColouredFill_FixedGL(benchmark::State& state) { Fill(state, false); }
void BM_TexturedColouredFill_FixedGL(benchmark::State& state) { Fill(state, true); }

// ---- Mesa through OSMesa -------------------------------------------------------------

#ifdef GLINTMAZE_HAVE_OSMESA
// One OSMesa RGB565 context with the scenes' state, on the driver the environment chose.
class MesaScene {
public:
    std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    std::string renderer;
    std::string error;

    explicit MesaScene(const std::string& driver) {
        context_ = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (context_ == nullptr ||
            !OSMesaMakeCurrent(context_, colour.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
            error = "OSMesa could not create an RGB565 context";
            return;
        }
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        renderer = name != nullptr ? name : "";
        if (renderer.find(driver) == std::string::npos) error = "renderer is not " + driver + ": " + renderer;

        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DITHER);
        // The colour key as an alpha test on texels whose alpha is 0.
        const std::vector<std::uint16_t> texels = MakeTexture();
        std::vector<std::uint8_t> rgba(texels.size() * 4);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            const std::uint16_t t = texels[i];
            rgba[4 * i] = static_cast<std::uint8_t>((t >> 11) << 3);
            rgba[4 * i + 1] = static_cast<std::uint8_t>(((t >> 5) & 63) << 2);
            rgba[4 * i + 2] = static_cast<std::uint8_t>((t & 31) << 3);
            rgba[4 * i + 3] = t == kKey ? 0 : 255;
        }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glAlphaFunc(GL_GREATER, 0.5f);
        glEnable(GL_ALPHA_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (glGetError() != GL_NO_ERROR) error = "OpenGL set-up failed";
    }
    ~MesaScene() {
        if (context_ != nullptr) OSMesaDestroyContext(context_);
    }

    // Client arrays of x, y, u, v, drawn and finished.
    void Draw(GLenum mode, const std::vector<float>& data) {
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), data.data());
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), data.data() + 2);
        glDrawArrays(mode, 0, static_cast<GLsizei>(data.size() / 4));
        glFinish();
    }

private:
    OSMesaContext context_ = nullptr;
    GLuint texture_ = 0;
};

// The child's side: sets up `driver` on one thread, draws each scene once, says "ready
// <renderer>" (or "error <reason>"), then for each line "<scene> <draws>" draws the scene that often and
// answers the seconds it took (or "error <reason>").
int ServeMesa(const std::string& driver) {
    setenv("GALLIUM_DRIVER", driver.c_str(), 1);
    setenv("LP_NUM_THREADS", "0", 1);
    MesaScene gl(driver);
    int count = 0;
    const std::vector<float> triangles = SmallTriangles(count);
    // One untimed draw of each scene: the driver compiles its code for the state first.
    if (gl.error.empty()) {
        gl.Draw(GL_TRIANGLE_FAN, kFrame);
        gl.Draw(GL_TRIANGLES, triangles);
    }
    std::printf("%s %s\n", gl.error.empty() ? "ready" : "error", gl.error.empty() ? gl.renderer.c_str() : gl.error.c_str());
    std::fflush(stdout);
    char scene[64];
    long draws = 0;
    while (std::scanf("%63s %ld", scene, &draws) == 2) {
        const bool fill = std::string(scene) == "fill";
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < draws; ++i) {
            if (fill)
                gl.Draw(GL_TRIANGLE_FAN, kFrame);
            else
                gl.Draw(GL_TRIANGLES, triangles);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!gl.error.empty())
            std::printf("error %s\n", gl.error.c_str());
        else if (fill && gl.colour[kWidth * 100 + 101] == 0)
            std::printf("error nothing was drawn\n");
        else
            std::printf("%.9f\n", seconds);
        std::fflush(stdout);
    }
    return 0;
}

// The parent's side: one child per driver, started when first needed.
class MesaServer {
public:
    explicit MesaServer(const std::string& driver) {
        if (!child_.Start({"bench_swr_routines", "--gl-server", driver})) {
            error_ = "could not start the " + driver + " process";
            return;
        }
        const std::string first = child_.ReadLine();
        if (first.rfind("ready ", 0) == 0)
            renderer_ = first.substr(6);
        else
            error_ = first.empty() ? driver + " process ended" : first.substr(first.find(' ') + 1);
    }

    // Draws the scene `draws` times; the seconds, or a negative answer with `error`.
    double Time(const std::string& scene, long draws, std::string& error) {
        if (!error_.empty() || !child_.Send(scene + " " + std::to_string(draws))) {
            error = error_.empty() ? "the Mesa process is gone" : error_;
            return -1;
        }
        const std::string answer = child_.ReadLine();
        if (answer.empty() || answer.rfind("error ", 0) == 0) {
            error = answer.empty() ? "the Mesa process ended" : answer.substr(6);
            return -1;
        }
        return std::strtod(answer.c_str(), nullptr);
    }
    const std::string& Renderer() const { return renderer_; }

private:
    bench_child::ChildProcess child_;
    std::string renderer_;
    std::string error_;
};

MesaServer& Server(const std::string& driver) {
    static std::map<std::string, std::unique_ptr<MesaServer>> servers;
    auto& server = servers[driver];
    if (!server) server = std::make_unique<MesaServer>(driver);
    return *server;
}

void MesaSide(benchmark::State& state, const std::string& driver, const std::string& scene, double perDraw,
              const char* rate) {
    MesaServer& server = Server(driver);
    std::string error;
    const long draws = static_cast<long>(state.max_iterations);
    const double seconds = server.Time(scene, draws, error);
    if (seconds < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) state.SetIterationTime(seconds / static_cast<double>(draws));
    state.SetLabel(server.Renderer());
    state.counters[rate] = benchmark::Counter(static_cast<double>(state.iterations()) * perDraw, benchmark::Counter::kIsRate);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef GLINTMAZE_HAVE_OSMESA
    if (argc == 3 && std::string(argv[1]) == "--gl-server") return ServeMesa(argv[2]);
#endif
    using bench_ratios::RegisterSide;
    int count = 0;
    SmallTriangles(count);
    const long pixels = kWidth * kHeight;
    // ours: the routines; base: llvmpipe on one thread; a second column against softpipe.
    RegisterSide("textured_keyed_fill", "ours", BM_TexturedKeyedFill_FixedGL, {pixels});
    RegisterSide("small_triangles", "ours", BM_SmallTriangles_FixedGL, {count});
#ifdef GLINTMAZE_HAVE_OSMESA
    for (const auto& [side, driver] : {std::pair{"base", "llvmpipe"}, std::pair{"softpipe", "softpipe"}}) {
        const std::string mesa = driver;
        RegisterSide(
            "textured_keyed_fill", side,
            [mesa](benchmark::State& s) { MesaSide(s, mesa, "fill", kWidth * kHeight / 1e6, "Mpixels/s"); }, {pixels},
            benchmark::kMicrosecond, true);
        RegisterSide(
            "small_triangles", side,
            [mesa, count](benchmark::State& s) { MesaSide(s, mesa, "triangles", count, "triangles/s"); }, {count},
            benchmark::kMicrosecond, true);
    }
#endif
    // Without a baseline: the triangle routine alone, and the pixel stages of two more formats.
    bench_ratios::RegisterAlone("small_triangles_routine_only", BM_SmallTriangles_RoutineOnly)
        ->Unit(benchmark::kMicrosecond);
    bench_ratios::RegisterAlone("coloured_fill", BM_ColouredFill_FixedGL)->Unit(benchmark::kMicrosecond);
    bench_ratios::RegisterAlone("textured_coloured_fill", BM_TexturedColouredFill_FixedGL)
        ->Unit(benchmark::kMicrosecond);
    return bench_ratios::Main(argc, argv, "bench_swr_routines",
                              {{"textured_keyed_fill", 0.5, -1}, {"small_triangles", 0.5, -1}});
}
