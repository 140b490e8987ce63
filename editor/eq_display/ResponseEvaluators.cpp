/*
 * Computes the values the display's curves are drawn from: filter phase, complex response and
 * overlay gain. The phase routine walks each section of a cascade from the lead-in into the
 * columns and adds a continuous angle to the caller's array. The creative response sorts a model
 * into phaser, comb or ladder and evaluates it at one frequency, held below half the sample rate.
 * The two overlay curves share one summing loop and differ in whether boosts count.
 */
#include "editor/eq_display/ResponseEvaluators.h"

#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <algorithm>
#include <cmath>

namespace eqeval
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double twoPi = 2.0 * pi;

    // Removes whole turns, leaving -pi to pi: 3.5 rad becomes 3.5 - 6.283 = -2.783.
    double wrapPhase (double x) noexcept
    {
        return x - std::round (x / twoPi) * twoPi;
    }

    // Numerator angle less denominator angle, with a0 taken as 1. Each atan2 lies within pi of
    // zero, so the difference can reach two pi either way and callers must wrap it.
    double sectionPhase (const BiquadCoeffs& s, std::complex<double> z1, std::complex<double> z2) noexcept
    {
        const auto n = s.b0 + s.b1 * z1 + s.b2 * z2;
        const auto d = 1.0 + s.a1 * z1 + s.a2 * z2;
        return std::atan2 (n.imag(), n.real()) - std::atan2 (d.imag(), d.real());
    }

    std::complex<double> combClassicResponse (const CreativeFilterSpec& spec, std::complex<double> z1,
                                              std::complex<double> u) noexcept
    {
        // Feedback stops at 99 percent: the loop filter's gain is at most 1, so c * u * loop stays
        // below 1 in size and the denominator can't reach zero.
        const double c = std::min (std::max (spec.feedback, -99.0), 99.0) / 100.0;
        const double a = std::max (spec.width / 100.0, 0.02);
        // A larger width damps the loop's highs more: width 100 gives d = exp (-2 pi * 0.059) =
        // 0.69, width 0 gives 0.046.
        const double d = std::exp (-twoPi * (0.5 - std::min (a, 0.98) * 0.45));
        const auto loop = (1.0 - d) / (1.0 - d * z1);
        const double m = std::min (std::max (spec.mix, 0.0), 100.0) / 100.0 * 0.5;
        return (1.0 - m) + m * u * loop / (1.0 - c * u * loop);
    }

    std::complex<double> ladderResponse (const CreativeFilterSpec& spec, double fs, double bandHz, double q,
                                         std::complex<double> z1) noexcept
    {
        // tan grows without bound towards half the sample rate. The cap is applied last, so it
        // wins over the 10 Hz floor.
        const double fc = std::min (0.4975 * fs, std::max (bandHz, 10.0));
        const double g = std::tan (pi * fc / fs);
        const auto G = g * (1.0 + z1) / ((1.0 + g) + (g - 1.0) * z1);
        // Resonance from Q: 0.5 or less gives 0, 1 gives 2, and the cap gives 3.94, short of the 4
        // at which a four-pole ladder oscillates.
        const double k = 4.0 * std::min (std::max (1.0 - 0.5 / std::max (q, 0.025), 0.0), 0.985);
        const auto& w = xpanderModeWeights (std::max (spec.xpanderMode(), 0));
        const auto G2 = G * G, G3 = G2 * G, G4 = G2 * G2;
        const auto num = (double) w[0] + (double) w[1] * G + (double) w[2] * G2 + (double) w[3] * G3 + (double) w[4] * G4;
        return num / (1.0 + k * G4) * (1.0 + k / 2.0);
    }
}

