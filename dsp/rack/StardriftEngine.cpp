#include "dsp/rack/StardriftEngine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    using namespace fitted;

    // Output high-passes, detector high-pass and detector emphasis.
    constexpr double outHp1Hz = 22.502177066990754, outHp1Q = 0.40313590373927183;
    constexpr double outHp2Hz = 38.41336897124004, outHp2Q = 0.6880946914367183;
    constexpr double outHp3Hz = 7.146766360971697, outHp3Q = 2.999999816520138;
    constexpr double detectorHpHz = 36.69073958992178, detectorHpQ = 0.3259578271479774;
    constexpr double emphasisHighHz = 2701.1274941795978, emphasisHighQ = 0.7702502002340953, emphasisHighDb = 4.072313846644758;
    constexpr double emphasisLowHz = 763.787482269164, emphasisLowQ = 0.5646793937855467, emphasisLowDb = -3.2932725357274104;

    /** Minus the output taper at the knob's middle (5.25): the drive part of the output
        setting starts above it. */
    constexpr double outputDriveStart = 0.1847929060459137;

    // The asymmetric output clip: negative peaks pass further than positive ones.
    constexpr double clipPositiveLog = 0.08661699891090394, clipNegativeLog = 0.12452964782714844;
    constexpr double clipSharpness = 11.742810249328613, clipInverseSharpness = 0.08515849092061879;

    /** "Dist 2" adds a square term that grows with the gain reduction. */
    constexpr double dist2Square = 0.1391458958387375;

    void prepare (StardriftEngine& e, double fs) noexcept
    {
        e.preparedRate = fs;
        designHighPass (e.outputHighPass[0], outHp1Hz, outHp1Q, fs);
        designHighPass (e.outputHighPass[1], outHp2Hz, outHp2Q, fs);
        designHighPass (e.outputHighPass[2], outHp3Hz, outHp3Q, fs);
        designHighPass (e.detectorHighPass, detectorHpHz, detectorHpQ, fs);
        designHighShelf (e.emphasis[0], emphasisHighHz, emphasisHighQ, emphasisHighDb, fs);
        designLowShelf (e.emphasis[1], emphasisLowHz, emphasisLowQ, emphasisLowDb, fs);
    }

    template <typename Fn>
    void forEachSection (StardriftChannel& c, Fn&& fn) noexcept
    {
        fn (c.detectorHighPass);
        for (auto& s : c.emphasis) fn (s);
        for (auto& s : c.outputHighPass) fn (s);
    }

    StardriftParams sanitised (const StardriftParams& p) noexcept
    {
        const StardriftParams d;
        StardriftParams s = p;
        const std::pair<float*, float> knobs[] { { &s.e_in, d.e_in }, { &s.e_att, d.e_att },
                                                 { &s.e_rel, d.e_rel }, { &s.e_out, d.e_out } };
        for (const auto& [field, fallback] : knobs)
            *field = finiteOr (*field, fallback);
        return s;
    }
}

double stardriftKneeCurve (const StardriftRatioFit& fit, double over) noexcept
{
    return knee9 (fit.knee, over);
}

StardriftShape stardriftShapeFor (int distortion) noexcept
{
    const int d = std::clamp (distortion, 0, 2);
    const auto& fit = stardriftDistortionFits[d];
    StardriftShape s;
    s.quadratic = fit.quadratic;
    s.cubic = fit.cubic;
    s.limit = fit.cubic < 0.0f ? 1.0 / std::sqrt (-3.0 * (double) fit.cubic) : 0.0;
    s.level = gainOf (fit.softClipLevelDb);
    s.sharpness = fit.softClipSharpness;
    s.inverseSharpness = 1.0 / s.sharpness;
    s.quietRatio = quietRatioFor (s.sharpness);
    s.squareWithReduction = d == 1;
    return s;
}

