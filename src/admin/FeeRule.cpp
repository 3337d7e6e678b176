#include "admin/FeeRule.h"

#include "startup/Settings.h"

#include <cmath>

namespace fees {

qint64 computeFee(const FeeTiers& t, double surface)
{
    static constexpr double bounds[] = {150, 250, 500, 750, 1000};
    double amount = 0;
    int tier = 0;
    while (tier < 5 && surface > bounds[tier])
        ++tier;
    if (tier < 5)
        amount = double(t.v[size_t(tier)]);
    else
        amount = double(t.v[5]) + t.vs * (surface - 1000);
    // The product of a 5-decimal rate and a 2-decimal surface is exact to 7
    // decimals; the nudge keeps 7.5 from landing on 7.4999999.
    return qint64(std::floor(amount + 0.5 + 1e-9));
}

namespace {

bool readNumber(const Settings& settings, const char* key, double* value)
{
    return Settings::tryParseNumber(settings.readSetting(QStringLiteral("TAXE"), QLatin1String(key)), value);
}

} // namespace

FeeTiers readFees(const Settings& settings, const FeeTiers& fallback)
{
    FeeTiers t = fallback;
    static const char* keys[] = {"V1", "V2", "V3", "V4", "V5", "V6"};
    for (size_t i = 0; i < 6; ++i) {
        double v = 0;
        // The field holds six digits and no sign.
        if (readNumber(settings, keys[i], &v) && v >= 0 && v < 1e6)
            t.v[i] = qint64(v);
    }
    double vs = 0;
    if (readNumber(settings, "VS", &vs) && vs >= 0 && vs < 1e4)
        t.vs = std::round(vs * 1e5) / 1e5;
    return t;
}


} // namespace fees
