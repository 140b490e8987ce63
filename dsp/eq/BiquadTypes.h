#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

/** One second-order section, normalised so that the leading denominator coefficient
    is 1: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). A first-order
    section has b2 = a2 = 0. Default-constructed it passes the signal unchanged. */
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    BiquadCoeffs() noexcept = default;
    constexpr BiquadCoeffs (double nb0, double nb1, double nb2, double na1, double na2) noexcept
        : b0 (nb0), b1 (nb1), b2 (nb2), a1 (na1), a2 (na2) {}

    bool operator== (const BiquadCoeffs& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
    }
    bool operator!= (const BiquadCoeffs& o) const noexcept { return ! (*this == o); }
};

/** One band's designed filter: up to 32 sections applied in index order. Sections at
    and above count are identity sections and ignored by every reader. A plain value,
    copied freely between the audio thread, the timer and the displays. */
struct BiquadCascade
{
    static constexpr int maxSections = 32;

    std::array<BiquadCoeffs, maxSections> sections {};
    std::int32_t count = 1;

    /** All sections identity and count 1: a unity, zero-phase filter. */
    void reset() noexcept
    {
        sections.fill (BiquadCoeffs {});
        count = 1;
    }
};

/** dst = src for cascades that keep the sections above their count identity: only the
    sections below either count are copied, the rest being identity in both already. */
inline void assignCascade (BiquadCascade& dst, const BiquadCascade& src) noexcept
{
    const int used = std::max (std::clamp ((int) dst.count, 0, BiquadCascade::maxSections),
                               std::clamp ((int) src.count, 0, BiquadCascade::maxSections));
    std::copy (src.sections.begin(), src.sections.begin() + used, dst.sections.begin());
    dst.count = src.count;
}

/** Running state of one section of one channel, transposed direct form II. */
struct SectionState
{
    double s1 = 0.0, s2 = 0.0;
};

inline void clearSectionState (SectionState& s) noexcept { s.s1 = 0.0; s.s2 = 0.0; }

/** One sample through one section, transposed direct form II, double precision. */
inline double processSection (const BiquadCoeffs& c, SectionState& s, double x) noexcept
{
    const double y = c.b0 * x + s.s1;
    s.s1 = c.b1 * x - c.a1 * y + s.s2;
    s.s2 = c.b2 * x - c.a2 * y;
    return y;
}

/** The processor's per-band design record: the band's current and previous designed
    cascade (kept for the crossfade between designs), which of the two is current, and
    the frequency and linear gain it was last designed with. Both cascades start as
    unity filters and no design has been made yet (index -1). */
struct BandFilterSlot
{
    std::array<BiquadCascade, 2> cascades {};
    std::int32_t designIndex = -1;
    double frequency = 1000.0;
    double gain = 1.0;
};
