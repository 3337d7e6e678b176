#pragma once
#include <QString>
#include <array>

class Settings;

// The fee tiers of section "TAXE": V1..V6 whole lei, VS lei per square metre
// above 1000 square metres.
struct FeeTiers {
    std::array<qint64, 6> v{3, 4, 5, 6, 7, 7};
    double vs = 0.005;
};

namespace fees {

// The fee in whole lei for a surface: the tier whose upper bound (150, 250,
// 500, 750, 1000, inclusive) holds it, above 1000 V6 + VS per extra square
// metre; rounded to the nearest lei, halves upwards.
qint64 computeFee(const FeeTiers& tiers, double surface);

// The stored tiers; a key absent or not a number that fits its field keeps
// the value of `fallback`.
FeeTiers readFees(const Settings& settings, const FeeTiers& fallback);

} // namespace fees
