// The display's per-band curves: magnitude through the shared column tables, the band's
// extra dynamic stages, and the phase of a band in each phase mode with its rotation.

#include "editor/eq_display/DisplayCurves.h"

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/DisplayModel.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
}

// Keeps only a reference, so the model has to outlive this object.
DisplayCurves::DisplayCurves (const DisplayModel& m) : model (m)
{
}

// The leading :: is needed, because this method's own name hides the free function that does the
// work with the shared tables.
void DisplayCurves::computeBandCurve (int code, float gain, float frequency, float q, float steepness, float* out,
                                      const CreativeFilterSpec* spec) const noexcept
{
    ::computeBandCurve (tables, code, gain, frequency, q, steepness, out, spec);
}

// Adds onto what curve already holds, so the caller fills it first. False means curve is
// unchanged.
bool DisplayCurves::addBandExtraStages (int band, float* curve) const noexcept
{
    if (band < 0 || band >= DisplayModel::numBands)
        return false;
    // Each relaxed load stands alone, so count, Q, gains and frequencies read here may come from
    // different updates. The min bounds the loop at maxSpecParts whatever count is read.
    const auto& values = model.processor.analysis.bands[(size_t) band];
    const int n = std::min (values.specCount.load (std::memory_order_relaxed), BandDisplayValues::maxSpecParts);
    if (n <= 0)
        return false;
    const double fs = tables.curveRate > 0.0 ? tables.curveRate : 44100.0;
    const double q = values.specQ.load (std::memory_order_relaxed);
    bool added = false;
    std::array<float, columns> stage {};
    for (int i = 0; i < n; ++i)
    {
        const float g = values.specGain[(size_t) i].load (std::memory_order_relaxed);
        // Written as a negated comparison so that a NaN gain is skipped too, along with gains too
        // small to show.
        if (! (std::abs (g) >= 0.005f))
            continue;
        const double f = values.specFreq[(size_t) i].load (std::memory_order_relaxed);
        const auto bell = designBandFilter (BandShape::bell, fs, f, g, q, 1, nullptr);
        // stage is not cleared between passes, so the sum below relies on this call overwriting
        // every column.
        cascadeMagnitudeColumns (bell, tables.z1.data(), tables.z2.data(), 0, columns, stage.data());
        for (int k = 0; k < columns; ++k)
            curve[k] += stage[(size_t) k];
        added = true;
    }
    return added;
}

bool DisplayCurves::rotationTerms (int band, double fs, double& e, double& c, int& d) const noexcept
{
    // The band's rotation all-pass as the audio path designs it: centre term e (the
    // prewarped centre), damping c (1 / Q) and the turn d (+1 positive, -1 negative
    // angle, 0 none). At the band frequency its phase equals the rotation angle.
    const double degrees = model.bandRotation (band);
    // Neutral values go out before the early return, so a caller can test d alone and ignore the
    // result.
    e = 0.0; c = 1.0; d = 0;
    if (std::abs (degrees) < 0.05 || ! (fs > 0.0))
        return false;
    // A positive angle is taken as its negative equivalent, which keeps phi between 0 and 180
    // degrees and its sine positive. For example 90 becomes -270 and phi 135 degrees, while -90
    // stays and gives 45.
    const double p = degrees > 0.0 ? degrees - 360.0 : degrees;
    const double phi = -(p / 2.0) * pi / 180.0;
    const double cot = std::cos (phi) / std::max (std::sin (phi), 1e-12);
    const double k = 1.0 / juce::jlimit (0.1, 18.0, (double) model.modulatedQ (band));
    // The positive root of w * w + k * cot * w - 1 = 0, the band frequency relative to the
    // all-pass centre. With Q 1 and -90 degrees, cot is 1 and omega about 0.618. The floor
    // protects the division below.
    const double omega = std::max ((std::sqrt (k * k * cot * cot + 4.0) - k * cot) / 2.0, 1e-9);
    const double f = juce::jlimit (5.0, 0.49 * fs, (double) model.modulatedFrequency (band));
    e = juce::jlimit (std::tan (2.0 * pi / fs), 400.0, std::tan (pi * f / fs) / omega);
    c = k;
    d = degrees < 0.0 ? -1 : 1;
    return true;
}

