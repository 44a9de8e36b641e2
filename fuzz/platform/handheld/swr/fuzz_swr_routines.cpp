// Drives the real routine family (triangles, spans, lines, points of every
// vertex format and depth setting) and the batch drawing of the GL layer with
// random buffers, clip rectangles, textures and vertices. Buffers and textures
// are exactly their announced size, so any read or write outside them stops the
// fuzzer; so does a pixel written outside the clip rectangle.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"

namespace {

using namespace corvane;
using swr::RasterizerSubdivAffine;

// The colour buffer is filled with this value, and CheckOutsideClip expects it unchanged on every
// pixel outside the clip rectangle.
constexpr std::uint16_t kUntouched = 0x5A5A;

// `pitch` is both the row length and the width checked, and colour and depth each hold pitch ×
// height entries. The vectors outlive every drawing call of a run and are unhooked from the GL
// layer before they are freed.
struct Target {
    std::int32_t pitch = 0, height = 0;
    std::vector<std::uint16_t> colour, depth, texture;
};

// Weights coordinates across four ranges. Case 2 yields multiples of 4096 between -32768 and 32768
// (3 gives 12288), so vertices often coincide and degenerate shapes appear. Case 3 reaches the
// full 32-bit range.
std::int32_t AnyWord(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return in.ConsumeIntegralInRange<std::int32_t>(-1600, 8000);    // around the screen, 28.4
        case 1: return in.ConsumeIntegralInRange<std::int32_t>(-1 << 20, 1 << 20);
        case 2: return in.ConsumeIntegralInRange<std::int32_t>(-8, 8) << 12;  // on the pixel grid, often equal
        default: return in.ConsumeIntegral<std::int32_t>();
    }
}

// The order of the Consume calls fixes which input bytes feed which field, so reordering them
// changes how every saved corpus input decodes.
ClipVertex AnyVertex(FuzzedDataProvider& in) {
    ClipVertex v{};
    v.x = AnyWord(in);
    v.y = AnyWord(in);
    v.z = in.ConsumeIntegral<std::int32_t>();
    v.w = in.ConsumeBool() ? 0x10000 : in.ConsumeIntegral<std::int32_t>();
    for (std::int32_t& w : v.varyings) w = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-0x20000, 0x20000)
                                                            : in.ConsumeIntegral<std::int32_t>();
    return v;
}

template <int F, int Z>
void Install(RasterizerSubdivAffine& r) {
    r.SelectShader<F, Z>();
}

using Installer = void (*)(RasterizerSubdivAffine&);
// Index i selects F = i / 2 and Z = i % 2; for example, 11 gives Install<5, 1>. The table must
// keep 16 entries to match the 0–15 range it is picked with.
constexpr Installer kInstall[16] = {
    &Install<0, 0>, &Install<0, 1>, &Install<1, 0>, &Install<1, 1>, &Install<2, 0>, &Install<2, 1>,
    &Install<3, 0>, &Install<3, 1>, &Install<4, 0>, &Install<4, 1>, &Install<5, 0>, &Install<5, 1>,
    &Install<6, 0>, &Install<6, 1>, &Install<7, 0>, &Install<7, 1>,
};

// Calls the span routine directly over the whole clip width, without going through a triangle.
template <int F, int Z>
void Span(RasterizerSubdivAffine& r, const swr::EdgeStepper<10>& left, const swr::EdgeStepper<10>& right) {
    r.RasterSpan<F, Z>(left, right, r.clipMinX, r.clipMaxX);
}

using SpanFn = void (*)(RasterizerSubdivAffine&, const swr::EdgeStepper<10>&, const swr::EdgeStepper<10>&);
// Uses the same index mapping as kInstall, but is chosen independently of the shader already
// installed.
constexpr SpanFn kSpan[16] = {
    &Span<0, 0>, &Span<0, 1>, &Span<1, 0>, &Span<1, 1>, &Span<2, 0>, &Span<2, 1>, &Span<3, 0>, &Span<3, 1>,
    &Span<4, 0>, &Span<4, 1>, &Span<5, 0>, &Span<5, 1>, &Span<6, 0>, &Span<6, 1>, &Span<7, 0>, &Span<7, 1>,
};

