#include "shell/Real48.h"

#include <cmath>

namespace virn {

namespace {
constexpr int SignificandBits = 40;  // 39 stored bits and the hidden leading 1
constexpr int MinExponent = -128;    // biased exponent 1 with bias 129
constexpr int MaxExponent = 126;     // biased exponent 255
}  // namespace

double RoundToReal48(double value) {
  if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0 : value;
  int exponent = 0;
  double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, 0.5 <= |m| < 1
  double scaled = std::nearbyint(std::ldexp(mantissa, SignificandBits));  // ties to even
  double rounded = std::ldexp(scaled, exponent - SignificandBits);
  std::frexp(rounded, &exponent);
  // The type holds 1.f x 2^(E-129): frexp's exponent is one more than that.
  if (exponent - 1 < MinExponent) return 0.0;
  if (exponent - 1 > MaxExponent) return std::copysign(std::ldexp(1.0 - std::ldexp(1.0, -SignificandBits), MaxExponent + 1), value);
  return rounded;
}

long RoundHalfEven(double value) { return static_cast<long>(std::nearbyint(value)); }

}  // namespace virn
