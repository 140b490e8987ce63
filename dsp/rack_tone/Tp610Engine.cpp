#include "dsp/rack_tone/Tp610Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/ResonatorBankResponse.h"
#include "dsp/rack_tone/Tp610Tables.h"
#include "dsp/rack_tone/Tp610Tapers.h"

#include <algorithm>
#include <cmath>
#include <complex>


namespace
{
    // Bias rates at 192 kHz: 610-A line, mic, output stage, 610-B line, mic, output stage.
    constexpr BiasRates biasAt192k[6] {
        { 0.00034674167, 0.004104947, 1.0000004e-6 },   { 0.0012200353, 0.00012991667, 0.019851047 },
        { 0.00024308339, 0.00023110576, 6.9091182e-5 }, { 9.8401221e-6, 0.0010881779, 7.3390514e-5 },
        { 0.00014063686, 1.0000549e-8, 0.0020394646 },  { 1.122072e-8, 1.3835905e-5, 0.00023804281 },
    };
    constexpr double gainStepDbB[5] { -9.31, -4.84, 0.0, 5.33, 10.19 };
    constexpr double levelReference[2] { 0.380585, 0.604889 };
    constexpr int correctionKernelCentre = 39;   // the correction kernels' main tap

    /** Segment lookup for the stage curves: a uniform grid over the knot range gives the
        segment at each grid point, so a search is one multiply and a short step forward. */
    struct CurveIndex
    {
        static constexpr int cells = 1024;
        double low = 0.0, scale = 0.0;
        short first[cells + 1] {};

        explicit CurveIndex (int curve) noexcept
        {
            const int n = tp610CurveCounts[curve];
            const double* x = tp610CurveData[curve][0];
            low = x[0];
            scale = cells / (x[n - 1] - x[0]);
            int i = 0;
            for (int c = 0; c <= cells; ++c)
            {
                const double v = low + c / scale;
                while (i + 2 < n && v >= x[i + 1])
                    ++i;
                first[c] = (short) i;
            }
        }
    };

    const CurveIndex curveIndex[6] { CurveIndex (0), CurveIndex (1), CurveIndex (2), CurveIndex (3), CurveIndex (4), CurveIndex (5) };

    inline double curveAt (const TubeCurve& c, const CurveIndex* index, double v) noexcept
    {
        const double* x = c.knots;
        const int last = c.count - 1;
        if (! (v > x[0]))
            return std::isfinite (v) ? c.values[0] + c.slopes[0] * (v - x[0]) : v;
        if (v >= x[last])
            return c.values[last] + c.slopes[last] * (v - x[last]);
        int i = 0;
        if (index != nullptr)
        {
            i = index->first[std::min ((int) ((v - index->low) * index->scale), CurveIndex::cells)];
            i -= (i > 0 && v < x[i]) ? 1 : 0;   // the grid point's rounding
        }
        else
        {
            int hi = last;
            while (hi - i > 1)
            {
                const int mid = (i + hi) / 2;
                (v >= x[mid] ? i : hi) = mid;
            }
        }
        while (i + 1 < last && v >= x[i + 1])
            ++i;
        const double t = v - x[i];
        return c.values[i] + c.slopes[i] * t + 0.5 * (c.slopes[i + 1] - c.slopes[i]) / (x[i + 1] - x[i]) * t * t;
    }

    inline double tubeStage (double x, const TubeCurve& curve, const CurveIndex& index, double& bias, const BiasRates& r) noexcept
    {
        const double v = x + bias;
        const double y = curveAt (curve, &index, v);
        const double e = y - v;
        bias += e * (e < 0.0 ? r.kDown : r.kUp) - bias * r.kDecay;
        return y;
    }

    /** The peak a curve gives for a swing to +-a about its rest. */
    inline double curvePeak (const TubeCurve& c, const CurveIndex& index, double a) noexcept
    {
        return std::max (std::abs (curveAt (c, &index, a)), std::abs (curveAt (c, &index, -a)));
    }

    double tableDb (const double* table, double knob) noexcept
    {
        return tp610TableDb (table, std::isfinite (knob) ? knob : 0.0);
    }
}

double runTubeCurve (double x, const TubeCurve& curve, double& bias, const BiasRates& r) noexcept
{
    const double v = x + bias;
    const double y = curveAt (curve, nullptr, v);
    const double e = y - v;
    bias += e * (e < 0.0 ? r.kDown : r.kUp) - bias * r.kDecay;
    return y;
}

