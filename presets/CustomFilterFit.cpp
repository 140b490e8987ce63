/*
 * Turns the drawn points of a CustomFilterDef into a bank of filter sections whose summed dB
 * response follows the curve. fitCustomFilter first fixes each section's position and Q from the
 * drawn span, then solves for the gains alone by repeated weighted least squares: drawnCurveAt
 * supplies the targets, sectionResponse the effect of each section, solveInPlace the gains that
 * the next pass starts from. Positions are octaves relative to the band frequency. The bank is
 * written into the definition and the largest error in dB is returned, or noRoom with an empty
 * bank when the layers leave too few sections.
 */
#include "presets/CustomFilterFit.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/CreativeDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace customfit;

namespace
{
    // Bounds the stored count by the array size; a count of zero or less passes through, so
    // callers test for it.
    int usablePoints (const CustomFilterDef& def) noexcept
    {
        return std::min ((int) def.pointCount, CustomFilterDef::maxPoints);
    }

    // Slope in dB per octave from point k to k + 1, both of which must exist. Points that coincide
    // or run backwards in x count as flat, which avoids a division by zero.
    float secant (const CustomFilterDef& def, int k) noexcept
    {
        const auto& a = def.points[(size_t) k];
        const auto& b = def.points[(size_t) k + 1];
        const float dx = b.x - a.x;
        return dx > 1.0e-6f ? (b.y - a.y) / dx : 0.0f;
    }

    // Position -1 on a 1000 Hz band gives 500 Hz, before the clamp.
    double sectionHz (double bandHz, double position) noexcept
    {
        return juce::jlimit (minBandHz, maxBandHz, bandHz * std::pow (2.0, position));
    }

    // One frequency of the fit. z1 and z2 are the delay terms at that frequency, computed once and
    // reused for every section and pass.
    struct Sample
    {
        std::complex<double> z1, z2;
        double target = 0.0, weight = 1.0;
    };

    /** The dB response of one bank section at every sample. */
    void sectionResponse (const CustomFilterSection& s, double gainDb, double sampleRate, double bandHz,
                          const std::vector<Sample>& samples, double* out) noexcept
    {
        BiquadCascade cascade;
        cascade = designBasicBandFilter (s.type, sampleRate, sectionHz (bandHz, s.position), gainDb, s.q, 1);
        for (size_t l = 0; l < samples.size(); ++l)
            out[l] = cascadeMagnitudeDb (cascade, samples[l].z1, samples[l].z2);
    }

    /** Solves the n x (n + 1) augmented system in place by Gauss-Jordan elimination with
        partial pivoting; the solution ends in the last column. False when a pivot falls
        below the floor. */
    bool solveInPlace (std::vector<double>& m, int n) noexcept
    {
        const int cols = n + 1;
        auto at = [&m, cols] (int r, int c) -> double& { return m[(size_t) (r * cols + c)]; };

        for (int c = 0; c < n; ++c)
        {
            // Taking the largest remaining entry of the column as pivot limits the growth of
            // rounding errors.
            int pivot = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs (at (r, c)) > std::abs (at (pivot, c)))
                    pivot = r;

            if (std::abs (at (pivot, c)) < pivotFloor)
                return false;

            if (pivot != c)
                for (int k = 0; k < cols; ++k)
                    std::swap (at (pivot, k), at (c, k));

            // Copied first, because the loop overwrites this very element on its way along the
            // row; factor below is copied for the same reason.
            const double diagonal = at (c, c);
            for (int k = 0; k < cols; ++k)
                at (c, k) /= diagonal;

            // Rows above the pivot are cleared too, so no back substitution is needed. For 2x + y
            // = 5 and x + 3y = 10, the first column leaves 2.5y = 7.5, and the second gives y = 3
            // and x = 1.
            for (int r = 0; r < n; ++r)
            {
                const double factor = at (r, c);
                if (r == c || factor == 0.0)
                    continue;
                for (int k = 0; k < cols; ++k)
                    at (r, k) -= factor * at (c, k);
            }
        }
        return true;
    }
}

//==============================================================================
float drawnCurveTangent (const CustomFilterDef& def, int index) noexcept
{
    const int m = usablePoints (def);
    if (m < 2)
        return 0.0f;

    // The end points have one neighbour, so they take the slope of the outermost segment.
    if (index <= 0)
        return secant (def, 0);
    if (index >= m - 1)
        return secant (def, m - 2);

    // A peak, a dip or a flat side gets a level tangent. Otherwise the harmonic mean stays below
    // twice the smaller slope, so the curve does not overshoot its points: slopes 2 and 6 give 2 /
    // (1/2 + 1/6) = 3.
    const float left = secant (def, index - 1), right = secant (def, index);
    if (left * right <= 0.0f)
        return 0.0f;
    return 2.0f / (1.0f / left + 1.0f / right);
}

