/*
 * Runs a compressor on two internal channels. cm5511Process scales the input by the headroom,
 * filters it, lets a level and a peak detector agree on one gain reduction, saturates and clips
 * the result and filters it with the rate's output kernel. It then undoes the headroom, folds the
 * lows to mono, trims and mixes with a delayed dry signal. Filters, envelopes and rings live in
 * the engine from block to block. cm5511Prepare derives what depends on the sample rate and clears
 * the state; until cm5511ServicePrepare has run it on the message thread, a new rate leaves the
 * audio unchanged.
 */
#include "dsp/rack/Cm5511Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double outputKernels[6][512] = {
#include "dsp/rack/tables/Cm5511OutputKernels.inc"
    };

    // Indexed like the rates in cm5511RateIndex, as are latencies and the rows of outputKernels.
    // No kernel may exceed 512 taps, the length of one copy in outputRing.
    constexpr int kernelLengths[6] { 117, 128, 235, 256, 471, 512 };
    constexpr int latencies[6] { 29, 32, 59, 64, 118, 128 };

    constexpr double attackMs[5] { 25.914962245131925, 34.99976463375543, 16.48927677632209, 6.6600170110583585, 3.0799656511520914 };
    // The A time sets the fall of the level envelope, the B time that of the slow envelope; one
    // release index picks both.
    constexpr double releaseAMs[5] { 329.0358461376704, 230.59015803086623, 133.87635556708116, 43.177710873234666, 19.509967429035086 };
    constexpr double releaseBMs[5] { 5.623147678940065, 9.464663301285887, 222.55064595359065, 268.6749369084301, 63.9972360571477 };

    // The slope above the knee is 1 - 1 / (v + 1), so the ratio is v + 1: the first row gives
    // 2.26:1, the third 7.65:1. W sets the knee's width in decibels and P how sharply it bends.
    struct RatioFit { double thresholdBase, W, P, v; };
    constexpr RatioFit ratioFits[5] {
        { -6.9071006823584575, 4.809011524591557, 1.8414129011653733, 1.2647397359824715 },
        { -5.846554371330727, 5.703610202436561, 2.338174481603649, 2.176255555298506 },
        { -4.535899815936579, 6.148656098060283, 2.4145697564779707, 6.652575130020723 },
        { -8.065177789733903, 4.252771558721268, 2.9524242454615663, 3.3258383365802477 },
        { -8.08841158632279, 4.224685442905204, 2.794058292605107, 5.918538676130624 },
    };

    constexpr double inputLevelsDb[5] { -6.639999999999999, -4.129999999999999, 0.0, 3.269, 7.038000000000002 };
    constexpr double headroomValues[7] { 4, 8, 12, 16, 20, 24, 28 };
    constexpr double outputLevelsDb[24] {
        -15.20897814022095, -14.755925465305445, -14.258203564874663, -12.91554117643281, -12.199517301314145,
        -11.348269441741579, -10.949911151536185, -10.267725365585726, -9.493315443611557, -8.789657764230107,
        -8.581489671428663, -7.439845445192091, -7.257240988195562, -6.729697098185191, -5.7691879096069485,
        -5.539984676368, -4.989574224354108, -4.794734131086884, -4.158987802056842, -3.37402505861224,
        -2.429635220694287, -1.7767718335193834, -1.0498590921680204, 0.0
    };

    // Each root is the reciprocal of its exponent, so a steady level that is raised to the power,
    // smoothed and rooted comes back as itself.
    constexpr double detectorExponent = 1.852163542839849;
    constexpr double detectorRoot = 0.5399091262031536;
    constexpr double clipExponent = 7.002167361296836, clipRoot = 0.14281292468490714;
    constexpr double clipPositive = 0.7707472941692137, clipNegative = 0.9284621531380712;
    constexpr double clipOffset = 0.042127303407073255;
    // Added to the output gain ahead of the clip and taken off the trim behind it: it cancels for
    // a quiet signal and changes how hard the saturation and the clip are driven.
    constexpr double outputShiftDb = 6.818348044596357;

    double coefFor (double ms, double rate) noexcept
    {
        // The fraction of the remaining distance covered per sample: 35 ms at 48 kHz is 1680
        // samples and gives about 0.0006. The floor of 0.001 ms avoids a division by 0.
        return 1.0 - std::exp (-1.0 / (std::max (ms, 0.001) * 0.001 * rate));
    }

    BiquadCoeffs highPass (double f, double q, double rate) noexcept
    {
        const double w = 2.0 * 3.14159265358979323846 * f / rate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double cw = std::cos (w), n = 1.0 + alpha;
        return { (1.0 + cw) / 2.0 / n, -(1.0 + cw) / n, (1.0 + cw) / 2.0 / n, -2.0 * cw / n, (1.0 - alpha) / n };
    }

    /** Clip before the shift; (|u| / T)^7 under 1e-3^7 leaves 1 + it at exactly 1. */
    double rawClip (double u) noexcept
    {
        // Each sign has its own limit T: u = T comes out as about 0.906 T, and larger values
        // approach T.
        const double t = u >= 0.0 ? clipPositive : clipNegative;
        const double r = std::abs (u) / t;
        if (r < 1.0e-3)
            return u;
        return u / std::pow (1.0 + std::pow (r, clipExponent), clipRoot);
    }

    const double clipZero = rawClip (-clipOffset);
    const double peakKnee = std::pow (2.419271578068178, 15.99928240298677);

    /** A raised "Input" ramps up in decibels over this time. */
    constexpr double inputRiseSeconds = 0.005;

    /** A gliding headroom within 0.1 dB of its target has arrived. */
    constexpr double headroomArrived = 0.9886;

    int clampIndex (int v, int hi) noexcept { return std::clamp (v, 0, hi); }

    /** The crossfade from an old fold to a new one: 10 ms. */
    int foldFadeLength (double rate) noexcept
    {
        // At least 1, as cm5511Process divides by it.
        return std::max (1, (int) std::lround (0.01 * rate));
    }

    /** The mono fold in place on a stereo pair: the side's lows removed, the mid through
        its crossover's two halves summed. */
    void runFold (double (&o)[2], Df1State<double>* st, const BiquadCoeffs& highPass, const BiquadCoeffs& lowPass) noexcept
    {
        const double mid = (o[0] + o[1]) / 2.0, side = (o[0] - o[1]) / 2.0;
        // Each branch is two equal second-order sections in a row. The two halves of such a
        // crossover add up to a flat response with the same phase as the high-passed side, so left
        // and right keep their relation above the fold. At 0 Hz the side is gone and both outputs
        // carry the mid.
        const double sideHp = st[1].run (highPass, st[0].run (highPass, side));
        const double midHp = st[3].run (highPass, st[2].run (highPass, mid));
        const double midLp = st[5].run (lowPass, st[4].run (lowPass, mid));
        const double midOut = midLp + midHp;
        o[0] = midOut + sideHp;
        o[1] = midOut - sideHp;
    }

    inline bool nonFinite (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return (bits & 0x7f800000u) == 0x7f800000u;
    }
}