bool Tp610MixOnWet::start (double mixNow, double mixTarget, double wetNow, double wetTarget) noexcept
{
    fromMix = mixNow;
    toMix = mixTarget;
    fromWet = wetNow;
    toWet = wetTarget;
    progress = 0.0;
    const double ratio = wetTarget / wetNow;
    constexpr double threeDbAsLog = 0.34538776394910684;   // ln 10^(3 / 20)
    active = mixNow > 0.0 && mixTarget > 0.0 && mixNow != mixTarget && wetNow != 0.0 && std::isfinite (ratio)
             && (ratio <= 0.0 || std::abs (std::log (ratio)) > threeDbAsLog);
    return active;
}

double Tp610MixOnWet::next (double wetNow) noexcept
{
    const double rho1 = toWet / fromWet;
    const double rho = std::clamp (wetNow / fromWet, std::min (1.0, rho1), std::max (1.0, rho1));
    const double s = fromMix * (1.0 - rho) / (rho * (toMix - fromMix) - toMix * rho1 + fromMix);
    progress = std::max (progress, std::min (s, 1.0));
    if (1.0 - progress < 1.0e-9)
    {
        progress = 1.0;
        active = false;
        return toMix;
    }
    return fromMix + progress * (toMix - fromMix);
}

int tp610LatencySamples (double fs) noexcept
{
    return fs < 60000.0 ? 86 : (fs < 130000.0 ? 82 : 39);
}

void Tp610Engine::prepare (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;   // NaN too
    if (minimum87 == nullptr)
    {
        minimum87 = minPhaseKernelFor (resamplerKernel87, 87).data();
        minimum17 = minPhaseKernelFor (resamplerKernel17, 17).data();
        linearChain.set (resamplerKernel87, resamplerKernel17);
        minimumChain.set (minimum87, minimum17);
    }
    kernel = nullptr;   // chosen again by the next setParams

    requestedRate = sampleRate;
    hostRate = fs;
    prepared = true;
    osFactor = fs < 60000.0 ? 4 : (fs < 130000.0 ? 2 : 1);
    osRate = osFactor * fs;
    latency = tp610LatencySamples (fs);
    rateIndex = nearestFittedRate6 (fs);
    rateFamily = (rateIndex % 2 == 1) ? 1 : 0;

    // Same size every time: after the first prepare this reuses the banks' storage.
    designResonatorBank (eqBank, 24, 2.0, 60000.0, 0.7, osRate);
    designResonatorBank (colourBank, 24, 2.0, 60000.0, 0.7, osRate);
    eqFolded.fold (eqBank);
    colourFolded.fold (colourBank);

    for (int i = 0; i < 6; ++i)
    {
        curves[i] = { tp610CurveCounts[i], tp610CurveData[i][0], tp610CurveData[i][1], tp610CurveData[i][2] };
        const double scale = 192000.0 / osRate;
        rates[i] = { biasAt192k[i].kDown * scale, biasAt192k[i].kUp * scale, biasAt192k[i].kDecay * scale };
    }

    const double k = 2.0 * osRate, z = 137.7143152088256, p = 28.159912679634655;
    shB0 = (k + z) / (k + p);
    shB1 = (z - k) / (k + p);
    shA1 = (p - k) / (k + p);

    channel[0] = channel[1] = Channel {};
    eqState = colourState = FoldedBankState {};
    chain.clear();
    ring = ToneChainRing<256> {};
    colourRow = nullptr;
    fresh = true;
    mixGlide.reset();
    mixHalvesToCut = -1;
    std::fill (std::begin (gainsBeforeSwitch), std::end (gainsBeforeSwitch), 0.0);
    mixOnWet = Tp610MixOnWet {};
    for (auto& drives : stageGainRing)
        std::fill (std::begin (drives), std::end (drives), 0.0);
    stageGainPos = 0;
    wetHalves = 0;
    tiedGainTarget = 1.0;
    std::fill (std::begin (stagePeak), std::end (stagePeak), 0.0);
    std::fill (std::begin (lastStagePeak), std::end (lastStagePeak), 0.0);
    std::fill (std::begin (lastDrive), std::end (lastDrive), 0.0);
    tiedInSwing = tiedOutSwing = 0.0;
    eqKey = -1;
    stageCurves = -1;
    eqFade = 0;
}

void Tp610Engine::reset() noexcept
{
    if (prepared && hostRate > 0.0)
        prepare (requestedRate);
}

