// The line walk shared by every line routine: one pixel per step along the
// major axis, the minor coordinate and every quantity moved by quotient and
// remainder, so the end pixel carries exactly the second end point's values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"

namespace corvane::swr {

namespace line_detail {

// A value that moves by delta / n per step: after k steps it is
// start + floor(k * delta / n) (modulo 2^32 for the attribute words).
struct Stepper {
    std::int32_t value;
    std::int32_t quotient;
    std::int32_t remainder;
    std::int32_t accumulator;

    void Init(std::int32_t start, std::int32_t delta, std::int32_t n, std::int64_t stepsDone) noexcept {
        FloorDivMod(delta, n, quotient, remainder);
        // The state after stepsDone single steps, computed at once.
        const std::int64_t carried = stepsDone * remainder;
        value = WrapAdd(start, WrapAdd(WrapMul(static_cast<std::int32_t>(stepsDone), quotient),
                                       static_cast<std::int32_t>(carried / n)));
        accumulator = static_cast<std::int32_t>(carried % n);
    }

    void Step(std::int32_t n) noexcept {
        accumulator += remainder;
        value = WrapAdd(value, quotient);
        if (accumulator >= n) {
            value = WrapAdd(value, 1);
            accumulator -= n;
        }
    }
};

inline std::int32_t InlineQuantity(const ClipVertex& v, int i) noexcept {
    return i == kInlineDepthSlot ? v.z : v.varyings[i - kInlineFirstVarying];
}

}  // namespace line_detail

// Mask is the line's attribute set in the inline layout (z at 0, varyings from 1).
// The start pixel is never drawn; pixels outside the clip rectangle or on
// skipped rows are passed over while the stepping goes on.
template <std::uint32_t Mask, class Stage>
void DrawLineSteps(const RasterizerTemplateShaderBase& r, const Stage& stage, const ClipVertex& p0,
                   const ClipVertex& p1) {
    const std::int32_t x0 = p0.x >> 4, y0 = p0.y >> 4;
    const std::int32_t x1 = p1.x >> 4, y1 = p1.y >> 4;
    const std::int32_t dx = x1 - x0, dy = y1 - y0;  // pixel coordinates: no overflow
    if (dx == 0 && dy == 0) return;
    const std::int32_t adx = dx < 0 ? -dx : dx;
    const std::int32_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx > ady;
    const std::int32_t n = xMajor ? adx : ady;
    const std::int32_t majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int32_t majorStart = xMajor ? x0 : y0;

    // Only the steps whose major coordinate lies inside the clip rectangle can
    // draw; the others are stepped over at once, with the same result.
    const std::int64_t lo = xMajor ? r.clipMinX : r.clipMinY;
    const std::int64_t hi = (xMajor ? r.clipMaxX : r.clipMaxY) - std::int64_t{1};
    const std::int64_t kLo = majorStep > 0 ? lo - majorStart : majorStart - hi;
    const std::int64_t kHi = majorStep > 0 ? hi - majorStart : majorStart - lo;
    const std::int64_t first = std::max<std::int64_t>(1, kLo);
    const std::int64_t last = std::min<std::int64_t>(n, kHi);
    if (first > last) return;
    const std::int64_t done = first - 1;

    std::int32_t major = static_cast<std::int32_t>(majorStart + done * majorStep);
    line_detail::Stepper minor;
    minor.Init(xMajor ? y0 : x0, xMajor ? dy : dx, n, done);
    line_detail::Stepper values[kInlineSlots];
    ForEachSlot<Mask>([&](auto i) {
        const std::int32_t a0 = line_detail::InlineQuantity(p0, i);
        const std::int32_t a1 = line_detail::InlineQuantity(p1, i);
        values[i].Init(a0, WrapSub(a1, a0), n, done);
    });

    std::int32_t v[kInlineSlots]{};
    for (std::int64_t k = first; k <= last; ++k) {
        major += majorStep;
        minor.Step(n);
        ForEachSlot<Mask>([&](auto i) {
            values[i].Step(n);
            v[i] = values[i].value;
        });
        const std::int32_t x = xMajor ? major : minor.value;
        const std::int32_t y = xMajor ? minor.value : major;
        if ((WrapAdd(y, r.scanlineOffset) & r.scanlineMask) != 0) continue;
        if (x < r.clipMinX || x >= r.clipMaxX || y < r.clipMinY || y >= r.clipMaxY) continue;
        stage.Pixel(stage.RowBase(y) + static_cast<std::size_t>(x), v);
    }
}

}  // namespace corvane::swr
