/*
 * Turns one equaliser band's settings into a dB curve over a fixed logarithmic grid of
 * frequencies. BandCurveTables fills the grid once, and setSampleRate derives from it the
 * unit-circle points and fade weights that belong to a rate. computeBandCurve only reads those
 * tables, so setSampleRate has to run first. It designs the band as a biquad cascade, lets
 * cascadeMagnitudeColumns evaluate it, and mixes in neighbouring slopes and a four-times-rate
 * design where needed. Some creative models skip the cascade and are sampled from their exact
 * response instead.
 */
#include "editor/eq_display/BandCurves.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    double smoothstep (double x) noexcept { return x * x * (3.0 - 2.0 * x); }

    // This is z^-1 on the unit circle at angle w, so passing 2w gives z^-2 directly.
    std::complex<double> phasor (double w) noexcept { return std::polar (1.0, -w); }

    // Creative models whose curve comes from their exact response rather than from their
    // designed cascade: one point per column, or eight per column for the combs, whose
    // teeth are narrower than a column.
    int exactPointsPerColumn (int model) noexcept
    {
        using namespace CreativeModel;
        if (model == lowPassXpander || model == highPassXpander || model == phaserBandPassResonant
            || model == phaserBandPassMultiResonant || model == xpander)
            return 1;
        // The test relies on the comb models being numbered without a gap; a model inserted
        // between these two ends also gets eight points.
        if (model >= combClassic && model <= combTiltEq)
            return 8;
        // Zero sends the model down the designed-cascade path of computeBandCurve.
        return 0;
    }

    double amplitudeDb (const CreativeFilterSpec& spec, double fs, float frequency, float gain, float q, double f) noexcept
    {
        std::complex<double> h { 1.0, 0.0 };
        eqeval::creativeResponseAt (spec, fs, frequency, gain, q, f, h);
        // The 1e-9 keeps the logarithm finite at a perfect null: it reads -180 dB, which
        // computeBandCurve then raises to -120.
        return 20.0 * std::log10 (std::abs (h) + 1e-9);
    }
}

BandCurveTables::BandCurveTables() noexcept
{
    // The divisor 319 is columns - 1, so the last column lands on 25 kHz exactly; each column lies
    // about 2.5 % above the one before.
    for (int k = 0; k < columns; ++k)
        columnFreq[(size_t) k] = (float) (10.0 * std::pow (2500.0, (double) k / 319.0));
}