const double* cm5511OutputKernel (int rateIndex) noexcept { return outputKernels[std::clamp (rateIndex, 0, 5)]; }
int cm5511KernelLength (int rateIndex) noexcept { return kernelLengths[std::clamp (rateIndex, 0, 5)]; }
int cm5511Latency (int rateIndex) noexcept { return latencies[std::clamp (rateIndex, 0, 5)]; }

// Compares by ratio and not by difference: 66 kHz is nearer to 88.2 kHz (0.290 in natural
// logarithms) than to 48 kHz (0.318), though fewer hertz separate it from 48 kHz.
int cm5511RateIndex (double fs) noexcept
{
    static constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const double rate = fs > 0.0 ? fs : 48000.0;
    int best = 0;
    double bestDistance = std::abs (std::log (rates[0] / rate));
    for (int i = 1; i < 6; ++i)
        if (const double d = std::abs (std::log (rates[i] / rate)); d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    return best;
}

// Subtracting the clipped offset brings silence back to 0; the offset alone would turn it into a
// constant level.
double cm5511Clip (double u) noexcept { return rawClip (u - clipOffset) - clipZero; }

double cm5511Saturate (double y, double s) noexcept
{
    return s > 0.0 ? y + s * 0.8282107836459991 * 0.2574443132063663 * std::tanh (y / 0.2574443132063663) : y;
}

void cm5511ResetChannel (Cm5511Channel& ch) noexcept { ch = Cm5511Channel {}; }

void cm5511Reset (Cm5511Engine& e) noexcept
{
    for (auto& ch : e.channel)
        cm5511ResetChannel (ch);
    for (auto& s : e.foldState)
        s = {};
    for (auto& s : e.fadingFoldState)
        s = {};
    e.foldFadeLeft = 0;
    e.gainReduction = 0.0f;
    e.catchLeft = 0;
    // Marks that there are no former knob positions, so the first block is not taken for a change
    // to a harder setting.
    e.lastInput = e.lastThreshold = e.lastRatio = e.lastHeadroom = -1;
    e.firstBlock = true;
}

void cm5511Prepare (Cm5511Engine& e, double r)
{
    const double rate = r > 0.0 ? r : 48000.0;
    e.sampleRate = rate;
    e.rateIndex = cm5511RateIndex (rate);
    e.kernelLength = kernelLengths[e.rateIndex];
    e.latency = latencies[e.rateIndex];
    e.minPhaseKernel = &minPhaseKernelFor (outputKernels[e.rateIndex], e.kernelLength);
    e.subsonicHighPass = highPass (1.900825541198505, 0.3418333667801187, rate);
    // A zero at 0 Hz and a pole at m, just inside the unit circle, block DC; the factor (1 + m) /
    // 2 gives a gain of 1 at half the sample rate.
    const double m = std::exp (-0.19267285166895498 / rate);
    e.dcBlocker = { (1.0 + m) / 2.0, -(1.0 + m) / 2.0, 0.0, -m, 0.0 };
    e.levelHighPass = highPass (14.480211907285248, 0.3009176758623506, rate);
    e.sidechainFilter1 = highPass (77.97288871324456, 0.30006351479058535, rate);
    e.sidechainFilter2 = highPass (299.4144875837216, 0.36006640108389265, rate);
    e.peakHighPass = highPass (111.88739881712259, 1.4989096574255394, rate);
    e.peakPowerCoefficient = 1.0 - std::exp (-1.0 / (rate * 1.344827976153051e-05));
    e.slowRiseCoefficient = 1.0 - std::exp (-1.0 / (rate * 0.06335730279652023));
    // Differs from any setting of 0 or above, so the next block computes the fold filters, and
    // being negative it keeps that block from starting a fade.
    e.foldFrequency = -1.0f;
    cm5511Reset (e);
    // Last, since cm5511Process returns early while the request is pending and must not run on
    // half-set coefficients.
    e.prepareRequest.done();
}

void cm5511ServicePrepare (Cm5511Engine& e)
{
    if (e.prepareRequest.pending())
        cm5511Prepare (e, e.prepareRequest.rate());
}

void cm5511Process (Cm5511Engine& e, float* const* channels, int numChannels, int numSamples,
                    const Cm5511Params& p, const float* ramp, float mixIn, double sampleRate) noexcept
{
    const double wantedRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    if (e.prepareRequest.pending() || wantedRate != e.sampleRate)
    {
        // Preparing asks the kernel cache (a lock): the message thread does it.
        if (! e.prepareRequest.pending())
            e.prepareRequest.ask (wantedRate);
        return;
    }

    const double rate = e.sampleRate;
    const int count = std::clamp (numChannels, 1, 2);
    const int att = clampIndex (p.cm_att, 4), rel = clampIndex (p.cm_rel, 4);
    // Through a phase-mode switch the detectors stand still, and while the restarted engines
    // deliver their silence and fade the program in they do not release: the program is
    // not let back in at the full output.
    const bool held = e.detectorHeld;
    const bool rising = e.detectorRising && ! held;
    // Moves s toward the target by the share up or down. An up of 1 lands on the target at once,
    // which the catch below uses; held freezes s, and rising ignores falls.
    const auto track = [held, rising] (double& s, double target, double up, double down) noexcept
    {
        if (! held && (target > s || ! rising))
            s += (target - s) * (target > s ? up : down);
    };
    const double a = attackMs[att], rA = releaseAMs[rel], rB = releaseBMs[rel];
    const double attackCoef = coefFor (a, rate), releaseACoef = coefFor (rA, rate), releaseBCoef = coefFor (rB, rate);
    const double peakAttackCoef = coefFor (a * 0.7986208907856002, rate);
    const double peakReleaseCoef = coefFor (rA * 1.613089836249237, rate);
    // Smooths the power much faster than the attack: for 35 ms it takes 35 * 0.0442 + 0.0395,
    // about 1.59 ms.
    const double levelPowerCoef = coefFor (a * 0.04422034366677846 + 0.03951123275506436, rate);

    const auto& fitRow = ratioFits[clampIndex (p.cm_ratio, 4)];
    // Each step lowers the threshold by 1.03 dB: index 11 on the second ratio row gives about
    // -17.2 dB.
    const double threshold = fitRow.thresholdBase - 1.029706633347352 * clampIndex (p.cm_thr, 11);
    const double P = fitRow.P, kneeTerm = std::pow (fitRow.W, P), slope = 1.0 - 1.0 / (fitRow.v + 1.0);
    const double inputTarget = std::pow (10.0, inputLevelsDb[clampIndex (p.cm_inp, 4)] / 20.0);

    // A headroom of 16 is unity and 4 is -12 dB. The gain is divided out again behind the output
    // kernel, so it moves the signal against the threshold and the clip and leaves a quiet
    // signal's level as it was.
    e.headroomGainTarget = std::pow (10.0, (headroomValues[clampIndex (p.cm_head, 6)] - 16.0) / 20.0);
    e.outputGainTarget = std::pow (10.0, (outputLevelsDb[clampIndex (p.cm_out, 23)] + outputShiftDb) / 20.0);
    // The test comes first because std::clamp hands a NaN on.
    const double trimDb = std::isfinite (p.cm_gain) ? std::clamp ((double) p.cm_gain, -12.0, 12.0) : 0.0;
    e.trimGainTarget = std::pow (10.0, (trimDb + 9.338 - outputShiftDb) / 20.0);
    const double s = p.cm_sat ? std::clamp ((double) p.cm_shape, 0.0, 100.0) / 100.0 : 0.0;

    if (! (p.cm_fold == e.foldFrequency))
    {
        // The first block after a preparation has no old fold to fade from.
        if (e.foldFrequency >= 0.0f && e.foldFadeLeft == 0)
        {
            // Hands the running filters and their memory to the fading set, so the old fold goes
            // on without a break, and starts the new one from rest. If the fold changes again
            // during a fade, the fade runs on from the same old fold and only its destination
            // changes.
            e.fadingFoldHighPass = e.foldHighPass;
            e.fadingFoldLowPass = e.foldLowPass;
            e.fadingFoldOn = e.foldFrequency > 0.0f;
            for (int i = 0; i < 6; ++i)
            {
                e.fadingFoldState[i] = e.foldState[i];
                e.foldState[i] = {};
            }
            e.foldFadeLeft = foldFadeLength (rate);
        }
        e.foldFrequency = p.cm_fold;
        if (p.cm_fold > 0.0f)
        {
            const double f = std::clamp ((double) p.cm_fold, 20.0, 200.0);
            // Dividing by sqrt (2) means a Q of 0.707, a Butterworth section; runFold runs each
            // one twice, which is what lets its two halves sum flat.
            const double w = 6.28318530717958 * f / rate, alpha = std::sin (w) / 1.4142135623730951;
            const double cw = std::cos (w), n = 1.0 + alpha;
            e.foldHighPass = { (1.0 + cw) / 2.0 / n, -(1.0 + cw) / n, (1.0 + cw) / 2.0 / n, -2.0 * cw / n, (1.0 - alpha) / n };
            e.foldLowPass = { (1.0 - cw) / 2.0 / n, (1.0 - cw) / n, (1.0 - cw) / 2.0 / n, -2.0 * cw / n, (1.0 - alpha) / n };
        }
    }

    if (e.firstBlock)
    {
        e.headroomGain = e.headroomGainTarget;
        e.outputGain = e.outputGainTarget;
        e.trimGain = e.trimGainTarget;
        e.mixNow = std::clamp ((double) mixIn, 0.0, 1.0);
        e.inputLevel = inputTarget;
        e.firstBlock = false;
    }
    // A lower input applies at once, a higher one climbs. Setting the rise target to 0 makes a
    // later rise to the same value compute its step afresh.
    if (inputTarget <= e.inputLevel)
    {
        e.inputLevel = inputTarget;
        e.inputRiseTarget = 0.0;
    }
    else if (inputTarget != e.inputRiseTarget)
    {
        e.inputRiseTarget = inputTarget;
        // A constant factor per sample, set once per target: at 48 kHz the rise is spread over 240
        // samples. Computed anew in each block, it would restart the 5 ms from the level reached
        // so far and slow the climb.
        e.inputRiseStep = std::pow (inputTarget / e.inputLevel, 1.0 / std::max (1.0, inputRiseSeconds * rate));
    }
    {
        const int input = clampIndex (p.cm_inp, 4), thresholdIndex = clampIndex (p.cm_thr, 11);
        const int ratioIndex = clampIndex (p.cm_ratio, 4), headroomIndex = clampIndex (p.cm_head, 6);
        // A higher threshold index is a lower threshold; more headroom drives the detectors harder.
        const bool harder = e.lastInput >= 0
                            && (input > e.lastInput || thresholdIndex > e.lastThreshold || ratioIndex != e.lastRatio
                                || headroomIndex > e.lastHeadroom);
        e.lastInput = input;
        e.lastThreshold = thresholdIndex;
        e.lastRatio = ratioIndex;
        e.lastHeadroom = headroomIndex;
        // For 5 ms the detectors jump to a higher target at once, so the harder setting is
        // compressed from its start and not only after the attack.
        if (harder)
            e.catchLeft = (int) (0.005 * rate);
    }
    const double g = 1.0 - std::exp (-1.0 / (0.01 * rate));
    const double gFall = 1.0 - std::exp (-1.0 / (0.002 * rate));
    const bool minPhase = e.zeroLatency && e.minPhaseKernel != nullptr && ! e.minPhaseKernel->empty();
    const double* kernel = minPhase ? e.minPhaseKernel->data() : outputKernels[e.rateIndex];
    const int D = minPhase ? 0 : e.latency;
    const int taps = e.kernelLength;
    const double mix = std::clamp ((double) mixIn, 0.0, 1.0);
    const int scf = clampIndex (p.cm_scf, 2);
    const bool fold = e.foldFrequency > 0.0f;

    double largest = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        e.headroomGain += (e.headroomGainTarget - e.headroomGain) * g;
        e.outputGain += (e.outputGainTarget - e.outputGain) * g;
        if (e.trimGain != e.trimGainTarget)
        {
            // The trim falls with a 2 ms time constant and rises with 10 ms, in decibels; the test
            // below lands it exactly on the target and ends the work.
            const double moved = e.trimGain * std::pow (e.trimGainTarget / e.trimGain, e.trimGainTarget < e.trimGain ? gFall : g);
            e.trimGain = std::abs (moved / e.trimGainTarget - 1.0) < 1.0e-9 ? e.trimGainTarget : moved;
        }
        e.mixNow += (mix - e.mixNow) * (mix < e.mixNow ? gFall : g);
        // A raised "Input" or "Headroom" reaches the detectors on its ramp or glide, not
        // at once: they take rises at once until it has arrived (caught for 5 ms only,
        // the detectors met the last 5 dB of a 12 dB headroom rise at their attack).
        const bool headroomRising = e.headroomGain < e.headroomGainTarget * headroomArrived;
        const bool inputRising = e.inputLevel < inputTarget;
        if (inputRising)
            e.inputLevel = std::min (inputTarget, e.inputLevel * e.inputRiseStep);
        const double inputLevel = e.inputLevel;
        const bool catching = e.catchLeft > 0 || headroomRising || inputRising;
        // Counts down after catching has been read. It waits while the detectors are held, or the
        // catch time would run out with nothing caught.
        e.catchLeft -= e.catchLeft > 0 && ! held ? 1 : 0;
        const double levelAttack = catching ? 1.0 : attackCoef, peakAttack = catching ? 1.0 : peakAttackCoef;

        double x[2], J[2], level[2], peak[2], o[2];
        for (int k = 0; k < 2; ++k)
        {
            auto& ch = e.channel[k];
            // With one channel both internal channels read channel 0, so the mid/side, link and
            // fold steps need no mono case.
            const float in = channels[std::min (k + 1, count) - 1][n];
            ch.dryRing[ch.dryIndex] = in;
            ch.dryIndex = (ch.dryIndex + 1) & 511;
            x[k] = in * e.headroomGain;
        }
        if (p.cm_ms)
        {
            // Halving here lets the decode behind the kernel add and subtract without changing the
            // level.
            const double mid = (x[0] + x[1]) / 2.0, side = (x[0] - x[1]) / 2.0;
            x[0] = mid;
            x[1] = side;
        }

        for (int k = 0; k < 2; ++k)
        {
            auto& ch = e.channel[k];
            const double u = ch.dcBlocker.run (e.dcBlocker, ch.subsonic.run (e.subsonicHighPass, x[k])) * inputLevel;
            // (|u| / 93.8)^11.6 below 0.01^11.6 leaves the denominator at exactly 1.
            const double ur = std::abs (u) / 93.79316419737783;
            J[k] = ur < 0.01 ? u : u / std::pow (1.0 + std::pow (ur, 11.62761845358741), 0.0860021339702177);

            double K = ch.levelHighPass.run (e.levelHighPass, J[k]);
            if (scf == 1)
                K = ch.sidechain.run (e.sidechainFilter1, K);
            else if (scf == 2)
                K = ch.sidechain.run (e.sidechainFilter2, K);
            track (ch.levelPower, std::pow (std::abs (K), detectorExponent), levelPowerCoef, levelPowerCoef);
            const double m = std::pow (std::max (ch.levelPower, 0.0), detectorRoot);
            track (ch.levelEnvelope, m, levelAttack, releaseACoef);
            // Follows the level envelope and rises over about 63 ms, so a short peak barely
            // charges it. After a long loud passage the level falls by release A until it meets
            // 0.319 times the slow envelope, about 9.9 dB down, and goes on by release B.
            track (ch.slowEnvelope, ch.levelEnvelope, e.slowRiseCoefficient, releaseBCoef);
            level[k] = std::max (ch.levelEnvelope, 0.3190222947028846 * ch.slowEnvelope);

            // The peak path starts from J and not from K, so the side-chain filter setting does
            // not change it.
            const double O = ch.peakHighPass.run (e.peakHighPass, J[k]);
            track (ch.peakPower, std::pow (std::abs (O), detectorExponent), e.peakPowerCoefficient, e.peakPowerCoefficient);
            const double q = std::pow (std::max (ch.peakPower, 0.0), detectorRoot);
            track (ch.peakEnvelope, q, peakAttack, peakReleaseCoef);
            peak[k] = ch.peakEnvelope;
        }
        if (p.cm_link)
        {
            // The same reduction on both sides keeps the balance between them, or between mid and
            // side when cm_ms is on.
            level[0] = level[1] = std::max (level[0], level[1]);
            peak[0] = peak[1] = std::max (peak[0], peak[1]);
        }

        for (int k = 0; k < 2; ++k)
        {
            auto& ch = e.channel[k];
            // The 1e-9 keeps silence at -180 dB instead of minus infinity.
            const double ev = 20.0 * std::log10 (level[k] + 1e-9) - threshold;
            // A smooth knee: far below the threshold it tends to 0, far above to slope * ev. At
            // the threshold it is 0.5 * slope * W, on the first ratio row 0.5 * 0.558 * 4.81 =
            // 1.34 dB.
            const double A = std::max (0.0, 0.5 * slope * (std::pow (std::pow (std::abs (ev), P) + kneeTerm, 1.0 / P) + ev));
            const double f = 20.0 * std::log10 (peak[k] + 1e-9) + 4.118101601845571;
            // The same curve with fixed values for peaks: threshold -4.12 dB, ratio about 200:1,
            // knee 2.42 dB.
            const double B = std::max (0.0, 0.5 * 0.995024748080955
                                                  * (std::pow (std::pow (std::abs (f), 15.99928240298677) + peakKnee, 0.06250280323905767) + f));
            // A soft maximum of the two reductions, so they do not add up: 6 and 3 dB give 6,
            // while 6 and 6 give 6.21.
            const double d = std::pow (std::pow (A, 20.04275477206047) + std::pow (B, 20.04275477206047), 0.04989334107874216);
            double y = std::exp (-d * 0.11512925464970229) * J[k] * e.outputGain;   // 10^(-d / 20)
            y = cm5511Clip (cm5511Saturate (y, s));

            ch.outputRing[ch.outputIndex] = y;
            // The second copy lets the convolution step back from newest by up to 511 values
            // without a wrap; the lowest slot it reaches is outputIndex + 1.
            ch.outputRing[ch.outputIndex + 512] = y;
            const double* newest = ch.outputRing + ch.outputIndex + 512;
            double sum = 0.0;
            for (int i = 0; i < taps; ++i)
                sum += newest[-i] * kernel[i];
            o[k] = sum / e.headroomGain;
            ch.outputIndex = (ch.outputIndex + 1) & 511;
            largest = std::max (largest, d);
        }

        if (p.cm_ms)
        {
            const double l = o[0] + o[1], r = o[0] - o[1];
            o[0] = l;
            o[1] = r;
        }
        if (e.foldFadeLeft > 0)
        {
            double old[2] { o[0], o[1] };
            if (e.fadingFoldOn)
                runFold (old, e.fadingFoldState, e.fadingFoldHighPass, e.fadingFoldLowPass);
            if (fold)
                runFold (o, e.foldState, e.foldHighPass, e.foldLowPass);
            // Climbs from 0 toward 1: at 48 kHz 480 samples left give 0 and 1 left gives 0.998. A
            // fold that is off enters its side of the fade as the unfiltered signal.
            const double in = 1.0 - (double) e.foldFadeLeft / (double) foldFadeLength (rate);
            o[0] = old[0] + in * (o[0] - old[0]);
            o[1] = old[1] + in * (o[1] - old[1]);
            --e.foldFadeLeft;
        }
        else if (fold)
        {
            runFold (o, e.foldState, e.foldHighPass, e.foldLowPass);
        }

        const float r = ramp != nullptr ? ramp[n] : 1.0f;
        for (int k = 0; k < count; ++k)
        {
            const auto& ch = e.channel[k];
            // dryIndex already points past the newest sample, hence the extra 1: a D of 0 reads
            // the current input, and otherwise the dry signal lags by the kernel's latency.
            const float dry = ch.dryRing[(ch.dryIndex - D - 1) & 511];
            const float wet = (float) (e.mixNow * o[k] * e.trimGain + (1.0 - e.mixNow) * dry);
            const float out = dry + r * (wet - dry);
            channels[k][n] = nonFinite (out) ? 0.0f : out;
        }
    }

    e.gainReduction = (float) std::clamp (largest, 0.0, 40.0);
    // Filters and envelopes that feed back would carry a NaN on from sample to sample, so the
    // whole channel starts afresh.
    for (auto& ch : e.channel)
        if (! std::isfinite (ch.levelEnvelope) || ! std::isfinite (ch.peakEnvelope) || ! std::isfinite (ch.subsonic.y1)
            || ! std::isfinite (ch.outputRing[0]) || ! std::isfinite (ch.outputRing[512]))
            cm5511ResetChannel (ch);
    // Not-finite input would otherwise leave the fold filters stuck and the bay silent.
    for (auto* states : { e.foldState, e.fadingFoldState })
        for (int i = 0; i < 6; ++i)
            if (! std::isfinite (states[i].y1) || ! std::isfinite (states[i].y2))
                for (int j = 0; j < 6; ++j)
                    states[j] = {};
}
