// Drives random buffer sizes, viewports, matrices and geometry through the GL
// layer and its geometry pipeline into buffers of exactly the announced size, so
// any write outside them, or any undefined arithmetic, stops the fuzzer.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/vertex_format.h"

namespace {

using namespace corvane;

// Each buffer pair is exactly pitch x height pixels. All pairs are kept in `buffers` until the run
// ends, so the GL state never points at a freed vector while the run goes on.
struct Buffers {
    std::int32_t pitch;
    std::int32_t height;
    std::vector<std::uint16_t> colour;
    std::vector<std::uint16_t> depth;
};

// Stands in for the routine family: a routine may write any pixel of the clip
// rectangle, so the corners of the rectangle and of the primitive's bounding box
// inside it are written. The vectors are exactly pitch x height, so a rectangle
// reaching past the buffers is an out-of-bounds write.
class GuardedRasterizer : public swr::IRasterizer {
public:
    // Set by Draw from the installed vertex format before each draw.
    std::int32_t varyingCount = 0;

    std::int32_t GetVaryingCount() override { return varyingCount; }
    void SetClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

    // Each primitive first checks that its vertex pointers lie inside the pipeline's vertex buffer
    // and checks its winding, then touches the pixels it could reach.
    void DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) override {
        CheckVertex(a);
        CheckVertex(b);
        CheckVertex(c);
        CheckWinding(*a, *b, *c);
        Touch({a, b, c});
    }
    void DrawLine(const ClipVertex* a, const ClipVertex* b) override {
        CheckVertex(a);
        CheckVertex(b);
        Touch({a, b});
    }
    void DrawPoint(const ClipVertex* v) override {
        CheckVertex(v);
        Touch({v});
    }

private:
    // The pointer must address one of the pipeline's first vertexCount vertices.
    static void CheckVertex(const ClipVertex* v) {
        const GeometryPipeline& p = fixedGLState.pipeline;
        if (v < p.vertexBuffer || v >= p.vertexBuffer + p.vertexCount) __builtin_trap();
    }

    // Triangles arrive counter-clockwise on the screen (a positive doubled area,
    // or zero for a triangle without area), and never of the culled class.
    static void CheckWinding(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
        // When any coordinate lies outside ±2^14, the winding check is skipped altogether.
        constexpr std::int32_t kSmall = 1 << 14;  // products then fit in 32 bits
        for (const ClipVertex* v : {&a, &b, &c}) {
            if (v->x <= -kSmall || v->x >= kSmall || v->y <= -kSmall || v->y >= kSmall) return;
        }
        // Doubled signed area. For a = (0,0), b = (0,16) and c = (16,0) it is 16 * 16 − 0 * 0 =
        // 256, which passes.
        const std::int64_t area = std::int64_t{b.y - a.y} * (c.x - a.x) - std::int64_t{b.x - a.x} * (c.y - a.y);
        if (area < 0) __builtin_trap();
        // A triangle without area traps when cullMode is 2.
        if (area == 0 && fixedGLState.pipeline.cullMode == 2) __builtin_trap();
    }

    // The clip rectangle is half-open, [min, max). Vertex coordinates shift right by 4 to give
    // pixels, rounding toward minus infinity: x = 35 gives 2 and x = −1 gives −1. The box is
    // clamped into the rectangle before its two corners are written.
    static void Touch(std::initializer_list<const ClipVertex*> vertices) {
        const FixedGLState& s = fixedGLState;
        const auto& r = s.rasterizer;
        // A negative minimum would make Write's size_t index wrap, so it traps here.
        if (r.clipMinX < 0 || r.clipMinY < 0) __builtin_trap();
        // An empty rectangle means nothing may be drawn, so nothing is written.
        if (r.clipMaxX <= r.clipMinX || r.clipMaxY <= r.clipMinY) return;  // nothing may be drawn
        std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (const ClipVertex* v : vertices) {
            minX = std::min(minX, v->x >> 4);
            maxX = std::max(maxX, v->x >> 4);
            minY = std::min(minY, v->y >> 4);
            maxY = std::max(maxY, v->y >> 4);
        }
        Write(r.clipMinX, r.clipMinY);
        Write(r.clipMaxX - 1, r.clipMinY);
        Write(r.clipMinX, r.clipMaxY - 1);
        Write(r.clipMaxX - 1, r.clipMaxY - 1);
        const std::int32_t x0 = std::max(minX, r.clipMinX), x1 = std::min(maxX, r.clipMaxX - 1);
        const std::int32_t y0 = std::max(minY, r.clipMinY), y1 = std::min(maxY, r.clipMaxY - 1);
        if (x0 <= x1 && y0 <= y1) {
            Write(x0, y0);
            Write(x1, y1);
        }
    }

