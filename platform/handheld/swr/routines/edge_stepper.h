// The working records of the triangle routines: the gradient set, the edge
// stepper and the fixed positions of the attribute set.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/handheld/swr/vertex_format.h"

namespace corvane::swr {

// Inline path: z at position 0, varying word k at 1 + k.
inline constexpr int kInlineSlots = 9;
inline constexpr int kInlineDepthSlot = 0;
inline constexpr int kInlineFirstVarying = 1;
// Span path: 1/w at 0, z at 1, varying word k divided by w at 2 + k.
inline constexpr int kSpanSlots = 10;
inline constexpr int kSpanInverseWSlot = 0;
inline constexpr int kSpanDepthSlot = 1;
inline constexpr int kSpanFirstVarying = 2;

// Change of every quantity per pixel to the right and per row downwards, in the
// quantity's own units.
template <int N>
struct GradientSet {
    std::int32_t dx[N];
    std::int32_t dy[N];
};

// One triangle edge from its upper vertex P to its lower vertex Q. Invariant:
// x * denominator + remainder = P.x * dy + dx * (16 * row - P.y) + denominator - 1,
// so x is the first column whose sample point is not left of the edge.
template <int N>
struct EdgeStepper {
    std::int32_t x;
    std::int32_t xStep;
    std::int32_t remainderStep;
    std::int32_t denominator;
    std::int32_t remainder;
    std::int32_t row;
    std::int32_t rowsLeft;
    std::int32_t values[N];    // each quantity at pixel (x, row)
    std::int32_t rowSteps[N];  // y gradient + x gradient * x step
    const GradientSet<N>* gradients;
};

// Which positions of the attribute set a routine carries, as a bit mask.
constexpr std::uint32_t InlineSlotMask(int format, int depth) noexcept {
    const std::uint32_t varyings = (1u << VaryingCountOf(format)) - 1u;
    return (depth != 0 ? 1u << kInlineDepthSlot : 0u) | (varyings << kInlineFirstVarying);
}

constexpr std::uint32_t SpanSlotMask(int format, int depth) noexcept {
    const std::uint32_t varyings = (1u << VaryingCountOf(format)) - 1u;
    return (format != 0 ? 1u << kSpanInverseWSlot : 0u) | (depth != 0 ? 1u << kSpanDepthSlot : 0u) |
           (varyings << kSpanFirstVarying);
}

namespace slot_detail {

template <std::uint32_t Mask, class Fn, std::size_t... I>
constexpr void Expand(Fn& fn, std::index_sequence<I...>) {
    (
        [&] {
            if constexpr (((Mask >> I) & 1u) != 0) fn(std::integral_constant<int, static_cast<int>(I)>{});
        }(),
        ...);
}

}  // namespace slot_detail

// Calls fn(std::integral_constant<int, i>) for every position i in Mask, in
// increasing order. Expanded at compile time, so a routine's loops touch only
// the quantities it carries.
template <std::uint32_t Mask, class Fn>
constexpr void ForEachSlot(Fn&& fn) {
    slot_detail::Expand<Mask>(fn, std::make_index_sequence<16>{});
}

}  // namespace corvane::swr