void BandCurveTables::setSampleRate (double fs) noexcept
{
    // Written as a negation so that NaN also takes the fallback.
    if (! (fs > 0.0))
        fs = 44100.0;
    // curveRate starts at 0, which no accepted rate equals, so the first call always fills the
    // tables.
    if (fs == curveRate)
        return;
    curveRate = fs;

    for (int k = 0; k < columns; ++k)
    {
        const double f = columnFreq[(size_t) k];
        // Beyond Nyquist the angle would pass pi and the response would mirror back. At 44100 Hz
        // every column above about 22046 Hz repeats the same point instead.
        const double w = 2.0 * pi * std::min (0.4999 * fs, f) / fs;
        z1[(size_t) k] = phasor (w);
        z2[(size_t) k] = phasor (2.0 * w);
        zHalf[(size_t) k] = phasor (0.5 * w);
        z1Copy[(size_t) k] = z1[(size_t) k];
        // At four times the rate Nyquist moves to 2 fs, 88.2 kHz for a 44.1 kHz rate, so the 25
        // kHz end of the grid needs no hold there.
        const double w4 = 2.0 * pi * f / (4.0 * fs);
        z1x4[(size_t) k] = phasor (w4);
        z2x4[(size_t) k] = phasor (2.0 * w4);
    }

    const double nyquist = fs / 2.0;
    // Stays at columns when the whole grid lies below Nyquist, as at 96 kHz.
    nyquistColumn = columns;
    for (int k = 0; k < columns; ++k)
        if ((double) columnFreq[(size_t) k] >= nyquist)
        {
            nyquistColumn = k;
            break;
        }
    nyquistFraction = 0.0f;
    // The interpolation needs a column on either side. The fraction is where Nyquist falls between
    // them on the log axis: at 44100 Hz, 22050 Hz gives column 314 and a fraction of about 0.88.
    if (nyquistColumn >= 1 && nyquistColumn <= columns - 1)
    {
        const double lo = columnFreq[(size_t) nyquistColumn - 1], hi = columnFreq[(size_t) nyquistColumn];
        nyquistFraction = (float) (std::log (nyquist / lo) / std::log (hi / lo));
    }

    for (int k = 0; k < columns; ++k)
    {
        const double f = columnFreq[(size_t) k];
        // Stays 1 up to Nyquist and eases to 0 an eighth of the rate higher: at 48 kHz it would
        // reach 0 at 30 kHz, past the end of the grid.
        fadeAboveNyquist[(size_t) k] = (float) (1.0 - smoothstep (std::clamp ((f - nyquist) / (fs / 8.0), 0.0, 1.0)));
    }

    highRateStart = columns;
    for (int k = 0; k < columns; ++k)
    {
        const double f = columnFreq[(size_t) k];
        // Rises from 0 at a quarter of the rate to 1 at Nyquist; at 44100 Hz it passes 0.5 at
        // 16537.5 Hz.
        fadeToHighRate[(size_t) k] = (float) smoothstep (std::clamp ((f - fs / 4.0) / (fs / 4.0), 0.0, 1.0));
        // Records the first column with any weight. At 192 kHz a quarter of the rate is 48 kHz,
        // above the grid, so the value stays at columns and computeBandCurve skips the second
        // design.
        if (highRateStart == columns && fadeToHighRate[(size_t) k] > 0.0f)
            highRateStart = k;
    }

    for (int i = 0; i < leadIn; ++i)
    {
        // These points run from 1 Hz to about 9.4 Hz, just below the first column.
        const double g = std::pow (10.0, (double) i / 40.0);
        const double v = 2.0 * pi * g / fs;
        leadZ1[(size_t) i] = phasor (v);
        leadZ2[(size_t) i] = phasor (2.0 * v);
        leadZHalf[(size_t) i] = phasor (0.5 * v);
        leadZ1Copy[(size_t) i] = leadZ1[(size_t) i];
        leadZ1x4[(size_t) i] = phasor (v / 4.0);
        leadZ2x4[(size_t) i] = phasor (v / 2.0);
    }
}

int slopePositionOf (float slopeValue) noexcept
{
    // A value that is not finite counts as 0, which sits at position 1, because slope value 12
    // comes first in the ascending list.
    const int v = std::isfinite (slopeValue) ? std::clamp ((int) std::lround (slopeValue), 0, 17) : 0;
    return slopeListPosition[(size_t) v];
}

// Section magnitudes multiply, so their dB values are added. Entries of out outside [from, to) are
// left untouched, and a cascade without sections writes a flat 0 dB.
void cascadeMagnitudeColumns (const BiquadCascade& cascade, const std::complex<double>* z1,
                              const std::complex<double>* z2, int from, int to, float* out) noexcept
{
    const int count = std::clamp ((int) cascade.count, 0, BiquadCascade::maxSections);
    for (int k = from; k < to; ++k)
    {
        double sum = 0.0;
        for (int s = 0; s < count; ++s)
        {
            const auto& c = cascade.sections[(size_t) s];
            const auto n = c.b0 + c.b1 * z1[k] + c.b2 * z2[k];
            const auto d = 1.0 + c.a1 * z1[k] + c.a2 * z2[k];
            const double r = std::norm (n) / std::max (1e-30, std::norm (d));
            // A zero right on a column would give minus infinity; the floor limits each section to
            // -180 dB and keeps the sum finite.
            sum += 10.0 * std::log10 (std::max (1e-18, r));
        }
        out[k] = (float) sum;
    }
}