    // Read-modify-write of both buffers at y * pitch + x in the current state. An index past
    // either vector's end is therefore an access outside it.
    static void Write(std::int32_t x, std::int32_t y) {
        const FixedGLState& s = fixedGLState;
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.pitch) + static_cast<std::size_t>(x);
        s.depthBuffer[i] = static_cast<std::uint16_t>(s.depthBuffer[i] ^ 1u);
        s.colourBuffer[i] = static_cast<std::uint16_t>(s.colourBuffer[i] + 1u);
    }
};

// Small values, a range of values, or any bit pattern, including NaN, infinities and denormals.
float AnyFloat(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: return in.ConsumeFloatingPointInRange<float>(-4.0f, 4.0f);
        case 1: return in.ConsumeFloatingPointInRange<float>(-2000.0f, 2000.0f);
        default: return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());  // NaN, infinities, extremes
    }
}

// Half the time within −600..900, which reaches past the largest buffer (400 x 300) on both sides;
// otherwise any int32.
std::int32_t AnyInt(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-600, 900) : in.ConsumeIntegral<std::int32_t>();
}

// Pitch 1..400 and height 1..300, so the buffers are never empty. Colour starts at 0 and depth at
// 0xFFFF.
std::unique_ptr<Buffers> MakeBuffers(FuzzedDataProvider& in) {
    auto b = std::make_unique<Buffers>();
    b->pitch = in.ConsumeIntegralInRange<std::int32_t>(1, 400);
    b->height = in.ConsumeIntegralInRange<std::int32_t>(1, 300);
    const std::size_t n = static_cast<std::size_t>(b->pitch) * static_cast<std::size_t>(b->height);
    b->colour.assign(n, 0);
    b->depth.assign(n, 0xFFFF);
    return b;
}

// The format must be a compile-time constant, so Draw maps the runtime format 0..7 onto one
// instantiation each.
template <int F>
void Install() {
    fixedGLState.pipeline.SelectDrawRoutine<F>();
}

// Geometry comes from a generator seeded by the input, so a few input bytes
// describe many vertices and indices.
class SplitMix {
public:
    // splitmix64: each Next adds the constant to the state and mixes the sum.
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::int32_t Range(std::int32_t lo, std::int32_t hi) {  // lo..hi inclusive
        // The span is computed in 64 bits, so the full range −2^31..2^31−1 gives 2^32 without
        // overflow. Range(1, 48) is 1 + Next() % 48.
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(Next() % span));
    }

private:
    std::uint64_t state_;
};

// Kind 1 gives multiples of 32768 from −196608 to 196608. Kind 2 gives ±8192000 shifted left by 4,
// which is up to ±131072000 with the low four bits zero.
std::int32_t VertexWord(SplitMix& rng, int kind) {
    switch (kind) {
        case 0: return rng.Range(-3 << 16, 3 << 16);                  // around the clip volume
        case 1: return rng.Range(-6, 6) << 15;                        // on a half grid: exactly on planes
        case 2: return rng.Range(-2000 << 16 >> 4, 2000 << 16 >> 4) << 4;  // world-sized
        default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(rng.Next()));  // any word
    }
}

