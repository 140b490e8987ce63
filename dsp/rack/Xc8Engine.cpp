#include "dsp/rack/Xc8Engine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    using namespace fitted;

    // Side-chain, type and output tone filters.
    constexpr double scHighPassHz = 68.56310272216797;
    constexpr double scBellHz = 3024.998046875, scBellQ = 0.47519609332084656, scBellDb = 8.68895435333252;
    constexpr double scShelfHz = 14748.1396484375, scShelfQ = 0.699999988079071, scShelfDb = -1.2727789878845215;
    constexpr double typeHighPassHz = 79.7450180053711;
    constexpr double outShelfHz = 13699.1201171875, outShelfQ = 0.5056210160255432, outShelfDb = -1.265184998512268;
    constexpr double outBellHz = 5585.39794921875, outBellQ = 0.20167650282382965, outBellDb = -0.2869671881198883;

    constexpr double scLinkDb = 2.911785;

    // The saturation stage, scaled by the "Saturation" knob s.
    constexpr double satDrivePerS = -0.2251380980014801;
    constexpr double satQuadraticPerS = 0.3258076012134552;
    constexpr double satCubicPerS = -0.2783811092376709;
    constexpr double satClipDb = 5.097848892211914, satClipPerS = -20.819799423217773;
    constexpr double satMakeupPerS = 1.7746750116348267;
    constexpr double satSharpness = 1.9349570274353027, satInverseSharpness = 0.5168073429131677;

    // The warmth stage: a one-pole split near 2445.5 Hz and a compressor on the high part.
    constexpr double warmthSplit = 15365.410018206208;   // the low-pass's -ln (1 - c) x fs
    constexpr double warmthAttackMs = 81.10967254638672, warmthReleaseMs = 2.117837905883789;
    constexpr double warmthThresholdDb = -68.70906829833984, warmthThresholdPerW = -10.210729598999023;
    constexpr double warmthSlopeKnee = 0.49545300006866455, warmthSlope = 0.24445900321006775;
    constexpr double warmthMaxReductionDb = 60.0;

    // The asymmetric output clip.
    constexpr double clipPositiveLog = 0.1209525465965271, clipNegativeLog = 0.12470029592514038;
    constexpr double clipSharpness = 1.8617010116577148, clipInverseSharpness = 0.5371431791346397;

    // "Stereo": a joint detector of the louder channel and the sum.
    constexpr double jointMax = 0.023090869188308716, jointSum = 0.48845456540584564, jointLog = 0.0418590247631073;

    // "M-S": the scale into the sum and difference, and the divisor that restores the level.
    constexpr double msEncode = 0.5052828192710876, msDecode = 1.0105656385421753;

    void design (Xc8Engine& e, double fs, int key) noexcept
    {
        e.preparedRate = fs;
        e.switchKey = key;
        e.scHighPass = (key & 1) != 0 ? firstOrderHighPass (scHighPassHz, fs) : BiquadCoeffs {};
        e.scBell = BiquadCoeffs {};
        if ((key & 2) != 0)
            designPeaking (e.scBell, scBellHz, scBellQ, scBellDb, fs);
        designHighShelf (e.scShelf, scShelfHz, scShelfQ, scShelfDb, fs);
        e.typeHighPass = firstOrderHighPass (typeHighPassHz, fs);
        designHighShelf (e.outShelf, outShelfHz, outShelfQ, outShelfDb, fs);
        designPeaking (e.outBell, outBellHz, outBellQ, outBellDb, fs);
    }

    bool channelFinite (const Xc8Channel& c) noexcept
    {
        return std::isfinite (c.level) && std::isfinite (c.britLevel) && std::isfinite (c.envelope1)
            && std::isfinite (c.envelope2) && std::isfinite (c.warmthLow) && std::isfinite (c.warmthLevel)
            && finite (c.scHighPass) && finite (c.scBell) && finite (c.scShelf) && finite (c.typeHighPass)
            && finite (c.outShelf) && finite (c.outBell);
    }

    void flushChannel (Xc8Channel& c) noexcept
    {
        for (auto* s : { &c.scHighPass, &c.scBell, &c.scShelf, &c.typeHighPass, &c.outShelf, &c.outBell })
            flushTiny (*s);
        for (auto* v : { &c.level, &c.britLevel, &c.envelope1, &c.envelope2, &c.warmthLow, &c.warmthLevel })
            flushTiny (*v);
    }

    /** The knob fields, with any that is not finite back at its default. */
    Xc8Params sanitised (const Xc8Params& p) noexcept
    {
        const Xc8Params d;
        Xc8Params s = p;
        const std::pair<float*, float> knobs[] { { &s.x_in, d.x_in }, { &s.x_att, d.x_att }, { &s.x_rel, d.x_rel },
                                                 { &s.x_out, d.x_out }, { &s.x_sat, d.x_sat }, { &s.x_warm, d.x_warm },
                                                 { &s.x_cmix, d.x_cmix }, { &s.x_smix, d.x_smix }, { &s.x_width, d.x_width } };
        for (const auto& [field, fallback] : knobs)
            *field = finiteOr (*field, fallback);
        return s;
    }
}