double stardriftDistort (const StardriftShape& s, double x, double gain) noexcept
{
    const double xl = s.cubic < 0.0 ? std::clamp (x, -s.limit, s.limit) : x;
    double y = xl + s.quadratic * xl * xl + s.cubic * xl * xl * xl;
    y = softClip (y, s.level, s.sharpness, s.inverseSharpness, s.quietRatio);
    if (s.squareWithReduction)
        y += (1.0 - gain) * dist2Square * x * x;
    return y;
}

void StardriftEngine::reset() noexcept
{
    channel[0] = {};
    channel[1] = {};
    preparedRate = 0.0;
    driveDbWas = 1.0e30;
    ratioWas = -1;
    catchLeft = 0;
    settleOnStart = false;
}

float StardriftEngine::process (StardriftEngine& e, const RackBayContext& state, float* const* channels, int numChannels,
                                int numSamples, const RackSlotParams& params, const float* ramp) noexcept
{
    const auto p = sanitised (params.stardrift);
    const double fs = state.sampleRate > 0.0 && std::isfinite (state.sampleRate) ? state.sampleRate : 48000.0;
    const int count = std::clamp (numChannels, 1, 2);
    // Through a phase-mode switch the envelopes stand still, and while the restarted engines
    // deliver their silence and fade the program in they do not release: the program is
    // not let back in at the full output.
    const bool held = e.detectorHeld;
    const bool rising = e.detectorRising && ! held;
    const auto track = [held, rising] (double& s, double target, double up, double down) noexcept
    {
        if (! held && (target > s || ! rising))
            follow (s, target, target > s ? up : down);
    };

    // 1. The filters follow the rate; channel states carry on.
    if (fs != e.preparedRate)
        prepare (e, fs);

    // 2. Per-block settings.
    const int ratio = std::clamp (p.e_ratio, 0, 7);
    const auto shape = stardriftShapeFor (p.e_dist);
    const int head = std::clamp (p.e_head, 0, 6);
    const double headGain = gainOf (4.0 * head - 12.0);
    const double inputGain = gainOf (taper (stardrift::inputTaper, 41, std::clamp ((double) p.e_in / 10.5, 0.0, 1.0) * 40.0));
    const double outputSetting = taper (stardrift::outputTaper, 41, std::clamp ((double) p.e_out / 10.5, 0.0, 1.0) * 40.0);
    const double drivePart = std::max (outputSetting + outputDriveStart, 0.0);
    const double driveGain = gainOf (drivePart);
    const double postGain = gainOf (outputSetting - drivePart) / headGain;
    const double clipPositive = std::pow (10.0, clipPositiveLog), clipNegative = std::pow (10.0, clipNegativeLog);
    const double clipQuiet = quietRatioFor (clipSharpness);

    const bool compressing = ratio >= 1;
    const auto& fit = stardriftRatioFits[std::max (ratio, 1) - 1];
    const double attack = timeCoefficient (geometric (stardrift::attackTimes, 11, p.e_att) * fit.attackMultiplier, fs);
    const double release = timeCoefficient (geometric (stardrift::releaseTimes, 11, p.e_rel) * fit.releaseMultiplier, fs);
    const double rise = timeCoefficient (fit.envelopeBRise, fs);
    const double fall = timeCoefficient (fit.envelopeBFall, fs);
    const double blend = fit.blend;
    const double mix = std::clamp ((double) finiteOr (params.mix, 1.0f), 0.0, 1.0);
    const double audioGain = inputGain * headGain;

    // A drive raised by more than a trace, or another ratio, under a playing signal: the
    // reduction's rises are taken at once for 5 ms, time for the loud peaks of what plays
    // to reach the detector. (A lowered drive needs nothing: the reduction holds the level
    // lower until it releases.)
    const double driveDb = 20.0 * std::log10 (audioGain);
    if (driveDb > e.driveDbWas + 0.5 || (e.ratioWas >= 0 && ratio != e.ratioWas))
        e.catchLeft = (int) (0.005 * fs);
    if (e.settleOnStart && ! held)
        e.catchLeft = std::max (e.catchLeft, (int) (0.005 * fs));
    e.settleOnStart = e.settleOnStart && held;
    e.driveDbWas = driveDb;
    e.ratioWas = ratio;
    const bool link = p.e_link && count == 2;

    // The output high-pass switched out rests, so that switched in it starts from rest.
    // Left holding the past it last played, it came back on memories of long ago and
    // played them at their old level over the new program.
    if (! p.e_ahp)
        for (auto& c : e.channel)
            for (auto& s : c.outputHighPass)
                s = {};

    double largestReduction = 0.0, inputPeak = 0.0, outputPeak = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        // 3. Detector.
        double u[2] {}, det[2] {};
        for (int k = 0; k < count; ++k)
        {
            auto& c = e.channel[k];
            const float in = channels[k][n];
            inputPeak = std::max (inputPeak, (double) std::abs (in));
            u[k] = (double) in * audioGain;
            // The detector's filters follow the program whether switched in or not, so that
            // switched in they play on the present program. Left holding the past they last
            // heard, "Detector Emphasis" switched in with the drive raised 25 dB came back on
            // memories of seconds ago, and one channel's first sample read so low that the
            // catch took 1 dB of reduction where the other took 18: that sample passed
            // nearly unreduced at the raised drive (6 dB over both settings).
            const double highPassed = run (e.detectorHighPass, c.detectorHighPass, u[k]);
            const double v = p.e_dethp ? highPassed : u[k];
            const double emphasised = run (e.emphasis[1], c.emphasis[1], run (e.emphasis[0], c.emphasis[0], v));
            det[k] = std::abs (p.e_emp ? emphasised : v);
        }
        if (link)
            det[0] = det[1] = (det[0] + det[1]) * 0.5;

        // 4. Gain, distortion, output clip and output per channel.
        // A catch waits while the envelopes are held and does not count down while the
        // restarted engines bring the program back: spent on their silence, it left the
        // returning program to the attack.
        const bool catching = e.catchLeft > 0 && ! held;
        e.catchLeft -= catching && ! rising ? 1 : 0;
        for (int k = 0; k < count; ++k)
        {
            auto& c = e.channel[k];
            double g = 0.0;
            if (compressing)
            {
                const double target = (double) fit.kneeFactor * stardriftKneeCurve (fit, levelDb (det[k]) - (double) fit.threshold);
                track (c.envelopeA, target, catching ? 1.0 : attack, release);
                track (c.envelopeB, target, catching ? 1.0 : rise, fall);
                g = (1.0 - blend) * c.envelopeA + blend * c.envelopeB;
                largestReduction = std::max (largestReduction, g);
            }

            const double gainLinear = gainOf (-g);
            const double y = stardriftDistort (shape, gainLinear * u[k], gainLinear);

            double z = y * driveGain;
            z = softClip (z, z >= 0.0 ? clipPositive : clipNegative, clipSharpness, clipInverseSharpness, clipQuiet);
            double w = z * postGain;
            if (p.e_ahp)
                for (int i = 0; i < 3; ++i)
                    w = run (e.outputHighPass[i], c.outputHighPass[i], w);

            const double in = channels[k][n];
            const float out = outputSample (in + ramp[n] * ((in * (1.0 - mix) + mix * w) - in));
            channels[k][n] = out;
            outputPeak = std::max (outputPeak, (double) std::abs (out));
        }
    }

    // A channel driven non-finite starts over; tiny values are cleared before they turn
    // into denormals.
    for (auto& c : e.channel)
    {
        bool ok = std::isfinite (c.envelopeA) && std::isfinite (c.envelopeB);
        forEachSection (c, [&ok] (const Section& s) { ok = ok && finite (s); });
        if (! ok)
            c = {};
        forEachSection (c, [] (Section& s) { flushTiny (s); });
        flushTiny (c.envelopeA);
        flushTiny (c.envelopeB);
    }

    const float outputDb = 20.0f * std::log10 (std::max ((float) outputPeak, 1.0e-9f));
    state.gainReduction.store ((float) largestReduction, std::memory_order_relaxed);
    state.inputDb.store (20.0f * std::log10 (std::max ((float) inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    state.outputDb.store (outputDb, std::memory_order_relaxed);
    return outputDb;
}