void Tp610Engine::setParams (const Tp610Params& p) noexcept
{
    modelOnB = p.z_model;
    const int model = modelOnB ? 1 : 0;

    const double* row = tp610ColourRows[model][rateFamily];
    if (row != colourRow)
    {
        colourRow = row;
        std::copy (row, row + 49, colourBank.weights.begin());
        std::copy (row, row + 49, colourBank.targetWeights.begin());
        colourFolded.fold (colourBank);
    }

    const double* k = tp610Kernels[model][rateIndex];
    if (k != kernel)
    {
        kernel = k;
        kernelLength = tp610KernelLengths[rateIndex];
        for (int i = 0; i < kernelLength; ++i)
            linearReversed[kernelLength - 1 - i] = k[i];
    }
    // The minimum-phase copy is asked for only when it is to be used and only when the
    // kernel differs from the one it was made from, so a re-prepare at the same rate takes
    // no lock; prepareToPlay has filled the cache, so the first ask is a lookup too.
    if (zeroLatency && minimumFrom != kernel)
    {
        const auto& minimum = minPhaseKernelFor (kernel, kernelLength);
        minimumKernel = minimum.size() == (size_t) kernelLength ? minimum.data() : nullptr;
        minimumFrom = minimumKernel != nullptr ? kernel : nullptr;
        if (minimumKernel != nullptr)
            for (int i = 0; i < kernelLength; ++i)
                minimumReversed[kernelLength - 1 - i] = minimumKernel[i];
    }

    const int input = std::clamp (p.z_input, 0, 2);
    micOn = input >= 1;

    int key;
    const double* eqRow;
    if (modelOnB)
    {
        switchedOff = false;
        const int r = std::clamp (p.z_lof, 0, 2) * 363 + std::clamp (p.z_hif, 0, 2) * 121 + std::clamp (p.z_lo, 0, 10) * 11 + std::clamp (p.z_hi, 0, 10);
        key = 1000 + rateFamily + 2 * r;
        eqRow = tp610EqRowsB[rateFamily][r];
    }
    else
    {
        switchedOff = p.gainStep == 1;
        const int r = std::clamp (p.z_hia, 0, 3) + 4 * std::clamp (p.z_loa, 0, 2);
        key = rateFamily + 2 * r;
        eqRow = tp610EqRowsA[rateFamily][r];
    }
    if (key != eqKey)
    {
        std::copy (eqRow, eqRow + 49, eqBank.targetWeights.begin());
        if (eqKey < 0)
        {
            std::copy (eqRow, eqRow + 49, eqBank.weights.begin());
            eqFolded.fold (eqBank);
        }
        eqKey = key;
    }

    double b = 0.0, d = 0.0, stepGain = 1.0;
    if (modelOnB)
    {
        if (micOn)
        {
            b = (input == 1 ? 10.99 : 15.0) + 15.0 - (p.z_pad ? 17.5 : 0.0);
            d = -15.0;
        }
        b += gainStepDbB[std::clamp (p.gainStep, 0, 4)];
    }
    else
    {
        if (micOn)
        {
            b = p.z_pad ? 10.0 : 30.0;
            d = -15.0;
        }
        stepGain = p.gainStep == 0 ? std::pow (10.0, -0.423) : 1.0;
    }
    const double* level = modelOnB ? tp610LevelTableB : tp610LevelTableA;
    const double* output = modelOnB ? tp610OutputTableB : tp610OutputTableA;
    gainTarget[0] = std::pow (10.0, b / 20.0);
    gainTarget[1] = stepGain;
    gainTarget[2] = std::pow (10.0, tableDb (level, p.trim) / 20.0);
    const double out = std::pow (10.0, (tableDb (output, p.z_out) + d - tableDb (level, levelReference[model])) / 20.0);
    gainTarget[3] = p.z_phase ? -out : out;
}