void DisplayCurves::addRotationPhase (int band, double fs, float* out) const noexcept
{
    if (model.bandRotation (band) == 0.0)
        return;
    double e = 0.0, c = 1.0;
    int d = 0;
    rotationTerms (band, fs, e, c, d);
    // Angles under 0.05 degrees pass the exact zero test above but leave d at 0, so they end here.
    if (d == 0)
        return;
    const double g = e * c;
    for (int k = 0; k < columns; ++k)
    {
        // The cap keeps the tangent finite; columns above it all take the phase at 0.4999 fs.
        const double o = std::tan (std::min (0.4999 * fs, (double) columnFreq[(size_t) k]) * pi / fs);
        // g and o are positive, so atan2 stays between 0 and pi and the phase falls from 0 towards
        // -360 without a jump. A positive turn is lifted by 360: the -270 reached at the band
        // frequency for a 90 degree rotation becomes 90.
        double phase = -2.0 * std::atan2 (g * o, e * e - o * o) * 180.0 / pi;
        if (d >= 1)
            phase += 360.0;
        out[k] += (float) phase;
    }
}

// Overwrites out with degrees and returns true; on false out is untouched. fs has to be the rate
// the tables were set to, since the filters designed here are evaluated with the tables' z values.
bool DisplayCurves::computeBandPhase (int band, int phaseMode, double fs, float* out) const noexcept
{
    if (band < 0 || band >= DisplayModel::numBands)
        return false;
    const auto i = (size_t) band;
    const bool lfoOn = model.lfoOn (band);

    if (phaseMode == PhaseMode::linear && ! (model.bandShowsDynamics (band) || lfoOn))
    {
        // Linear phase leaves a static band without phase of its own: only its rotation.
        if (model.bandRotation (band) == 0.0)
            return false;
        std::fill (out, out + columns, 0.0f);
        addRotationPhase (band, fs, out);
        return true;
    }

    const int code = model.effectiveBandType (band);
    const float s = juce::jlimit (0.0f, 17.0f, model.nodeSteepness[i]);
    const int f = (int) std::floor (s);
    // Only cuts blend between neighbouring slopes: 3.25 gives position 3 with a quarter of the way
    // to 4. Other shapes use the lower position alone.
    const float frac = isCutBandType (code) ? s - (float) f : 0.0f;
    const bool blend = frac > 0.001f;
    const int slopeA = slopeAtListPosition[(size_t) f];
    const int slopeB = slopeAtListPosition[(size_t) std::min (f + 1, 17)];

    // The scale applies after the clamp: offsets and gain summing to 30 with a scale of 0.5 give
    // 12.5, not 15.
    const float gain = DisplayModel::shapeHasGain (code)
                           ? juce::jlimit (-25.0f, 25.0f, model.dynGainOffset[i] + model.nodeGain[i] + model.modGainOffset[i]) * model.nodeScale[i]
                           : 0.0f;
    const auto spec = model.makeCreativeFilterSpec (band);
    const float frequency = model.modulatedFrequency (band);
    const float q = model.modulatedQ (band);
    const auto& t = tables;

    std::fill (out, out + columns, 0.0f);
    const auto a = designBandFilter (code, fs, frequency, gain, q, slopeA, &spec);
    eqeval::addUnwrappedPhase (a, t.leadZ1.data(), t.leadZ2.data(), t.z1.data(), t.z2.data(), out);
    std::array<float, columns> second {};
    if (blend)
    {
        const auto b = designBandFilter (code, fs, frequency, gain, q, slopeB, &spec);
        eqeval::addUnwrappedPhase (b, t.leadZ1.data(), t.leadZ2.data(), t.z1.data(), t.z2.data(), second.data());
        for (int k = 0; k < columns; ++k)
            out[k] += (second[(size_t) k] - out[k]) * frac;
    }

    // Above the Nyquist frequency the phase follows the same design at four times the
    // rate, joined continuously at fs / 2 and fading out of the join by 0.625 fs.
    const int nk = t.nyquistColumn;
    if (nk > 0 && nk < columns)
    {
        std::array<float, columns> hi {};
        const auto a4 = designBandFilter (code, 4.0 * fs, frequency, gain, q, slopeA, &spec);
        eqeval::addUnwrappedPhase (a4, t.leadZ1x4.data(), t.leadZ2x4.data(), t.z1x4.data(), t.z2x4.data(), hi.data());
        if (blend)
        {
            // The phase calls add to their target, so the values left from the first blend have to
            // go.
            second.fill (0.0f);
            const auto b4 = designBandFilter (code, 4.0 * fs, frequency, gain, q, slopeB, &spec);
            eqeval::addUnwrappedPhase (b4, t.leadZ1x4.data(), t.leadZ2x4.data(), t.z1x4.data(), t.z2x4.data(), second.data());
            for (int k = 0; k < columns; ++k)
                hi[(size_t) k] += (second[(size_t) k] - hi[(size_t) k]) * frac;
        }
        // The high-rate phase exactly at fs / 2, between the two columns around it: 40 and 44 with
        // a fraction of 0.25 give 41. The loop then adds the faded difference from it, so a fade
        // of 0 leaves hi alone.
        const float h = hi[(size_t) nk - 1] + (hi[(size_t) nk] - hi[(size_t) nk - 1]) * t.nyquistFraction;
        for (int c = nk; c < columns; ++c)
            out[c] = hi[(size_t) c] + (out[c] - h) * t.fadeAboveNyquist[(size_t) c];
    }

    // Natural phase: the difference between the band's analog response and its design.
    const bool cutAtTopSlope = isCutBandType (code) && slopeA == 7;
    if (phaseMode == PhaseMode::natural && ! model.bandShowsDynamics (band) && ! lfoOn && code < BandShape::creativeBase
        && ! cutAtTopSlope)
    {
        BandAnalogModel analog;
        analog.setup (code, fs, frequency, gain, q, slopeA);
        const auto design = designBandFilter (code, fs, frequency, gain, q, slopeA, &spec);
        // The correction stops below the Nyquist column; a column index under 1 means the whole
        // range is covered.
        const int count = nk < 1 ? columns : std::min (nk, columns);
        double previous = 0.0, accumulated = 0.0;
        for (int c = 0; c < count; ++c)
        {
            std::complex<double> p { 1.0, 0.0 };
            for (int s2 = 0; s2 < design.count; ++s2)
            {
                const auto& sec = design.sections[(size_t) s2];
                p *= (sec.b0 + sec.b1 * t.z1[(size_t) c] + sec.b2 * t.z2[(size_t) c])
                   / (1.0 + sec.a1 * t.z1[(size_t) c] + sec.a2 * t.z2[(size_t) c]);
            }
            // A response near zero or NaN has no usable phase. Skipping leaves previous and
            // accumulated alone, so unwrapping resumes from the last good column.
            if (! (std::abs (p) >= 1e-12))
                continue;
            const double phi = std::arg (analog.responseAt (columnFreq[(size_t) c]) / p);
            double step = phi - previous;
            // Removes whole turns: from 3.0 to -3.0 radians the raw step is -6.0, which becomes
            // about 0.28, so the correction runs on smoothly.
            step -= 2.0 * pi * std::round (step / (2.0 * pi));
            accumulated += step;
            out[c] += (float) (accumulated * 180.0 / pi);
            previous = phi;
        }
    }

    // Added after the join above Nyquist, so the fade does not touch the rotation.
    addRotationPhase (band, fs, out);
    return true;
}
