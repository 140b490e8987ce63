/*
 * Sums the direct weight and every section's weighted low-pass and band-pass terms at one point z.
 */
#include "dsp/rack_tone/ResonatorBankResponse.h"

std::complex<double> resonatorBankResponse (const ResonatorBank& bank, const double* w, std::complex<double> z) noexcept
{
    std::complex<double> h = w[0];
    const auto z2 = z * z;
    for (size_t i = 0; i < bank.sections.size(); ++i)
    {
        const auto& s = bank.sections[i];
        const auto den = 1.0 + s.a1 * z + s.a2 * z2;
        // Section i takes its own weight pair: section 1 reads w[3] and w[4].
        h += (w[2 * i + 1] * (s.lp0 + s.lp1 * z + s.lp2 * z2) + w[2 * i + 2] * (s.bp0 + s.bp1 * z + s.bp2 * z2)) / den;
    }
    return h;
}