void addUnwrappedPhase (const BiquadCascade& cascade,
                        const std::complex<double>* leadZ1, const std::complex<double>* leadZ2,
                        const std::complex<double>* colZ1, const std::complex<double>* colZ2,
                        float* out) noexcept
{
    const int count = std::clamp ((int) cascade.count, 0, BiquadCascade::maxSections);
    for (int s = 0; s < count; ++s)
    {
        const auto& section = cascade.sections[(size_t) s];
        double previous = sectionPhase (section, leadZ1[0], leadZ2[0]);
        // The first lead-in point fixes which turn the phase is counted from; the rest of the
        // lead-in carries it to the first column without writing output.
        double running = wrapPhase (previous);
        for (int i = 1; i < leadInPoints; ++i)
        {
            const double p = sectionPhase (section, leadZ1[i], leadZ2[i]);
            // Adds the shortest turn between neighbouring points, which is right as long as the
            // true phase moves less than pi between them. Going from 3.0 to -3.0 adds 0.283, not
            // -6.0.
            running += wrapPhase (p - previous);
            previous = p;
        }
        for (int k = 0; k < curveColumns; ++k)
        {
            const double p = sectionPhase (section, colZ1[k], colZ2[k]);
            running += wrapPhase (p - previous);
            previous = p;
            out[k] += (float) (running * 57.29577951308232);
        }
    }
}

bool creativeResponseAt (const CreativeFilterSpec& spec, double fs, double bandHz, double gainDb, double q,
                         double evaluationHz, std::complex<double>& out) noexcept
{
    const int model = spec.model;
    const bool phaser = model == CreativeModel::phaserBandPassResonant || model == CreativeModel::phaserBandPassMultiResonant;
    const bool comb = model >= CreativeModel::combClassic && model <= CreativeModel::combTiltEq;
    const bool ladder = model == CreativeModel::lowPassXpander || model == CreativeModel::highPassXpander
                     || model == CreativeModel::xpander;
    if (! (phaser || comb || ladder) || ! (fs > 0.0))
        return false;

    const double fe = std::min (evaluationHz, 0.4999 * fs);
    const double w = twoPi * fe / fs;
    const auto z1 = std::polar (1.0, -w);

    if (phaser)
    {
        // The branches run in parallel: their responses add.
        PhaserBranches branches;
        const int n = designPhaserBranches (spec, fs, bandHz, q, branches);
        std::complex<double> h { 0.0, 0.0 };
        for (int i = 0; i < n; ++i)
            h += cascadeResponse (branches[(size_t) i], z1);
        out = h;
        return true;
    }

    if (comb)
    {
        // The comb's variable is its delay line: one period per band frequency.
        const double fc = std::min (0.45 * fs, std::max (bandHz, 20.0));
        const double delay = fs / fc;
        // One trip through the delay as a phase turn: at 48 kHz a 1 kHz band delays 48 samples, so
        // u is back at 1 at 1, 2 and 3 kHz and the comb's pattern repeats.
        const auto u = std::polar (1.0, -w * delay);
        if (model == CreativeModel::combClassic)
            out = combClassicResponse (spec, z1, u);
        else
            out = cascadeResponse (designCombFilter (spec, gainDb, q), u);
        return true;
    }

    out = ladderResponse (spec, fs, bandHz, q, z1);
    return true;
}

namespace
{
    template <size_t N>
    float bankCurveAt (const OverlayBank<N>& bank, double frequencyHz, bool cutsOnly) noexcept
    {
        float sum = 0.0f;
        for (int i = 0; i < (int) N; ++i)
        {
            const float live = bank.liveDb[(size_t) i];
            if (cutsOnly && ! (live < 0.0f))
                continue;
            const float amount = live * bank.weight[(size_t) i];
            // A record that changes nothing adds nothing, also when its centre is still 0
            // (which would make its shape undefined).
            if (amount == 0.0f)
                continue;
            const double r = std::max (frequencyHz / (double) bank.centre[(size_t) i], 1e-6);
            // A bell around the centre: Q 1 at twice the centre frequency gives x = 1.5 and a
            // shape of 0.31, so a -6 dB change at weight 1 adds about -1.85 dB there.
            const double x = (double) bank.q[(size_t) i] * (r - 1.0 / r);
            const double shape = 1.0 / (1.0 + x * x);
            if (std::isfinite (shape))
                sum += (float) shape * amount;
        }
        return sum;
    }
}

float maskCurveAt (const UnmaskBank& bank, double frequencyHz) noexcept
{
    return bankCurveAt (bank, frequencyHz, false);
}

float resonanceCutCurveAt (const ResonanceBank& bank, double frequencyHz) noexcept
{
    return bankCurveAt (bank, frequencyHz, true);
}
}