double xc8KneeCurve (const float (&knee)[9], double over) noexcept
{
    return knee9 (knee, over);
}

double xc8OffsetClamp (float input, float output, bool gainLink) noexcept
{
    if (! gainLink)
        return output;
    return std::clamp ((double) output - ((double) input - 0.5), 0.0, 1.0);
}

void Xc8Engine::reset() noexcept
{
    channel[0] = {};
    channel[1] = {};
    preparedRate = 0.0;
    switchKey = -1;
    lastLaw = -1;
    catchSamples = 0;
    lastInputGain = 0.0;
}

float Xc8Engine::process (Xc8Engine& e, const RackBayContext& state, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept
{
    const auto p = sanitised (params.xc8);
    const double fs = state.sampleRate > 0.0 && std::isfinite (state.sampleRate) ? state.sampleRate : 48000.0;
    const int count = std::clamp (numChannels, 1, 2);
    // Through a phase-mode switch the detectors stand still, and while the restarted engines
    // deliver their silence and fade the program in they do not release: the program is
    // not let back in at the full output.
    const bool held = e.detectorHeld;
    const bool rising = e.detectorRising && ! held;
    const auto track = [held, rising] (double& s, double target, double rise, double fall) noexcept
    {
        if (! held && (target > s || ! rising))
            follow (s, target, target > s ? rise : fall);
    };

    // 1. Preparation: a new rate starts both channels over; new side-chain switches only
    //    redesign the filters. After a reset the channels are at rest already, or hold
    //    the detector levels the bay kept over a "Rack Zero Delay" restart: cleared again
    //    here, the unit passed loud program at full makeup until its attack caught up.
    const int key = 4 * (int) p.x_sclink + 2 * (int) p.x_scbell + (int) p.x_schp;
    const bool filtersChanged = key != e.switchKey;
    if (fs != e.preparedRate)
    {
        if (e.preparedRate > 0.0)
        {
            e.channel[0] = {};
            e.channel[1] = {};
        }
        design (e, fs, key);
    }
    else if (key != e.switchKey)
    {
        design (e, fs, key);
    }

    // 2. Per-block settings.
    const int ratio = std::clamp (p.x_ratio, 0, 7);
    const int kneeChoice = std::clamp (p.x_knee, 0, 2);
    const auto& r = xc8RatioFits[ratio];
    const auto& t = xc8TypeFits[std::clamp (p.x_type, 0, 2)];
    const auto& brit = xc8BritFits[ratio];
    const int mode = std::clamp (p.x_mode, 0, 2);
    const float (&knee)[9] = r.knee[kneeChoice];

    double threshold = r.threshold, factor = r.kneeFactor;
    if (p.x_algo)
    {
        threshold += r.algoThresholdOffset;
        factor *= r.algoFactorMultiplier;
    }

    const double attackMs = geometric (xc8::attackTimes, 11, (double) p.x_att * 10.0);
    const double releaseMs = geometric (xc8::releaseTimes, 11, (double) p.x_rel * 10.0);
    const double levelAttack = timeCoefficient (attackMs * r.attackMultiplier, fs);
    const double levelRelease = timeCoefficient (releaseMs * r.releaseMultiplier, fs);
    const double env1Attack = timeCoefficient (r.envelope1Attack, fs);
    const double env1Release = timeCoefficient (r.envelope1Release, fs);
    const double env2Rise = timeCoefficient (r.envelope2Rise, fs);
    const double env2Fall = timeCoefficient (r.envelope2Fall, fs);
    const double britAttack = timeCoefficient (brit.attackMultiplier * attackMs, fs);
    const double britRelease = timeCoefficient (brit.releaseMultiplier * releaseMs, fs);
    const double blend = r.blend;

    const double inputDb = taper (xc8::inputTaper, 21, std::clamp ((double) p.x_in, 0.0, 1.0) * 20.0);
    const double inputGain = gainOf (inputDb);
    const double detectorDb
        = taper (xc8::detectorTaper, 21, std::clamp ((double) p.x_in, 0.0, 1.0) * 20.0) + (p.x_sclink ? scLinkDb : 0.0);
    const double detectorGain = gainOf (detectorDb);
    {
        const int law = ratio + 8 * (kneeChoice + 3 * ((int) p.x_brit + 2 * (int) p.x_algo));
        // The detector reads the input after the input gain and its own.
        const double drivenDb = inputDb + detectorDb;
        if (e.lastLaw >= 0 && (drivenDb > e.lastDetectorDb + 0.5 || law != e.lastLaw || filtersChanged))
            e.catchSamples = (int) (0.005 * fs);
        e.lastDetectorDb = drivenDb;
        e.lastLaw = law;
    }
    const double typeLevel = gainOf (t.softClipLevelDb);
    const double typeSharpness = t.softClipSharpness, typeInverse = 1.0 / typeSharpness;
    const double typeQuiet = quietRatioFor (typeSharpness);
    const double typeLimit = t.cubic < 0.0f ? 1.0 / std::sqrt (-3.0 * (double) t.cubic) : 0.0;
    const double postGain = gainOf (t.postGainDb);
    const double outputKnob = xc8OffsetClamp (p.x_in, p.x_out, p.x_glink);
    const double outputGain = gainOf (taper (xc8::outputTaper, 21, std::clamp (outputKnob, 0.0, 1.0) * 20.0)
                                      + (p.x_algo ? (double) r.algoOutputOffset : 0.0));
    const double wetGain = postGain * outputGain;

    const double compMix = std::clamp ((double) p.x_cmix, 0.0, 1.0);
    const double satMix = std::clamp ((double) p.x_smix, 0.0, 1.0);
    const double s = std::clamp ((double) p.x_sat, 0.0, 1.0);
    const double w = std::clamp ((double) p.x_warm, 0.0, 1.0);
    const double width = std::clamp ((double) p.x_width, 0.0, 1.5);
    const double mix = std::clamp ((double) fitted::finiteOr (params.mix, 1.0f), 0.0, 1.0);

    const double satDrive = gainOf (satDrivePerS * s);
    const double satQuadratic = satQuadraticPerS * s, satCubic = satCubicPerS * s;
    const double satLimit = s > 0.0 ? 1.0 / std::sqrt (-3.0 * satCubic) : 0.0;
    const double satLevel = gainOf (satClipDb + satClipPerS * s);
    const double satQuiet = quietRatioFor (satSharpness);
    const double satMakeup = gainOf (satMakeupPerS * s - satDrivePerS * s);

    const double warmthLowPass = 1.0 - std::exp (-warmthSplit / fs);
    const double warmthAttack = timeCoefficient (warmthAttackMs, fs);
    const double warmthRelease = timeCoefficient (warmthReleaseMs, fs);
    const double warmthThreshold = warmthThresholdDb + warmthThresholdPerW * w;
    const double warmthSlopeNow = std::min (w / warmthSlopeKnee, 1.0) * warmthSlope;
    const double warmthThresholdLinear = gainOf (warmthThreshold);
    const double warmthFloorGain = gainOf (-warmthMaxReductionDb);
    const double britThresholdLinear = gainOf (brit.threshold);

    const double clipPositive = std::pow (10.0, clipPositiveLog), clipNegative = std::pow (10.0, clipNegativeLog);
    const double clipQuiet = quietRatioFor (clipSharpness);
    const double jointScale = std::pow (10.0, jointLog);
    const bool sumDiff = mode == 2 && count == 2;

    double largestReduction = 0.0, inputPeak = 0.0, outputPeak = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        const float in1 = channels[0][n];
        const float in2 = count == 2 ? channels[1][n] : in1;
        inputPeak = std::max ({ inputPeak, (double) std::abs (in1), count == 2 ? (double) std::abs (in2) : 0.0 });

        // 3. Inputs, audio values and detector.
        double dry[2] { in1, in2 };
        if (sumDiff)
        {
            const double a = dry[0], b = dry[1];
            dry[0] = (a + b) * msEncode;
            dry[1] = (a - b) * msEncode;
        }

        double x[2], d[2];
        for (int k = 0; k < 2; ++k)
        {
            auto& c = e.channel[k];
            x[k] = dry[k] * inputGain;
            // A side-chain filter that is switched off is an identity section: skipped.
            double filtered = x[k];
            if (p.x_schp)
                filtered = run (e.scHighPass, c.scHighPass, filtered);
            if (p.x_scbell)
                filtered = run (e.scBell, c.scBell, filtered);
            filtered = run (e.scShelf, c.scShelf, filtered);
            d[k] = std::abs (filtered) * detectorGain;
        }
        if (mode == 1)
        {
            const double joint = (jointMax * std::max (d[0], d[1]) + jointSum * (d[0] + d[1])) * jointScale;
            d[0] = d[1] = joint;
        }

        // 4. Gain, saturation, warmth, clip and tone per channel.
        double y[2];
        const bool catching = e.catchSamples > 0;
        e.catchSamples -= catching ? 1 : 0;
        for (int k = 0; k < 2; ++k)
        {
            auto& c = e.channel[k];
            track (c.level, d[k], catching ? 1.0 : levelAttack, levelRelease);
            const double target = factor * knee9 (knee, levelDb (c.level) - threshold);
            track (c.envelope1, target, catching ? 1.0 : env1Attack, env1Release);
            track (c.envelope2, target, catching ? 1.0 : env2Rise, env2Fall);
            double g = (1.0 - blend) * c.envelope1 + blend * c.envelope2;

            if (p.x_brit)
            {
                track (c.britLevel, d[k], catching ? 1.0 : britAttack, britRelease);
                if (c.britLevel + 1e-30 > britThresholdLinear)   // its level is above the threshold
                {
                    const double over = levelDb (c.britLevel) - brit.threshold;
                    if (over > 0.0)
                        g += brit.slope * over;
                }
            }

            const double reduction = gainOf (-g);
            // The type high-pass holds its past at the gain it was driven with. Reduction
            // caught at once, or a lowered input, rescales it, as if that past had come in
            // at the new gain: left as it was, a ratio from 1:1 to 6:1 caught its deep
            // reduction at once while the high-pass rang with the unreduced past under an
            // output raised 14 dB (6.4 dB over both settings).
            const double driven = reduction * inputGain;
            if ((catching || (n == 0 && inputGain < e.lastInputGain)) && driven < c.drivenGain)
                c.typeHighPass.scale (driven / c.drivenGain);
            c.drivenGain = driven;
            double v = reduction * x[k];
            if (p.x_thp)
                v = run (e.typeHighPass, c.typeHighPass, v);

            if (t.cubic < 0.0f)
                v = std::clamp (v, -typeLimit, typeLimit);
            double h = v + t.quadratic * v * v + t.cubic * v * v * v;
            h = softClip (h, typeLevel, typeSharpness, typeInverse, typeQuiet);

            double out = h * wetGain * compMix + (1.0 - compMix) * dry[k];

            if (s > 0.0)
            {
                const double u = std::clamp (out * satDrive, -satLimit, satLimit);
                double z = u + satQuadratic * u * u + satCubic * u * u * u;
                z = softClip (z, satLevel, satSharpness, satInverseSharpness, satQuiet);
                out = z * satMix * satMakeup + (1.0 - satMix) * out;
            }

            if (w > 0.0)
            {
                follow (c.warmthLow, out, warmthLowPass);
                const double hf = out - c.warmthLow;
                const double magnitude = std::abs (hf);
                track (c.warmthLevel, magnitude, warmthAttack, warmthRelease);
                // The reduction min ((level dB - threshold) x slope, 60 dB) as a gain: the
                // level over the threshold raised to -slope, no lower than -60 dB.
                double gain = 1.0;
                if (c.warmthLevel + 1e-30 > warmthThresholdLinear)
                    gain = std::max ((double) std::exp2 (-(float) warmthSlopeNow * std::log2 ((float) ((c.warmthLevel + 1e-30) / warmthThresholdLinear))),
                                     warmthFloorGain);
                out = hf * gain + c.warmthLow;
            }

            out = softClip (out, out >= 0.0 ? clipPositive : clipNegative, clipSharpness, clipInverseSharpness, clipQuiet);
            y[k] = run (e.outBell, c.outBell, run (e.outShelf, c.outShelf, out));
            largestReduction = std::max (largestReduction, g);
        }

        // 5. Stereo output.
        if (sumDiff)
        {
            const double a = y[0], b = y[1];
            y[0] = (a + b) / msDecode;
            y[1] = (a - b) / msDecode;
        }
        if (std::abs (width - 1.0) > 1e-9)
        {
            const double m = (y[0] + y[1]) * 0.5, side = (y[0] - y[1]) * 0.5 * width;
            y[0] = m + side;
            y[1] = m - side;
        }
        for (int k = 0; k < count; ++k)
        {
            const double in = channels[k][n];
            const float out = outputSample (in + ramp[n] * ((y[k] * mix + in * (1.0 - mix)) - in));
            channels[k][n] = out;
            outputPeak = std::max (outputPeak, (double) std::abs (out));
        }
    }

    e.lastInputGain = inputGain;

    // A channel driven non-finite starts over; tiny values are cleared before they turn
    // into denormals.
    for (auto& c : e.channel)
    {
        if (! channelFinite (c))
            c = {};
        flushChannel (c);
    }

    const float outputDb = 20.0f * std::log10 (std::max ((float) outputPeak, 1.0e-9f));
    state.gainReduction.store (std::isfinite (largestReduction) ? (float) largestReduction : 0.0f, std::memory_order_relaxed);
    state.inputDb.store (20.0f * std::log10 (std::max ((float) inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    state.outputDb.store (outputDb, std::memory_order_relaxed);
    return outputDb;
}