template <int C>
void Tp610Engine::processSamples (double* u) noexcept
{
    const int model = modelOnB ? 1 : 0;
    const int inCurve = 3 * model + (micOn ? 1 : 0), outCurve = 3 * model + 2;
    for (int c = 0; c < C; ++c)
    {
        auto& s = channel[c];
        double v = u[c] * gainNow[0];
        if (! modelOnB)
        {
            const double y = shB0 * v + shB1 * s.shX1 - shA1 * s.shY1;
            s.shX1 = v;
            s.shY1 = y;
            v = y;
        }
        stagePeak[inputStage] = std::max (stagePeak[inputStage], std::abs (v));
        u[c] = tubeStage (v, curves[inCurve], curveIndex[inCurve], s.biasIn, rates[inCurve]) * gainNow[1];
    }
    if (eqFade > 0)
    {
        double old[2] { u[0], C == 2 ? u[1] : 0.0 };
        runFolded<C> (eqFolded, eqFading, old);
        runFolded<C> (eqFolded, eqState, u);
        const double t = (double) --eqFade / (double) eqFadeLength;   // the old memories' share
        for (int c = 0; c < C; ++c)
            u[c] += t * (old[c] - u[c]);
    }
    else
        runFolded<C> (eqFolded, eqState, u);
    for (int c = 0; c < C; ++c)
    {
        const double v = u[c] * gainNow[2];
        stagePeak[outputStage] = std::max (stagePeak[outputStage], std::abs (v));
        u[c] = tubeStage (v, curves[outCurve], curveIndex[outCurve], channel[c].biasOut, rates[outCurve]);
    }
    runFolded<C> (colourFolded, colourState, u);
}

int Tp610Engine::stagesToOutputHalves() const noexcept
{
    // The decimation's centres: the 17-tap stage's (8 taps) at four times the rate and the
    // 87-tap stage's (43) at twice it; then the correction kernel's at the host rate.
    const int decimation = osFactor == 4 ? 4 + 43 : (osFactor == 2 ? 43 : 0);
    return decimation + 2 * correctionKernelCentre;
}

double Tp610Engine::stageDrive (Stage stage) const noexcept
{
    return stage == inputStage ? std::abs (gainNow[inputGainSlot]) : std::abs (gainNow[stepGainSlot] * gainNow[levelGainSlot]);
}

double Tp610Engine::heardStageGain (double inputGain, double stepLevel) const noexcept
{
    const int model = modelOnB ? 1 : 0;
    const int inCurve = 3 * model + (micOn ? 1 : 0), outCurve = 3 * model + 2;
    constexpr double plain = 1.0e-9;   // a swing below it meets the curves' unit slope at rest
    const double a = tiedInSwing * inputGain;
    if (! (a > plain))
        return inputGain * stepLevel;
    const double inPeak = curvePeak (curves[inCurve], curveIndex[inCurve], a);
    const double b = tiedOutSwing * inPeak * stepLevel;
    const double outGain = b > plain ? curvePeak (curves[outCurve], curveIndex[outCurve], b) / b : 1.0;
    return inPeak / tiedInSwing * stepLevel * outGain;
}

double Tp610Engine::wetHeardAtOutput (int halves) const noexcept
{
    constexpr int mask = stageGainRingSize - 1;
    const int back = halves / 2;
    const int newer = (stageGainPos - back) & mask, older = (stageGainPos - back - 1) & mask;
    const auto& in = stageGainRing[inputStage];
    const auto& out = stageGainRing[outputStage];
    const bool between = halves % 2 != 0;
    const double inputGain = between ? 0.5 * (in[newer] + in[older]) : in[newer];
    const double stepLevel = between ? 0.5 * (out[newer] + out[older]) : out[newer];
    return heardStageGain (inputGain, stepLevel) * gainNow[outputGainSlot];
}

void Tp610Engine::followLoweredDrives (double inBefore, double outBefore) noexcept
{
    // A stage's bias settles with the drive it runs at: under a hot drive it stands far
    // off rest, and it decays back over some 100 ms. A drive lowered tens of dB left it
    // there, so the stage went on giving the offset the hot drive had set, under an output
    // raised with the change (the level lowered 76 dB with the output raised 29 dB played
    // 12 dB above both settings). A lowered drive takes the stage's bias down with it.
    //
    // The colour bank after the output stage holds what the stage gave it, the offset of
    // a hot drive in its lowest resonators, for well over 100 ms: with the level turned
    // down from 8.4 to 1.2 and the output raised 18 dB (a microphone input to the line),
    // those memories played under the raised output 6.7 dB above both settings. They fall
    // with the output stage's drive.
    const double inAfter = stageDrive (inputStage), outAfter = stageDrive (outputStage);
    const double inScale = inAfter < inBefore && inBefore > 0.0 ? inAfter / inBefore : 1.0;
    const double outScale = outAfter < outBefore && outBefore > 0.0 ? outAfter / outBefore : 1.0;
    if (inScale < 1.0 || outScale < 1.0)
        for (auto& ch : channel)
        {
            ch.biasIn *= inScale;
            ch.biasOut *= outScale;
        }
    if (outScale < 1.0)
        for (int i = 0; i < colourFolded.count; ++i)
            for (int c = 0; c < 2; ++c)
            {
                colourState.s1[i][c] *= outScale;
                colourState.s2[i][c] *= outScale;
            }
}