float drawnCurveAt (const CustomFilterDef& def, float x) noexcept
{
    if (def.pointCount <= 0)
        return 0.0f;

    const int m = usablePoints (def);
    const auto& p = def.points;

    if (m == 1 || x <= p[0].x)
        return p[0].y;
    if (x >= p[(size_t) m - 1].x)
        return p[(size_t) m - 1].y;

    // Moves past points of equal x, so a repeated x gives the later point's value.
    int i = 0;
    // Stops at the last segment at the latest, so i + 1 stays a valid point. With points at 0, 1,
    // 1 and 2, x = 1 ends at i = 2.
    while (i + 1 < m - 1 && x >= p[(size_t) i + 1].x)
        ++i;

    const auto& a = p[(size_t) i];
    const auto& b = p[(size_t) i + 1];
    const float h = b.x - a.x;
    if (h <= 1.0e-6f)
        return a.y;

    // Cubic Hermite interpolation; the tangents are per octave, so they are multiplied by h to fit
    // t, which runs from 0 to 1.
    const float t = (x - a.x) / h, t2 = t * t, t3 = t2 * t;
    return a.y * (2.0f * t3 - 3.0f * t2 + 1.0f) + h * drawnCurveTangent (def, i) * (t3 - 2.0f * t2 + t)
         + b.y * (3.0f * t2 - 2.0f * t3) + h * drawnCurveTangent (def, i + 1) * (t3 - t2);
}

double customfit::bellQForBandwidth (double octaves) noexcept
{
    // The usual relation between bandwidth in octaves and Q: one octave gives about 1.414 before
    // the clamp.
    return juce::jlimit (minBellQ, maxBellQ, 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * octaves)));
}

