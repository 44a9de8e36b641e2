// The language's maths: trigonometry in degrees, remainders, powers, roots, absolute
// values and integer random numbers. Every argument and result is a double.
#pragma once

namespace corvane {

inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;

double SinDegrees(double x);
double CosDegrees(double x);
double TanDegrees(double x);
// atan2(y, x) in degrees, -180 to 180.
double Atan2Degrees(double y, double x);
// The arc functions clamp their argument to the end values instead of giving NaN.
double AsinDegrees(double x);
double AcosDegrees(double x);
double Power(double x, double y);
double SquareRoot(double x);
double AbsoluteValue(double x);
// Truncated remainder of the operands taken as 32-bit integers; 0 when the divisor is 0.
double IntegerModulo(double x, double y);
// fmod, or 0 when y is 0.
double FloatModulo(double x, double y);
// A whole number from 0 to n inclusive; every draw spends one full ISAAC refill.
double RandomInteger(double n);

}  // namespace corvane