bool Tp610Engine::startMixOnWet (double mixTarget, const double* fromGains) noexcept
{
    // The swings the last block drove the stages with, for their gains on the way.
    const bool measured = std::isfinite (lastStagePeak[inputStage] + lastStagePeak[outputStage]) && lastDrive[inputStage] > 0.0
                          && lastDrive[outputStage] > 0.0;
    tiedInSwing = measured ? lastStagePeak[inputStage] / lastDrive[inputStage] : 0.0;
    const int inCurve = 3 * (modelOnB ? 1 : 0) + (micOn ? 1 : 0);
    const double inStageOut = measured ? curvePeak (curves[inCurve], curveIndex[inCurve], lastStagePeak[inputStage]) : 0.0;
    tiedOutSwing = inStageOut > 0.0 ? lastStagePeak[outputStage] / (inStageOut * lastDrive[outputStage]) : 0.0;
    const double stepLevel = gainTarget[stepGainSlot] * gainTarget[levelGainSlot];
    tiedGainTarget = gainTarget[inputGainSlot] * stepLevel * gainTarget[outputGainSlot];
    const double fromWet
        = fromGains != nullptr ? heardStageGain (fromGains[0], fromGains[1]) * fromGains[2] : wetHeardAtOutput (wetHalves);
    return mixOnWet.start (mixGlide.now, mixTarget, fromWet,
                           heardStageGain (gainTarget[inputGainSlot], stepLevel) * gainTarget[outputGainSlot]);
}