//==============================================================================
float fitCustomFilter (CustomFilterDef& def, double sampleRate, double bandFrequency)
{
    // Cleared before any early return, so a definition that cannot be fitted does not keep its old
    // bank.
    def.bankCount = 0;
    if (def.pointCount <= 0)
        return 0.0f;

    // The editor passes 48 kHz when the processor has none; a rate or a frequency that is
    // not a number must not turn every fitted gain into one.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 48000.0;
    const double bandHz = std::isfinite (bandFrequency) ? juce::jlimit (minBandHz, maxBandHz, bandFrequency) : minBandHz;

    // The usable frequency range in octaves from the band. At a very low sample rate hi can fall
    // below lo, which the sampling below handles by taking no samples.
    const double lo = std::log2 (lowestHz / bandHz);
    const double hi = std::log2 (highestFraction * sampleRate / bandHz);
    auto holdToRange = [lo, hi] (double v) { return v < lo ? lo : std::min (v, hi); };

    const double a = holdToRange (def.points[0].x);
    const double b = holdToRange (def.points[(size_t) usablePoints (def) - 1].x);

    double u = a, t = b;
    // A single point or a very narrow drawing is widened around its middle, so that the shelves
    // and bells have some width to work with. The range limits still win, so at an edge the span
    // may stay narrower than minSpanOct.
    if (b - a < minSpanOct)
    {
        const double mid = (a + b) / 2.0;
        u = std::max (mid - minSpanOct / 2.0, lo);
        t = std::min (mid + minSpanOct / 2.0, hi);
    }

    // The layers take their share of the cascade first.
    int used = 0;
    BiquadCascade scratch;
    for (int i = 0; i < juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount); ++i)
    {
        const auto& layer = def.layers[(size_t) i];
        const int shape = juce::jlimit (0, 9, (int) layer.shape);
        const int slope = isCutBandType (shape) ? layerSlopeIndex[(size_t) juce::jlimit (0, 17, (int) layer.slope)] : 1;
        // Designed only to learn how many sections the layer takes; gain 0 and Q 1 are passed
        // instead of the layer's own values.
        scratch = designBasicBandFilter (shape, sampleRate, sectionHz (bandHz, layer.position), 0.0, 1.0, slope);
        used += scratch.count;
    }

    // The bank must fit what the layers leave of sectionBudget as well as its own limit.
    const int room = sectionBudget - used;
    if (room < 0 || std::min (room, maxBank) < minFree)
        return noRoom;

    const double span = t - u;
    // Bells stand on both ends of the span, hence the + 1, and two places are kept for the
    // shelves. A span of 3.5 steps asks for 4 bells, spaced 3.5 / 3 steps apart.
    const int wanted = (int) std::floor (span / bellStepOct) + 1;
    const int bells = wanted < 1 ? 1 : std::min (wanted, std::min (room, maxBank) - 2);

    double spacing = 0.0, bandwidth = std::max (span, minSpanOct);
    if (bells >= 2)
    {
        spacing = span / (bells - 1);
        bandwidth = juce::jlimit (minBandwidthOct, maxBandwidthOct, bandwidthPerSpacing * spacing);
    }
    const double bellQ = bellQForBandwidth (bandwidth);

    const int n = bells + 2;
    std::vector<CustomFilterSection> sections ((size_t) n);
    // The shelves sit at the two ends of the span and come first in the bank; the bells follow
    // from low to high.
    sections[0] = { 1, (float) u, 0.0f, (float) shelfQ };
    sections[1] = { 2, (float) t, 0.0f, (float) shelfQ };
    for (int j = 0; j < bells; ++j)
        sections[(size_t) j + 2] = { 0, (float) (bells == 1 ? (u + t) / 2.0 : u + j * spacing), 0.0f, (float) bellQ };

    // The curve is sampled beyond the span too, with less weight, so the shelves do not
    // swing wildly just outside it.
    std::vector<Sample> samples;
    const double start = std::max (u - sampleMarginOct, lo);
    const double end = std::min (t + sampleMarginOct, hi) + 1.0e-9;
    // Without samples the right-hand sides are all 0, so the gains stay 0 and the error returned
    // is 0.
    if (end >= start)
    {
        const double step = juce::jlimit (minSampleStepOct, maxSampleStepOct, (spacing > 0.0 ? spacing : span) / 3.0);
        samples.reserve ((size_t) maxSamples);
        for (double x = start; (int) samples.size() < maxSamples && x <= end; x += step)
        {
            Sample s;
            // Angle per sample at this frequency: a 1000 Hz band at x = 1 and 48 kHz gives 2 pi *
            // 2000 / 48000, about 0.262.
            const double w = 2.0 * juce::MathConstants<double>::pi * bandHz * std::pow (2.0, x) / sampleRate;
            s.z1 = std::polar (1.0, -w);
            s.z2 = s.z1 * s.z1;
            s.target = drawnCurveAt (def, (float) x);
            // The weight of exactly 1 also marks the samples that the final error is taken from.
            s.weight = (x >= u - 1.0e-9 && x <= t + 1.0e-9) ? 1.0 : outsideWeight;
            samples.push_back (s);
        }
    }

    const size_t count = samples.size();
    std::vector<double> gains ((size_t) n, 0.0);
    // One row per section with a column per sample; the system below has n rows of n + 1, the
    // right-hand side last.
    std::vector<double> sensitivity ((size_t) n * count);
    std::vector<double> system ((size_t) n * (size_t) (n + 1));

    for (int pass = 0; pass < passes; ++pass)
    {
        for (int k = 0; k < n; ++k)
        {
            const double g = gains[(size_t) k];
            // A section's dB response is not quite proportional to its gain, so each pass measures
            // it at the latest gain and divides to get the effect per dB: 3 dB at a gain of 6 is
            // 0.5. Gains near 0, as in the first pass, use linearFallbackDb to keep the division
            // meaningful.
            const double m = std::abs (g) > linearThresholdDb ? g : linearFallbackDb;
            double* row = sensitivity.data() + (size_t) k * count;
            sectionResponse (sections[(size_t) k], m, sampleRate, bandHz, samples, row);
            for (size_t l = 0; l < count; ++l)
                row[l] /= m;
        }

        for (int k = 0; k < n; ++k)
        {
            const double* sk = sensitivity.data() + (size_t) k * count;
            for (int j = 0; j < n; ++j)
            {
                const double* sj = sensitivity.data() + (size_t) j * count;
                double sum = 0.0;
                for (size_t l = 0; l < count; ++l)
                    sum += sk[l] * samples[l].weight * sj[l];
                // Weighted normal equations. The ridge on the diagonal keeps the system solvable
                // when neighbouring sections respond nearly alike, and holds back large gains that
                // would cancel each other.
                system[(size_t) (k * (n + 1) + j)] = sum + (k == j ? ridge : 0.0);
            }
            double rhs = 0.0;
            for (size_t l = 0; l < count; ++l)
                rhs += sk[l] * samples[l].weight * samples[l].target;
            system[(size_t) (k * (n + 1) + n)] = rhs;
        }

        if (! solveInPlace (system, n))
            break;   // keeps the gains of the previous pass

        // Adding 0 turns a negative zero (left by a negative pivot) into 0, which the
        // element text then writes as "0.0000" rather than "-0.0000".
        for (int k = 0; k < n; ++k)
            gains[(size_t) k] = juce::jlimit (-gainLimitDb, gainLimitDb, system[(size_t) (k * (n + 1) + n)]) + 0.0;
    }

    def.bankCount = n;
    for (int k = 0; k < n; ++k)
    {
        auto s = sections[(size_t) k];
        s.gain = (float) gains[(size_t) k];
        def.bank[(size_t) k] = s;
    }

    // The error of the bank as stored, over the drawn span only.
    std::vector<double> fitted (count, 0.0), response (count);
    for (int k = 0; k < n; ++k)
    {
        const auto& s = def.bank[(size_t) k];
        sectionResponse (s, s.gain, sampleRate, bandHz, samples, response.data());
        // Sections in series multiply their magnitudes, so their dB values add.
        for (size_t l = 0; l < count; ++l)
            fitted[l] += response[l];
    }

    double residual = 0.0;
    for (size_t l = 0; l < count; ++l)
        if (samples[l].weight == 1.0)
            residual = std::max (residual, std::abs (fitted[l] - samples[l].target));

    return (float) residual;
}
