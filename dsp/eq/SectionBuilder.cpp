/*
 * Collects biquad sections up to a limit, prewarps frequencies for the bilinear transform and
 * hands out the result as a copy, leaving the builder unchanged.
 */
#include "dsp/eq/SectionBuilder.h"

#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <cmath>

SectionBuilder::SectionBuilder (double rate, int sectionLimit) noexcept
    : sampleRate (rate), bilinearK (2.0 * rate), limit (std::min (std::max (sectionLimit, 0), BiquadCascade::maxSections))
{
    cascade.reset();
    cascade.count = 0;
}

int SectionBuilder::freeSections() const noexcept
{
    // The limit can be changed after construction, so it is capped again here; one set below the
    // count gives 0.
    return std::max (0, std::min (limit, BiquadCascade::maxSections) - cascade.count);
}

void SectionBuilder::append (const BiquadCoeffs& section) noexcept
{
    if (freeSections() > 0)
        cascade.sections[(size_t) cascade.count++] = section;
}

double SectionBuilder::prewarp (double frequencyHz) const noexcept
{
    // Stopping short of half the rate keeps the tangent finite and positive: at 0.4975 it is about
    // 127.
    const double f = std::min (0.4975 * sampleRate, std::max (1.0, frequencyHz));
    return bilinearK * std::tan (designconst::pi * f / sampleRate);
}

BiquadCascade SectionBuilder::result() const noexcept
{
    BiquadCascade out = cascade;
    if (out.count <= 0)
        out.reset();
    return out;
}

void PoleList::add (std::complex<double> p) noexcept
{
    // A near-real pole is stored with an imaginary part of exactly 0; poles past capacity are
    // dropped.
    if (count < capacity)
        poles[(size_t) count++] = isRealPole (p) ? std::complex<double> (p.real(), 0.0) : p;
}