template <int C>
void Tp610Engine::run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept
{
    const bool minimum = zeroLatency && minimum87 != nullptr && minimumKernel != nullptr && minimumFrom == kernel;
    const ToneChainKernels& chainKernels = minimum ? minimumChain : linearChain;
    const double* fir = minimum ? minimumReversed : linearReversed;
    const int dryDelay = minimum ? 0 : latency;
    const double glide = 1.0 - std::exp (-1.0 / (0.015 * hostRate));
    const double fall = 1.0 - std::exp (-1.0 / (0.002 * hostRate));
    const double weightGlide = 1.0 - std::exp (-32.0 / (0.015 * hostRate));
    const double mixStep = ToneMixGlide::stepFor (hostRate);
    wetHalves = minimum ? 0 : stagesToOutputHalves();
    stagePeak[inputStage] = stagePeak[outputStage] = 0.0;

    // The gains glide on a log scale where they keep their sign: the input gain and the
    // output's make-up move in opposite directions when the input switches to a
    // microphone, and glided as plain gains their product swelled mid-way, some 8 dB
    // above both settings. A falling gain falls in 2 ms, a rising one rises in 15 ms: where
    // one gain is lowered while another is raised, the lowered one is down before the raised
    // one is far up. At one pace, a drive into a saturating stage falling while the gain
    // after it rose gave back less than the rise (the stage still held near its ceiling),
    // and a change of model played 8 dB above both settings.
    //
    // The output's sign and size glide apart: its sign passes through zero in 2 ms while
    // its size keeps to the log scale. Glided as one plain gain through zero towards an
    // output raised 29 dB, it was past the zero within a few samples and then rose as a
    // plain gain, at half its new size within 10 ms, while the stages ahead of it still
    // played what the old settings had given them (9 dB over both settings).
    double* now[4] { &gainNow[0], &gainNow[1], &gainNow[2], &outputSize };
    const double target[4] { gainTarget[0], gainTarget[1], gainTarget[2], std::abs (gainTarget[outputGainSlot]) };
    const double signTarget = gainTarget[outputGainSlot] < 0.0 ? -1.0 : 1.0;
    bool onLogScale[4] {};
    double logNow[4] {}, logTarget[4] {};
    for (int g = 0; g < 4; ++g)
        if (*now[g] != target[g] && *now[g] * target[g] > 0.0)
        {
            onLogScale[g] = true;
            logNow[g] = std::log (*now[g]);
            logTarget[g] = std::log (target[g]);
        }

    for (int n = 0; n < numSamples; ++n)
    {
        if ((n & 31) == 0)
            glideBankWeights (eqBank, eqFolded, weightGlide);
        const double inBefore = stageDrive (inputStage), outBefore = stageDrive (outputStage);
        // The output gain acts at the output, on the old curves' wet until the new curves'
        // wet arrives: it holds with the mix, and takes a lowered size at once with it.
        const bool outputHeld = mixHalvesToCut >= 2;
        if (mixHalvesToCut >= 0 && ! outputHeld && outputSize > target[outputGainSlot])
        {
            outputSize = target[outputGainSlot];
            logNow[outputGainSlot] = std::log (outputSize);
        }
        for (int g = 0; g < (outputHeld ? outputGainSlot : 4); ++g)
            if (onLogScale[g])
            {
                logNow[g] += (logTarget[g] - logNow[g]) * (logTarget[g] < logNow[g] ? fall : glide);
                *now[g] = std::exp (logNow[g]);
            }
            else   // from or to zero
                *now[g] += (target[g] - *now[g]) * (target[g] < *now[g] ? fall : glide);
        if (outputSign != signTarget && ! outputHeld)
        {
            outputSign += (signTarget - outputSign) * fall;
            if (std::abs (signTarget - outputSign) < 1.0e-9)
                outputSign = signTarget;
        }
        gainNow[outputGainSlot] = outputSign * outputSize;
        followLoweredDrives (inBefore, outBefore);
        stageGainPos = (stageGainPos + 1) & (stageGainRingSize - 1);
        stageGainRing[inputStage][stageGainPos] = gainNow[inputGainSlot];
        stageGainRing[outputStage][stageGainPos] = gainNow[stepGainSlot] * gainNow[levelGainSlot];
        const double mixTarget = switchedOff ? 0.0 : mix;
        double mixNow;
        if (mixHalvesToCut < 0)
            mixNow = mixOnWet.active ? (mixGlide.now = mixOnWet.next (wetHeardAtOutput (wetHalves)))
                                     : mixGlide.next (mixTarget, mixStep);
        else if (mixHalvesToCut >= 2)
        {
            mixNow = mixGlide.now;   // the old curves' wet still plays: under the mix it had
            mixHalvesToCut -= 2;
        }
        else
        {
            // The new curves' wet reaches the output in this sample (half way into it for
            // an odd count): the mix takes its setting with it, or where the wet's gains
            // still have far to go, moves on with them as they reach the output.
            const bool halfWay = mixHalvesToCut == 1;
            mixHalvesToCut = -1;
            if (startMixOnWet (mixTarget, gainsBeforeSwitch))
                mixNow = mixGlide.now = mixOnWet.next (wetHeardAtOutput (wetHalves));
            else
            {
                mixNow = halfWay ? 0.5 * (mixGlide.now + mixTarget) : mixTarget;
                mixGlide.now = mixTarget;
            }
        }

        double x[2] {};
        float dry[2] {};
        // The input gain acts after the oversampler, on every sample it gives the stage:
        // ahead of it, the oversampler's last samples, taken at a microphone's 35 dB of
        // gain, drove the line curve a switch had brought in.
        toneTakeInput<C> (channels, n, channel, dryDelay, 1.0, inPeak, dry, x);
        if (osFactor == 1)
            processSamples<C> (x);
        else
            runToneChain<C> (chain, chainKernels, osFactor, x, [this] (double* v) { processSamples<C> (v); });

        for (int c = 0; c < C; ++c)
            ring.push (c, x[c]);
        double wet[2];
        toneChainDetail::dot<C> (fir, ring.window (kernelLength), kernelLength, wet);
        ring.advance();
        toneGiveOutput<C> (channels, n, dry, wet, gainNow[3], mixNow, inRamp[n], switchedOff, outPeak);
    }
    // Within a millionth of a decibel of its target, a gain has arrived.
    for (int g = 0; g < 4; ++g)
        if (onLogScale[g] && std::abs (logTarget[g] - logNow[g]) < 1.0e-7)
            *now[g] = target[g];
    gainNow[outputGainSlot] = outputSign * outputSize;
    std::copy (std::begin (stagePeak), std::end (stagePeak), std::begin (lastStagePeak));
    lastDrive[inputStage] = stageDrive (inputStage);
    lastDrive[outputStage] = stageDrive (outputStage);
}

