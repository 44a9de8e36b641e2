// The rasterizer routine family against Mesa's softpipe (OSMesa, one thread)
// drawing the same scenes: a textured, colour-keyed full-screen frame (pixel
// rate) and many small textured triangles (set-up rate). Each scene runs on
// both in the same process; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// ---- Softpipe ----------------------------------------------------------------------

#ifdef GLINTMAZE_HAVE_OSMESA
class Softpipe {
public:
    std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    std::string renderer;
    std::string error;

    Softpipe() {
        // Mesa's reference rasterizer, one thread; chosen before the context exists.
        setenv("GALLIUM_DRIVER", "softpipe", 1);
        setenv("LP_NUM_THREADS", "0", 1);
        context_ = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (context_ == nullptr ||
            !OSMesaMakeCurrent(context_, colour.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
            error = "OSMesa could not create an RGB565 context";
            return;
        }
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        renderer = name != nullptr ? name : "";
        if (renderer.find("softpipe") == std::string::npos) error = "renderer is not softpipe: " + renderer;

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
    ~Softpipe() {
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

Softpipe& SoftpipeContext() {
    static Softpipe softpipe;
    return softpipe;
}

void BM_TexturedKeyedFill_Softpipe(benchmark::State& state) {
    Softpipe& gl = SoftpipeContext();
    if (!gl.error.empty()) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    for (auto _ : state) gl.Draw(GL_TRIANGLE_FAN, kFrame);
    if (gl.colour[kWidth * 100 + 101] == 0) state.SkipWithError("nothing was drawn");
    state.SetLabel(gl.renderer);
    state.counters["Mpixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_SmallTriangles_Softpipe(benchmark::State& state) {
    Softpipe& gl = SoftpipeContext();
    if (!gl.error.empty()) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    int count = 0;
    const std::vector<float> data = SmallTriangles(count);
    for (auto _ : state) gl.Draw(GL_TRIANGLES, data);
    state.SetLabel(gl.renderer);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TexturedKeyedFill_Softpipe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallTriangles_Softpipe)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_TexturedKeyedFill_FixedGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallTriangles_FixedGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallTriangles_RoutineOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColouredFill_FixedGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedColouredFill_FixedGL)->Unit(benchmark::kMicrosecond);

// Prints each scene's rate beside its softpipe baseline once every run is in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    // The mean of repetitions when there are several, else the one run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!mean && run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            if (!mean && fromMean_.count(name) != 0) continue;
            for (const char* counter : {"Mpixels/s", "triangles/s"}) {
                const auto it = run.counters.find(counter);
                if (it == run.counters.end()) continue;
                rates_[name] = it->second.value;
                if (mean) fromMean_.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* scenes[] = {"BM_TexturedKeyedFill", "BM_SmallTriangles"};
        std::printf("\nRatio to softpipe in this run (goal: at least 2.0)\n");
        for (const char* scene : scenes) {
            const std::string base = std::string(scene) + "_Softpipe", ours = std::string(scene) + "_FixedGL";
            const auto b = Find(base), o = Find(ours);
            if (b > 0 && o > 0) {
                std::printf("  %-24s FixedGL %12.1f  softpipe %12.1f  ratio %6.2f\n", scene, o, b, o / b);
            } else {
                std::printf("  %-24s (not measured)\n", scene);
            }
        }
    }

private:
    double Find(const std::string& name) const {
        const auto it = rates_.find(name);
        return it != rates_.end() ? it->second : 0;
    }
    std::map<std::string, double> rates_;
    std::set<std::string> fromMean_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