void Draw(FuzzedDataProvider& in, GuardedRasterizer& raster) {
    FixedGLState& s = fixedGLState;
    const int format = in.ConsumeIntegralInRange<int>(0, 7);
    switch (format) {
        case 0: Install<0>(); break;
        case 1: Install<1>(); break;
        case 2: Install<2>(); break;
        case 3: Install<3>(); break;
        case 4: Install<4>(); break;
        case 5: Install<5>(); break;
        case 6: Install<6>(); break;
        default: Install<7>(); break;
    }
    raster.varyingCount = swr::VaryingCountOf(format);

    // Kind, mode and the seed are all consumed before any geometry is made; everything else comes
    // from the seeded generator.
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    SplitMix rng(in.ConsumeIntegral<std::uint64_t>());
    std::vector<BatchVertex> vertices(static_cast<std::size_t>(rng.Range(1, 48)));
    for (BatchVertex& v : vertices) {
        std::int32_t* w = &v.x;
        // Eleven consecutive 32-bit words are written, starting at the vertex's x.
        for (int i = 0; i < 11; ++i) w[i] = VertexWord(rng, kind);
    }
    std::vector<std::int32_t> indices(static_cast<std::size_t>(rng.Range(0, 300)));
    // Every index names an existing vertex; vertices.size() is at least 1.
    for (std::int32_t& i : indices) i = rng.Range(0, static_cast<std::int32_t>(vertices.size()) - 1);
    // Each light component is zero half the time and otherwise a vertex word of the same kind.
    for (std::int32_t& l : s.lightDirection) l = (rng.Next() & 1) ? 0 : VertexWord(rng, kind);

    s.pipeline.SetStream(0, sizeof(BatchVertex), vertices.data());
    // The combined matrix is recomputed from the current projection and modelview top just before
    // drawing.
    s.combined = MultiplyMatrices(s.projection, s.modelviewStack[s.stackDepth]);
    const auto count = static_cast<std::int32_t>(indices.size());
    switch (mode) {
        case 0:  // one triangle per call, as batches are drawn
            // Indices are taken three at a time and one or two leftovers are dropped: 300 indices
            // make 100 calls and 7 make 2.
            for (std::int32_t k = 0; k + 3 <= count; k += 3) s.pipeline.DrawTriangles(3, &indices[k]);
            break;
        case 1: s.pipeline.DrawTriangles(count, indices.data()); break;
        case 2: s.pipeline.DrawLines(count, indices.data()); break;
        default: s.pipeline.DrawPoints(count, indices.data()); break;
    }
    // Every draw call must leave the pipeline with no vertices or indices pending.
    if (s.pipeline.vertexCount != 0 || s.pipeline.indexCount != 0) __builtin_trap();
    // The stream is cleared because `vertices` is destroyed when Draw returns.
    s.pipeline.SetStream(0, sizeof(BatchVertex), nullptr);
}