void Tp610Engine::process (float* const* channels, int numChannels, int numSamples, const Tp610Params& params,
                           const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! prepared || ! (sampleRate == requestedRate))
        prepare (sampleRate);
    setParams (params);
    if (fresh)
    {
        eqBank.weights = eqBank.targetWeights;   // same size: no allocation
        eqFolded.fold (eqBank);
        std::copy (gainTarget, gainTarget + 4, gainNow);
        outputSign = gainTarget[outputGainSlot] < 0.0 ? -1.0 : 1.0;
        outputSize = std::abs (gainTarget[outputGainSlot]);
        std::fill (std::begin (stageGainRing[inputStage]), std::end (stageGainRing[inputStage]), gainNow[inputGainSlot]);
        std::fill (std::begin (stageGainRing[outputStage]), std::end (stageGainRing[outputStage]),
                   gainNow[stepGainSlot] * gainNow[levelGainSlot]);
        fresh = false;
    }

    // Another model or input runs the stages on other curves at once, and the gains move
    // tens of dB: the equaliser's resonators, still ringing with what the old stage had
    // given them (a microphone stage at 35 dB of gain), rang on for a tenth of a second
    // under an output raised 24 dB (7 dB above both settings). The equaliser starts from
    // rest under a 10 ms crossfade from its old memories, and a gain lowered with the
    // switch falls at once: on its 2 ms glide the microphone's input gain still drove the
    // line curve that had taken over.
    //
    // A stage on another curve starts its bias from rest: the bias the old curve had
    // settled at, carried onto the new one, moved off over some 100 ms under an output
    // raised 20 dB (7 dB above both settings, on the 610-B's mic input to the 610-A's line).
    //
    // The wet of the new curves reaches the output after the decimation and the correction
    // kernel, 62.5 samples at 48 kHz, and it changes there at once. On its 10 ms glide the
    // mix still weighed the dry at its old share after the wet that had cancelled most of it
    // was gone: an inverted "Mic 500" whose wet cancelled nearly all of its 13 % dry share,
    // switched to the line input with the level turned down and the mix raised to 97 %,
    // played that share uncancelled for some 10 ms (9.5 dB above both settings). The mix
    // holds until the new curves' wet arrives and takes its setting with it, so the dry and
    // the wet of each sample come from one setting.
    //
    // The output gain, which acts at the output too, holds with the mix. Lowered at once at
    // the switch (and crossing to its new sign on its 2 ms), it took the old curves' wet
    // still on its way with it while the mix held the dry share that wet cancelled: the
    // 610-B's line input inverted, its wet cancelling most of an 80 % dry share, to "Mic
    // 2.0k" upright with the level turned down and the mix raised to 96 % played that share
    // uncancelled for 62.5 samples (7.7 dB above both settings). It takes a lowered size
    // at once when the new curves' wet arrives.
    //
    // The raised gains still rise on their glides when the new curves' wet arrives. Taken
    // at once there, the mix weighed the dry share a new inverted wet was to cancel against
    // that wet far below its size: the 610-A's line input, its level and output low, to the
    // 610-B's with the level and the output raised some 30 and 26 dB and the mix lowered
    // from 94 % to 46 % played 8.5 dB above both settings. Where the wet's whole gain moves
    // more than 3 dB, the mix moves with it from the cut as for a change of the gains on one
    // set of curves, from the old mix and the wet's gains before the switch: the gains
    // lowered at the switch are down when the new curves' wet arrives, and their share of
    // the way counts as made there (with the output lowered 36 dB and flipped, and the mix
    // raised, the old mix held from there weighed a dry share no wet cancelled any more).
    const int nowCurves = (3 * (modelOnB ? 1 : 0) + (micOn ? 1 : 0)) * 6 + 3 * (modelOnB ? 1 : 0) + 2;
    if (nowCurves != stageCurves)
    {
        if (stageCurves >= 0)
        {
            eqFading = eqState;
            eqState = FoldedBankState {};
            eqFadeLength = std::max (1, (int) std::lround (0.01 * osRate));
            eqFade = eqFadeLength;
            const bool newInCurve = nowCurves / 6 != stageCurves / 6, newOutCurve = nowCurves % 6 != stageCurves % 6;
            for (auto& ch : channel)
            {
                if (newInCurve)
                    ch.biasIn = 0.0;
                if (newOutCurve)
                    ch.biasOut = 0.0;
            }
            const double inBefore = stageDrive (inputStage), outBefore = stageDrive (outputStage);
            gainsBeforeSwitch[0] = gainNow[inputGainSlot];
            gainsBeforeSwitch[1] = gainNow[stepGainSlot] * gainNow[levelGainSlot];
            gainsBeforeSwitch[2] = gainNow[outputGainSlot];
            for (int g = 0; g < outputGainSlot; ++g)
                if (gainNow[g] * gainTarget[g] > 0.0 && gainTarget[g] < gainNow[g])
                    gainNow[g] = gainTarget[g];
            followLoweredDrives (inBefore, outBefore);
            mixHalvesToCut = zeroLatency ? 0 : stagesToOutputHalves();   // minimum phase: at once
        }
        stageCurves = nowCurves;
    }

    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    // "Off" plays the dry signal at once, as a mix of none; out of it the wet path comes
    // back in with the mix's glide from none, as what it still holds from the settings it
    // ran under unheard plays out.
    if (switchedOff)
        mixGlide.now = 0.0;
    else
        mixGlide.begin (m);

    // The wet's gains glide in the stages and at the output on their own paces, a lowered
    // one in 2 ms, and the stages' reach the output with the path's delay; the mix glided
    // over 10 ms apart from them. Where an inverted wet cancelled most of the dry share,
    // a level cut with the mix raised took the wet away while the dry share still stood
    // near its old weight, uncancelled: the 610-B's line input at a mix of 76 % with its
    // level turned down to 0.02 and the mix raised to 97 % played 9.4 dB above both
    // settings, with its output turned down instead 11.4 dB. A change of the wet's gain
    // moved with the mix takes the mix along with that change as it reaches the output,
    // so the dry and the wet of each sample weigh as a blend of the two settings.
    //
    // That change is taken as heard: the stages' curves compress a raised drive, so the wet
    // at the output reaches its new size long before the plain gain product does. Tied to
    // the product, the 610-B's line input inverted at +5 dB with the level at 3.8, raised
    // to +10 dB and 9.6 with the output up 11 dB and the mix lowered from 91 % to 9 %, kept
    // the mix near its old weight over a wet already near its new, compressed size (11.7 dB
    // above both settings). The stages' gains on the way are read off their curves at the
    // swings the last block drove them with, moved with the drives, so the mix still
    // leaves its old setting with the change and arrives at its new one with the gains.
    const double mixTarget = switchedOff ? 0.0 : m;
    const double wetTarget
        = gainTarget[inputGainSlot] * gainTarget[stepGainSlot] * gainTarget[levelGainSlot] * gainTarget[outputGainSlot];
    if (switchedOff || mixHalvesToCut >= 0)
        mixOnWet.active = false;
    else if (mixOnWet.active ? (mixOnWet.toMix != mixTarget || tiedGainTarget != wetTarget) : mixGlide.now != mixTarget)
        startMixOnWet (mixTarget);
    if (used == 2)
        run<2> (channels, numSamples, inRamp, inPeak, outPeak, m);
    else
        run<1> (channels, numSamples, inRamp, inPeak, outPeak, m);

    bool finite = true;
    for (int c = 0; c < 2; ++c)
        finite = finite && std::isfinite (channel[c].biasIn + channel[c].biasOut + channel[c].shY1 + colourState.s1[0][c]);
    for (int c = 0; c < 2; ++c)
        finite = finite && std::isfinite (eqState.s1[0][c] + chain.down1.d[0][c]);
    if (! finite)
        prepare (requestedRate);
}

double Tp610Engine::gainDbAt (double f) const noexcept
{
    if (! (hostRate > 0.0) || eqBank.weights.size() < 49 || colourBank.weights.size() < 49 || kernel == nullptr)
        return 0.0;
    const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * f / osRate);
    std::complex<double> h = resonatorBankResponse (colourBank, colourBank.weights.data(), z)
                           * resonatorBankResponse (eqBank, eqBank.targetWeights.data(), z);
    if (! modelOnB)
        h *= (shB0 + shB1 * z) / (1.0 + shA1 * z);
    std::complex<double> k = 0.0;
    for (int i = 0; i < kernelLength; ++i)
        k += kernel[i] * std::polar (1.0, -2.0 * M_PI * f * (i - correctionKernelCentre) / hostRate);
    h *= k;
    const double g = std::abs (h) * std::abs (gainTarget[0]) * gainTarget[1] * gainTarget[2] * std::abs (gainTarget[3]);
    return 20.0 * std::log10 (std::max (g, 1e-9));
}

template void Tp610Engine::processSamples<1> (double*) noexcept;
template void Tp610Engine::processSamples<2> (double*) noexcept;
