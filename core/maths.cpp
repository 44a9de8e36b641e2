#include "core/maths.h"

#include <cmath>
#include <cstdint>

#include "core/convert.h"
#include "core/isaac.h"

namespace corvane {

double SinDegrees(double x) { return std::sin(x * kDegreesToRadians); }
double CosDegrees(double x) { return std::cos(x * kDegreesToRadians); }
double TanDegrees(double x) { return std::tan(x * kDegreesToRadians); }

double Atan2Degrees(double y, double x) { return std::atan2(y, x) * kRadiansToDegrees; }

double AsinDegrees(double x) {
    if (x >= 1) return 90;
    if (x <= -1) return -90;
    return std::asin(x) * kRadiansToDegrees;
}

double AcosDegrees(double x) {
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kRadiansToDegrees;
}

double Power(double x, double y) { return std::pow(x, y); }
double SquareRoot(double x) { return std::sqrt(x); }

double AbsoluteValue(double x) {
    if (x != x) return x;  // keep a NaN exactly as given
    return 0 <= x ? x : -x;
}

double IntegerModulo(double x, double y) {
    // Out-of-range operands saturate, so the remainder is always defined.
    const std::int32_t ix = SaturateToInt32(x);
    const std::int32_t iy = SaturateToInt32(y);
    if (iy == 0) return 0;
    if (iy == -1) return 0;  // INT32_MIN % -1 would trap; every remainder by -1 is 0
    return ix % iy;
}

double FloatModulo(double x, double y) {
    if (y == 0) return 0;
    return std::fmod(x, y);
}

double RandomInteger(double n) {
    if (!(n > 0)) return 0;
    const std::uint32_t r = IsaacRefill();
    const std::uint32_t divisor = TruncToUint32Low(n) + 1u;
    // A bound of 0xFFFFFFFF wraps the divisor to 0: the whole word is already in range.
    if (divisor == 0) return r;
    return r % divisor;
}

}  // namespace corvane