// Only positive divisors are checked: 0 <= r < b and q * b + r == a, computed in 64 bits. For
// example, a = −7 and b = 2 must give q = −4 and r = 1.
void Arithmetic(FuzzedDataProvider& in) {
    const std::int32_t a = in.ConsumeIntegral<std::int32_t>();
    const std::int32_t b = in.ConsumeIntegral<std::int32_t>();
    std::int32_t q, r;
    FloorDivMod(a, b, q, r);
    if (b > 0 && (r < 0 || r >= b || static_cast<std::int64_t>(q) * b + r != a)) __builtin_trap();
    // These results are only XORed into a volatile, so each call runs and only its arithmetic is
    // exercised.
    volatile std::int32_t sink = FixedReciprocal(a) ^ FixedReciprocal24(b) ^ FixedInvSqrt(a) ^ FixedSqrt(b) ^
                                 FixedSin(a) ^ FixedCos(b) ^ FixedMul(a, b) ^ FloatToFixed(std::bit_cast<float>(a));
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    FixedGLState& s = fixedGLState;
    GuardedRasterizer raster;
    // The guarded rasterizer receives every primitive during this run; the end of the function
    // puts the state's own rasterizer back.
    s.pipeline.rasterizer = &raster;

    std::vector<std::unique_ptr<Buffers>> buffers;
    buffers.push_back(MakeBuffers(in));
    FixedGL::InitContext(buffers.back()->colour.data(), buffers.back()->depth.data(), buffers.back()->pitch,
                         buffers.back()->height);
    while (s.stackDepth > 0) FixedGL::PopMatrix();
    FixedGL::LoadIdentity();
    s.projection = IdentityMatrix();
    FixedGL::CullFace(FixedGL::Front);
    FixedGL::Viewport(0, 0, buffers.back()->pitch, buffers.back()->height);

    // At most 64 operations, fewer when the input runs out.
    for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
            case 0: FixedGL::Viewport(AnyInt(in), AnyInt(in), AnyInt(in), AnyInt(in)); break;
            case 1: {
                // The fourth choice is any word at all.
                const std::int32_t faces[4] = {0, FixedGL::Front, FixedGL::Back, in.ConsumeIntegral<std::int32_t>()};
                FixedGL::CullFace(faces[in.ConsumeIntegralInRange<int>(0, 3)]);
                break;
            }
            case 2: FixedGL::Ortho(AnyInt(in), AnyInt(in), AnyInt(in), AnyInt(in), AnyFloat(in), AnyFloat(in)); break;
            case 3:
                FixedGL::Frustum(AnyFloat(in), AnyFloat(in), AnyFloat(in), AnyFloat(in), AnyFloat(in), AnyFloat(in));
                break;
            case 4: FixedGL::Perspective(AnyFloat(in), AnyFloat(in), AnyFloat(in), AnyFloat(in)); break;
            case 5:
                // Raw projection words straight from the input.
                for (std::int32_t& w : s.projection.m) w = in.ConsumeIntegral<std::int32_t>();
                break;
            case 6: FixedGL::LoadIdentity(); break;
            case 7: in.ConsumeBool() ? FixedGL::PushMatrix() : FixedGL::PopMatrix(); break;
            case 8: {
                float m[16];
                for (float& f : m) f = AnyFloat(in);
                FixedGL::MultMatrix(m);
                break;
            }
            case 9: {
                float v[9];
                for (float& f : v) f = AnyFloat(in);
                FixedGL::LookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
                break;
            }
            case 10:
                // Raw words written into the top of the modelview stack.
                for (std::int32_t& w : s.modelviewStack[s.stackDepth].m) w = in.ConsumeIntegral<std::int32_t>();
                break;
            case 11: {
                // A page flip onto buffers of the same size, or no buffers at all.
                const Buffers& cur = *buffers.back();
                auto flip = std::make_unique<Buffers>();
                flip->pitch = cur.pitch;
                flip->height = cur.height;
                flip->colour.assign(cur.colour.size(), 0);
                flip->depth.assign(cur.depth.size(), 0xFFFF);
                if (in.ConsumeBool()) {
                    FixedGL::SetRenderBuffers(flip->colour.data(), flip->depth.data());
                } else {
                    FixedGL::SetRenderBuffers(nullptr, nullptr);
                }
                // The new pair is kept even when it was not installed, so `buffers.back()` keeps
                // the current size.
                buffers.push_back(std::move(flip));
                break;
            }
            case 12: {
                buffers.push_back(MakeBuffers(in));
                FixedGL::InitContext(buffers.back()->colour.data(), buffers.back()->depth.data(),
                                     buffers.back()->pitch, buffers.back()->height);
                break;
            }
            case 13:
                // Any clip rectangle on the state's own rasterizer; Touch reads it back and traps
                // on a negative minimum.
                s.rasterizer.SetClipRect(AnyInt(in), AnyInt(in), AnyInt(in), AnyInt(in));
                break;
            case 14: Arithmetic(in); break;
            default: Draw(in, raster); break;
        }
    }

    // Leave no pointer to this run's buffers or rasterizer behind.
    s.pipeline.rasterizer = &s.rasterizer;
    // Clears the context's buffers and sizes before this run's vectors are freed.
    FixedGL::InitContext(nullptr, nullptr, 0, 0);
    return 0;
}
