// The perspective span: one triangle row whose varyings travel divided by w and
// are divided back at the ends of each block of 16 pixels and of the tail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/routines/edge_stepper.h"

namespace corvane::swr {

namespace span_detail {

// Runs `count` pixels from buffer index `first`, stepping every value after each.
template <std::uint32_t InlineMask, class Stage>
inline void StepPixels(const Stage& stage, std::size_t first, std::int32_t count, std::int32_t (&v)[kInlineSlots],
                       const std::int32_t (&step)[kInlineSlots]) noexcept {
    for (std::int32_t i = 0; i < count; ++i) {
        stage.Pixel(first + static_cast<std::size_t>(i), v);
        ForEachSlot<InlineMask>([&](auto k) { v[k] = WrapAdd(v[k], step[k]); });
    }
}

}  // namespace span_detail

// Mask is the span-path attribute set (1/w at 0, z at 1, varyings / w from 2).
// The stage receives the divided-back values in the inline layout (z at 0,
// varyings from 1), the same quantities the inline path interpolates.
template <std::uint32_t Mask, class Stage>
void DrawSpan(const Stage& stage, const EdgeStepper<kSpanSlots>& left, const EdgeStepper<kSpanSlots>& right,
              std::int32_t minX, std::int32_t maxX) {
    constexpr bool kInverseW = (Mask & (1u << kSpanInverseWSlot)) != 0;
    constexpr bool kDepth = (Mask & (1u << kSpanDepthSlot)) != 0;
    constexpr std::uint32_t kVaryings = Mask >> kSpanFirstVarying;
    // The same quantities in the inline layout.
    constexpr std::uint32_t kInline = (kDepth ? 1u : 0u) | (kVaryings << kInlineFirstVarying);

    const std::int32_t end = std::min(right.x, maxX);
    std::int32_t x = left.x;
    std::int32_t s[kSpanSlots];
    std::int32_t d[kSpanSlots];
    ForEachSlot<Mask>([&](auto i) {
        s[i] = left.values[i];
        d[i] = left.gradients->dx[i];
    });
    if (x < minX) {
        const std::int32_t skipped = WrapSub(minX, x);
        ForEachSlot<Mask>([&](auto i) { s[i] = WrapAdd(s[i], WrapMul(d[i], skipped)); });
        x = minX;
    }
    // A row of no pixels (or fewer) draws nothing.
    if (static_cast<std::int64_t>(end) - x <= 0) return;
    const std::size_t base = stage.RowBase(left.row);

    if constexpr (Stage::kPlainFill) {
        stage.FillWhite(base + static_cast<std::size_t>(x), base + static_cast<std::size_t>(end));
        return;
    } else {
        std::int32_t v[kInlineSlots]{};
        std::int32_t step[kInlineSlots]{};

        // Blocks of 16: two reciprocals each, the step the difference over 16.
        while (end - x >= 16) {
            std::int32_t r0 = 0, r1 = 0;
            if constexpr (kInverseW) {
                r0 = FixedReciprocal(s[kSpanInverseWSlot]);
                r1 = FixedReciprocal(WrapAdd(s[kSpanInverseWSlot], WrapMul(16, d[kSpanInverseWSlot])));
            }
            ForEachSlot<(kVaryings << kSpanFirstVarying)>([&](auto i) {
                const std::int32_t start = FixedMul(s[i], r0);
                const std::int32_t finish = FixedMul(WrapAdd(s[i], WrapMul(16, d[i])), r1);
                v[i - 1] = start;
                step[i - 1] = WrapSub(finish, start) / 16;
            });
            if constexpr (kDepth) {
                v[kInlineDepthSlot] = s[kSpanDepthSlot];
                step[kInlineDepthSlot] = WrapMul(16, d[kSpanDepthSlot]) / 16;
            }
            span_detail::StepPixels<kInline>(stage, base + static_cast<std::size_t>(x), 16, v, step);
            x += 16;
            ForEachSlot<Mask>([&](auto i) { s[i] = WrapAdd(s[i], WrapMul(16, d[i])); });
        }

        // The tail of 1 to 15 pixels: a third reciprocal, 1/n, replaces the shift.
        const std::int32_t n = end - x;
        if (n <= 0) return;
        const std::int32_t rn = FixedReciprocal(n << 16);
        if constexpr (kDepth) {
            v[kInlineDepthSlot] = s[kSpanDepthSlot];
            step[kInlineDepthSlot] = FixedMul(WrapMul(n, d[kSpanDepthSlot]), rn);
        }
        if constexpr (kVaryings != 0) {
            const std::int32_t r0 = FixedReciprocal(s[kSpanInverseWSlot]);
            const std::int32_t r1 = FixedReciprocal(WrapAdd(s[kSpanInverseWSlot], WrapMul(n, d[kSpanInverseWSlot])));
            ForEachSlot<(kVaryings << kSpanFirstVarying)>([&](auto i) {
                const std::int32_t start = FixedMul(s[i], r0);
                const std::int32_t finish = FixedMul(WrapAdd(s[i], WrapMul(n, d[i])), r1);
                v[i - 1] = start;
                step[i - 1] = FixedMul(WrapSub(finish, start), rn);
            });
        }
        span_detail::StepPixels<kInline>(stage, base + static_cast<std::size_t>(x), n, v, step);
    }
}

}  // namespace corvane::swr