// Every pixel outside the clip rectangle must still hold what it was given.
void CheckOutsideClip(const Target& t) {
    // The rectangle is read after the operation has run, from the global rasterizer.
    const RasterizerSubdivAffine& r = fixedGLState.rasterizer;
    for (std::int32_t y = 0; y < t.height; ++y) {
        for (std::int32_t x = 0; x < t.pitch; ++x) {
            // The max bounds are exclusive, and an empty clip rectangle leaves every pixel to be
            // checked.
            if (x >= r.clipMinX && x < r.clipMaxX && y >= r.clipMinY && y < r.clipMaxY) continue;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(t.pitch) + static_cast<std::size_t>(x);
            // Depth must also keep its fill value, so a stray depth write traps even if colour was
            // left alone.
            if (t.colour[i] != kUntouched || t.depth[i] != 0xFFFF) __builtin_trap();
        }
    }
}

// Builds a float array whose layout follows random flags and hands it to DrawArrays, either
// directly or recorded into a batch list and replayed.
void DrawThroughTheLayer(FuzzedDataProvider& in) {
    // Floats through DrawArrays and batch lists, as the renderer sends them.
    const std::int32_t primitive = in.ConsumeIntegralInRange<std::int32_t>(3, 7);
    const std::int32_t hasZ = in.ConsumeBool(), hasNormals = in.ConsumeBool(), hasTex = in.ConsumeBool();
    const std::int32_t hasColours = in.ConsumeBool(), slots = in.ConsumeBool();
    const std::int32_t n = in.ConsumeIntegralInRange<std::int32_t>(0, 24);
    // Layout: 2 position floats, +1 with Z, +3 or +2 for normals depending on Z, +2 always, and +4
    // with colours or slots. For example, Z, normals and slots give 2 + 1 + 3 + 2 + 4 = 12 floats
    // per vertex.
    const std::size_t perVertex = 2 + (hasZ ? 1 : 0) + (hasNormals ? (hasZ ? 3 : 2) : 0) + 2 + ((hasColours || slots) ? 4 : 0);
    std::vector<float> data(perVertex * static_cast<std::size_t>(n));
    for (float& f : data) {
        // Raw bit patterns let NaN, infinities and denormals reach the layer alongside ordinary
        // coordinates.
        f = in.ConsumeBool() ? in.ConsumeFloatingPointInRange<float>(-400.0f, 400.0f)
                             : std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    }
    if (in.ConsumeBool()) {
        const std::int32_t list = FixedGL::GenBatchLists(1);
        FixedGL::BeginBatchList(list);
        FixedGL::DrawArrays(primitive, n, data.data(), hasZ, hasNormals, hasTex, hasColours, slots);
        FixedGL::EndBatchList();
        // Replays the list 0, 1 or 2 times, so recording without drawing is exercised too.
        FixedGL::CallBatchLists(list, in.ConsumeIntegralInRange<std::int32_t>(0, 2));
    } else {
        FixedGL::DrawArrays(primitive, n, data.data(), hasZ, hasNormals, hasTex, hasColours, slots);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // The GL state is global and survives between inputs, which is why matrices are popped here
    // and buffers are unhooked at the end.
    FixedGLState& s = fixedGLState;
    RasterizerSubdivAffine& r = s.rasterizer;

    Target t;
    t.pitch = in.ConsumeIntegralInRange<std::int32_t>(1, 96);
    t.height = in.ConsumeIntegralInRange<std::int32_t>(1, 72);
    const std::size_t pixels = static_cast<std::size_t>(t.pitch) * static_cast<std::size_t>(t.height);
    t.colour.assign(pixels, kUntouched);
    t.depth.assign(pixels, 0xFFFF);
    FixedGL::InitContext(t.colour.data(), t.depth.data(), t.pitch, t.height);
    // The viewport may start at a negative position or reach past the target's edges.
    FixedGL::Viewport(in.ConsumeIntegralInRange<std::int32_t>(-20, 100), in.ConsumeIntegralInRange<std::int32_t>(-20, 100),
                      in.ConsumeIntegralInRange<std::int32_t>(-20, 120), in.ConsumeIntegralInRange<std::int32_t>(-20, 120));
    while (s.stackDepth > 0) FixedGL::PopMatrix();
    // Popping every pushed matrix first keeps an earlier input's transforms from leaking into this
    // run.
    FixedGL::LoadIdentity();
    // Maps one unit to one pixel, with y growing downward from the top.
    FixedGL::Ortho(0, t.pitch, t.height, 0, -1.0f, 1.0f);
    FixedGL::CullFace(in.ConsumeBool() ? 0 : FixedGL::Front);
    FixedGL::SetDepthTest(in.ConsumeBool());

    // A zero in either dimension gives an empty texture, and nullptr is bound.
    const std::int32_t tw = in.ConsumeIntegralInRange<std::int32_t>(0, 70);
    const std::int32_t th = in.ConsumeIntegralInRange<std::int32_t>(0, 70);
    t.texture.resize(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th));
    // Half the texels take the value passed to SetColourKey below, so keyed texels are common.
    for (std::uint16_t& texel : t.texture) texel = in.ConsumeBool() ? 0xF810 : in.ConsumeIntegral<std::uint16_t>();
    FixedGL::BindTexture(t.texture.empty() ? nullptr : t.texture.data(), tw, th);
    FixedGL::SetColourKey(0xF810, in.ConsumeIntegral<std::uint8_t>());
    r.scanlineMask = in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::int32_t>();
    r.scanlineOffset = in.ConsumeIntegral<std::int32_t>();

    // Runs at most 32 operations and stops early once the input is used up.
    for (int op = 0; op < 32 && in.remaining_bytes() > 0; ++op) {
        kInstall[in.ConsumeIntegralInRange<int>(0, 15)](r);
        r.perspectiveSpanEnable = in.ConsumeBool() ? 1 : 0;
        r.minSpanArea = in.ConsumeIntegral<std::int32_t>();
        // Triangles take two of the six choices, so they are drawn twice as often as each other
        // case.
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
            case 1: {
                const ClipVertex a = AnyVertex(in), b = AnyVertex(in), c = AnyVertex(in);
                r.DrawTriangle(&a, &b, &c);
                break;
            }
            case 2: {
                const ClipVertex a = AnyVertex(in), b = AnyVertex(in);
                r.DrawLine(&a, &b);
                break;
            }
            case 3: {
                const ClipVertex v = AnyVertex(in);
                r.DrawPoint(&v);
                break;
            }
            case 4: {
                // A span row with arbitrary steppers.
                swr::GradientSet<10> g{};
                swr::EdgeStepper<10> left{}, right{};
                // Only `left` gets random values; `right.values` stays zero.
                for (std::int32_t& d : g.dx) d = in.ConsumeIntegral<std::int32_t>();
                for (std::int32_t& v : left.values) v = in.ConsumeIntegral<std::int32_t>();
                // An arithmetic shift by 4: 8000 gives 500 and -1600 gives -100.
                left.x = AnyWord(in) >> 4;
                right.x = AnyWord(in) >> 4;
                left.gradients = right.gradients = &g;
                // The triangle routine hands over only rows inside the clip rectangle.
                if (r.clipMinY < r.clipMaxY) {
                    left.row = right.row = in.ConsumeIntegralInRange<std::int32_t>(r.clipMinY, r.clipMaxY - 1);
                    kSpan[in.ConsumeIntegralInRange<int>(0, 15)](r, left, right);
                }
                break;
            }
            default:
                DrawThroughTheLayer(in);
                break;
        }
        // Checking after every operation ties a stray pixel to the operation that wrote it.
        CheckOutsideClip(t);
    }

    // Leave nothing pointing at this run's buffers and texture.
    FixedGL::BindTexture(nullptr, 0, 0);
    // The vectors in `t` are freed on return, so the context must stop pointing at them first.
    FixedGL::InitContext(nullptr, nullptr, 0, 0);
    // These fields were set directly rather than through the GL layer, so they are reset here for
    // the next input.
    r.scanlineMask = 0;
    r.scanlineOffset = 0;
    return 0;
}
