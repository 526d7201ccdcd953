// The 6-byte real of the original run time: 40-bit significand (hidden
// leading 1), exponent biased by 129. Values are kept as doubles rounded to
// what that type can hold, so ties and decimal texts come out the same.
#pragma once

namespace virn {

// Nearest 6-byte real (round half to even on the significand); values too
// small for the exponent become 0.
double RoundToReal48(double value);

// Rounds to the nearest integer, an exact half to the even neighbour.
long RoundHalfEven(double value);

}  // namespace virn