void computeBandCurve (const BandCurveTables& t, int code, float gain, float frequency, float q,
                       float steepness, float* out, const CreativeFilterSpec* spec) noexcept
{
    constexpr int columns = BandCurveTables::columns;
    const double fs = t.curveRate > 0.0 ? t.curveRate : 44100.0;

    const float s = std::isfinite (steepness) ? std::clamp (steepness, 0.0f, 17.0f) : 0.0f;
    const int f = (int) std::floor (s);
    // A cut at steepness 4.25 gives position 4 and a fraction of 0.25, so slopes 14 and 2 are
    // mixed three to one. Other shapes drop the fraction and use position 4 alone.
    const float frac = isCutBandType (code) ? s - (float) f : 0.0f;

    if (code >= BandShape::creativeBase && spec != nullptr)
    {
        const int points = exactPointsPerColumn (spec->model);
        if (points > 0)
        {
            for (int k = 0; k < columns; ++k)
            {
                const double centre = t.columnFreq[(size_t) k];
                double value;
                if (points == 1)
                    value = amplitudeDb (*spec, fs, frequency, gain, q, centre);
                else
                {
                    // A column reaches to the geometric mean with each neighbour, halfway on the
                    // log axis. The outermost columns have one neighbour and stop at their own
                    // centre.
                    const double lo = k == 0 ? centre : std::sqrt ((double) t.columnFreq[(size_t) k - 1] * centre);
                    const double hi = k == columns - 1 ? centre : std::sqrt (centre * (double) t.columnFreq[(size_t) k + 1]);
                    value = 0.0;
                    // Samples sit at the middles of eight equal log steps, and their dB values are
                    // averaged, so narrow teeth are not hit or missed by chance.
                    for (int j = 0; j < 8; ++j)
                        value += amplitudeDb (*spec, fs, frequency, gain, q, lo * std::pow (hi / lo, (j + 0.5) / 8.0));
                    value /= 8.0;
                }
                out[k] = (float) std::clamp (value, -120.0, 60.0);
            }
            // The exact path ends here, so steepness, the slope mix and the four-times-rate design
            // have no effect on these models.
            return;
        }
    }

    const bool blend = frac > 0.001f;
    const int slopeA = slopeAtListPosition[(size_t) f];
    // At steepness 17 the next position would run off the table; the fraction is 0 there, so the
    // repeated slope goes unused.
    const int slopeB = slopeAtListPosition[(size_t) std::min (f + 1, 17)];

    const auto a = designBandFilter (code, fs, frequency, gain, q, slopeA, spec);
    cascadeMagnitudeColumns (a, t.z1.data(), t.z2.data(), 0, columns, out);
    std::array<float, columns> other {};
    if (blend)
    {
        const auto b = designBandFilter (code, fs, frequency, gain, q, slopeB, spec);
        cascadeMagnitudeColumns (b, t.z1.data(), t.z2.data(), 0, columns, other.data());
        for (int k = 0; k < columns; ++k)
            out[k] += (other[(size_t) k] - out[k]) * frac;
    }

    // Above a quarter of the rate the curve turns into the shape of the same design at four
    // times the rate, which keeps the band's analog shape where the digital one folds.
    if (t.highRateStart < columns)
    {
        std::array<float, columns> high {};
        // Columns below this one stay 0 in high and are never read.
        const int from = t.highRateStart;
        const auto a4 = designBandFilter (code, 4.0 * fs, frequency, gain, q, slopeA, spec);
        cascadeMagnitudeColumns (a4, t.z1x4.data(), t.z2x4.data(), from, columns, high.data());
        if (blend)
        {
            const auto b4 = designBandFilter (code, 4.0 * fs, frequency, gain, q, slopeB, spec);
            cascadeMagnitudeColumns (b4, t.z1x4.data(), t.z2x4.data(), from, columns, other.data());
            for (int k = from; k < columns; ++k)
                high[(size_t) k] += (other[(size_t) k] - high[(size_t) k]) * frac;
        }
        // From Nyquist up the weight is 1, so the points repeated by the 0.4999 fs hold do not
        // show in the result.
        for (int k = from; k < columns; ++k)
            out[k] += (high[(size_t) k] - out[k]) * t.fadeToHighRate[(size_t) k];
    }
}
