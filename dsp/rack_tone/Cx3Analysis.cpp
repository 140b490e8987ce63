/*
 * Splits one audio channel, frame by frame, into voice, voice reverberation and ambience, and
 * turns the shares into gains per bin. cx3PrepareAnalyser sizes the state and ends in a reset;
 * after that cx3FramePush collects samples and runs cx3AnalyseFrame at the end of each hop. The
 * shares left in the analyser then serve two outputs: the overlap-add resynthesis that
 * cx3FramePush returns, and the FIR kernel that cx3ApplyComponentGains designs for the undelayed
 * path. Two further functions carry the statistics over when the analysed signal changes between
 * mid and sides, so the slow minima and level rings need not be learnt again.
 */
#include "dsp/rack_tone/Cx3Analysis.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Added to each bin's power, so on digital silence the logarithm stays finite and the
    // divisions by the smoothed power do not meet zero.
    constexpr double powerFloor = 1.0e-14;
    // Marks a minimum that holds no measurement yet. It is so large that std::min replaces it with
    // the first real power.
    constexpr double noMinimum = 1.0e30;
    constexpr double emptyLevel = -200.0;
    constexpr double kernelGainFloor = 0.0001;   // -80 dB
    // Has to match the crossfade length in Cx3Engine.cpp: firSample divides the counter by that
    // length, so a larger start value here would give the old kernel a weight above 1.
    constexpr int kernelCrossfade = 64;

    // Fitted statistics of the separation.
    constexpr double noiseFloorScale = 2.919848885834515;
    // The noise floor is itself 2.92 times the tracked minimum, so a bin's voice estimate leaves
    // the bias value once its smoothed power passes about 4.32 times that minimum, or 6.4 dB.
    constexpr double floorMargin = 1.478756725181657;
    constexpr double voiceBias = 0.00062188142178341236;
    constexpr double decayFactorScale = 0.99721796789511874;

    // The coefficient is the part of the old distance that remains: 1 holds x, 0 jumps to the
    // target.
    double towards (double x, double target, double coefficient) noexcept
    {
        return x + (target - x) * (1.0 - coefficient);
    }

    void setSize (std::vector<double>& v, int size, double value)
    {
        v.assign ((size_t) size, value);
    }
}

int cx3FrameSize (double sampleRate) noexcept
{
    // Keeps the frame near the same duration across rates: 1024 at 48 kHz, 2048 at 96 kHz and 4096
    // at 192 kHz each last 21.3 ms.
    return sampleRate < 75000.0 ? 1024 : sampleRate < 150000.0 ? 2048 : 4096;
}

void cx3PrepareAnalyser (Cx3Analyser& an, const Cx3Fft& fft, double fs)
{
    // Written as a positive test so that NaN takes the fallback as well as zero and negative
    // rates.
    fs = fs > 0.0 ? fs : 48000.0;
    const int n = cx3FrameSize (fs);
    an.frameSize = n;
    // The 75 % overlap is what the factor 0.5 in the resynthesis relies on; another hop needs
    // another factor.
    an.hop = n / 4;
    an.bins = n / 2 + 1;
    an.sampleRate = fs;
    an.fft = &fft;

    an.window.resize ((size_t) n);
    // The root is taken because the window is applied twice, before the transform and after it.
    // Dividing by n rather than n - 1 makes the window periodic, so its squares, shifted by a hop,
    // add up to a constant.
    for (int i = 0; i < n; ++i)
        an.window[(size_t) i] = std::sqrt (0.5 - 0.5 * std::cos (2.0 * pi * i / n));

    // Frames per second, the clock of every smoother and ring below: 48000 / 256 = 187.5.
    const double fr = fs / an.hop;
    auto coefficient = [fr] (double tau) { return std::exp (-1.0 / (fr * tau)); };
    an.a30 = coefficient (0.03);
    an.a10 = coefficient (0.01);
    // Far shorter than a frame: at 187.5 frames per second the coefficient is about 0.001, so a
    // falling value is followed almost at once.
    an.aFast = coefficient (0.0007654174843623329);
    an.a20 = coefficient (0.02);
    an.aSlow = coefficient (1.5952868203735222);
    an.a8 = coefficient (0.008);
    an.a5 = coefficient (0.005);
    an.a2s = coefficient (2.0);
    an.aMid = coefficient (0.269438686802916);

    // The cast comes before the division, so both truncate: at 48 kHz 281.25 becomes 281, then 35
    // frames per slot, and eight slots span 280 frames or 1.49 s.
    an.framesPerSlot = std::max (1, (int) (1.5 * fr) / 8);
    // 11 frames at 48 kHz, about 59 ms: the distance between a frame and the earlier power its
    // reverberation is predicted from.
    an.historySlots = std::max (1, (int) (0.06 * fr));
    an.ringLength = std::max (1, (int) std::lround (0.1 * fr));
    an.k80 = (int) std::ceil (80.0 * n / fs);
    an.k4000 = (int) std::ceil (4000.0 * n / fs);
    an.k250 = (int) std::ceil (250.0 * n / fs);
    an.lag0 = (int) (fs / 900.0);
    // Lags are samples per period, so these bound the pitch search. The circular autocorrelation
    // mirrors itself beyond n / 2, hence the cap: at 48 kHz lags 53 to 511 are searched, about 906
    // down to 94 Hz.
    an.lag1 = std::min (n / 2, (int) (fs / 80.0));

    const int b = an.bins;
    for (auto* v : { &an.inputFrame, &an.outputAccumulator })
        setSize (*v, n, 0.0);
    setSize (an.outputHop, an.hop, 0.0);
    an.spectrum.assign ((size_t) n, {});
    an.lagBuffer.assign ((size_t) n, {});
    for (auto* v : { &an.power, &an.smoothed, &an.noiseFloor, &an.runningMinimum, &an.historyMinimum, &an.logPower,
                     &an.voice, &an.ambience, &an.reverb })
        setSize (*v, b, 0.0);
    for (auto& v : an.minimumHistory)
        setSize (v, b, noMinimum);
    an.powerHistory.assign ((size_t) an.historySlots, std::vector<double> ((size_t) b, 0.0));
    setSize (an.levelRing, an.ringLength, emptyLevel);
    setSize (an.noiseRing, an.ringLength, emptyLevel);

    // Must come last: the reset fills vectors sized above and sets the starting values that are
    // not zero, such as an ambience share of 1.
    cx3ResetAnalyser (an);
}

// Sizes, window and coefficients survive. So do power and noiseFloor, which the next frame
// overwrites; Cx3Engine::resetAnalysis clears them itself, as its readout sums power even before
// that frame.
void cx3ResetAnalyser (Cx3Analyser& an) noexcept
{
    std::fill (an.inputFrame.begin(), an.inputFrame.end(), 0.0);
    std::fill (an.outputAccumulator.begin(), an.outputAccumulator.end(), 0.0);
    std::fill (an.outputHop.begin(), an.outputHop.end(), 0.0);
    an.framePosition = 0;
    std::fill (an.smoothed.begin(), an.smoothed.end(), 0.0);
    std::fill (an.logPower.begin(), an.logPower.end(), 0.0);
    std::fill (an.runningMinimum.begin(), an.runningMinimum.end(), noMinimum);
    std::fill (an.historyMinimum.begin(), an.historyMinimum.end(), noMinimum);
    for (auto& v : an.minimumHistory)
        std::fill (v.begin(), v.end(), noMinimum);
    for (auto& v : an.powerHistory)
        std::fill (v.begin(), v.end(), 0.0);
    std::fill (an.levelRing.begin(), an.levelRing.end(), emptyLevel);
    std::fill (an.noiseRing.begin(), an.noiseRing.end(), emptyLevel);
    an.ringPosition = an.minimumSlot = an.powerHistorySlot = an.frameCounter = 0;
    // Step 9 of the analysis turns 20 dB into a decay time of about 0.38 s, the assumption until
    // real decays are seen.
    an.decayStatistic = 20.0;
    an.shortLevel = emptyLevel;
    an.voiceHold = an.voiceAfterglow = an.levelPeak = an.presence = 0.0;
    // Until the first frame everything counts as ambience, so the shares still sum to 1.
    std::fill (an.voice.begin(), an.voice.end(), 0.0);
    std::fill (an.reverb.begin(), an.reverb.end(), 0.0);
    std::fill (an.ambience.begin(), an.ambience.end(), 1.0);
    an.firstFrame = true;
    an.frameReady = false;
}

namespace
{
    /** A power statistic; the minima's "none yet" stays as it is. */
    double scaledPower (double p, double ratio) noexcept
    {
        // Scaled by 0.5, the mark would become 5e29 and fail this test from then on.
        return p >= noMinimum ? p : p * ratio;
    }

    /** A level in dB; the rings' "empty" stays as it is. */
    double scaledLevel (double db, double ratio) noexcept
    {
        return db <= emptyLevel ? db : db + 10.0 * std::log10 (ratio);
    }

    double meanPower (double a, double b, double ratio) noexcept
    {
        // An average with the mark would be a meaningless 5e29. The minimum picks the real value
        // if one side has it and keeps the mark if neither does.
        return a >= noMinimum || b >= noMinimum ? std::min (a, b) : 0.5 * (a + b) * ratio;
    }

    /** The level of the mean power of two levels in dB, scaled. */
    double meanLevel (double a, double b, double ratio) noexcept
    {
        if (a <= emptyLevel || b <= emptyLevel)
            return std::max (a, b) <= emptyLevel ? emptyLevel : scaledLevel (std::max (a, b), ratio);
        const double top = std::max (a, b);
        // Works relative to the louder level, so the power of ten stays at or below 1. Example
        // with ratio 1: -20 and -30 dB give 0.5 * (1 + 0.1) = 0.55, which is -22.6 dB.
        return top + 10.0 * std::log10 (0.5 * (1.0 + std::pow (10.0, (std::min (a, b) - top) / 10.0)) * ratio);
    }

    template<typename Op>
    void eachPair (std::vector<double>& into, const std::vector<double>& other, Op op) noexcept
    {
        for (size_t i = 0; i < into.size() && i < other.size(); ++i)
            into[i] = op (into[i], other[i]);
    }

    /** Every statistic kept in power, in order. */
    template<typename Analyser, typename Visit>
    void forEachPowerStatistic (Analyser& an, Visit visit) noexcept
    {
        // A new statistic kept in power belongs in this list. Left out, it would stay at the old
        // level while the values it is compared with move.
        visit (an.power);
        visit (an.smoothed);
        visit (an.noiseFloor);
        visit (an.runningMinimum);
        visit (an.historyMinimum);
        for (auto& v : an.minimumHistory)
            visit (v);
        for (auto& v : an.powerHistory)
            visit (v);
    }
}

void cx3ScaleLevelStatistics (Cx3Analyser& an, double ratio) noexcept
{
    // The negated comparison also rejects NaN. A ratio of 1 would change nothing, so the pass over
    // all vectors is skipped.
    if (! (ratio > 0.0) || ! std::isfinite (ratio) || ratio == 1.0)
        return;
    forEachPowerStatistic (an,
                           [ratio] (std::vector<double>& v)
                           {
                               for (double& p : v)
                                   p = scaledPower (p, ratio);
                           });
    // These are natural logarithms, so a factor becomes a sum. Before the first frame they hold
    // the reset's zeros, not measurements, and are left alone.
    if (! an.firstFrame)
        for (double& lp : an.logPower)
            lp += std::log (ratio);
    for (auto* ring : { &an.levelRing, &an.noiseRing })
        for (double& db : *ring)
            db = scaledLevel (db, ratio);
    an.shortLevel = scaledLevel (an.shortLevel, ratio);
    an.levelPeak = scaledLevel (an.levelPeak, ratio);
}

void cx3ContinueFromBoth (Cx3Analyser& into, const Cx3Analyser& other, double ratio) noexcept
{
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        ratio = 1.0;
    const auto mean = [] (double a, double b) { return 0.5 * (a + b); };
    // The mid is half the sum of both sides, so the mean of the two frames is exactly the frame
    // the mid would have filled.
    eachPair (into.inputFrame, other.inputFrame, mean);

    // The two run in step (same frame position, slots and counters), so slot i of one
    // is slot i of the other.
    const auto powerMean = [ratio] (double a, double b) { return meanPower (a, b, ratio); };
    eachPair (into.power, other.power, powerMean);
    eachPair (into.smoothed, other.smoothed, powerMean);
    eachPair (into.noiseFloor, other.noiseFloor, powerMean);
    eachPair (into.runningMinimum, other.runningMinimum, powerMean);
    eachPair (into.historyMinimum, other.historyMinimum, powerMean);
    for (size_t h = 0; h < into.minimumHistory.size(); ++h)
        eachPair (into.minimumHistory[h], other.minimumHistory[h], powerMean);
    for (size_t h = 0; h < into.powerHistory.size() && h < other.powerHistory.size(); ++h)
        eachPair (into.powerHistory[h], other.powerHistory[h], powerMean);
    // Averages powers, not logarithms: with ratio 1, powers 1 and 3 give log 2, where the mean of
    // the logs would give log 1.73.
    if (! into.firstFrame)
        eachPair (into.logPower, other.logPower,
                  [ratio] (double a, double b) { return std::log (0.5 * (std::exp (a) + std::exp (b)) * ratio); });
    const auto levelMean = [ratio] (double a, double b) { return meanLevel (a, b, ratio); };
    eachPair (into.levelRing, other.levelRing, levelMean);
    eachPair (into.noiseRing, other.noiseRing, levelMean);
    into.shortLevel = meanLevel (into.shortLevel, other.shortLevel, ratio);
    into.levelPeak = meanLevel (into.levelPeak, other.levelPeak, ratio);

    // A difference between two levels, which a change of power does not shift, so the ratio is not
    // applied.
    into.decayStatistic = mean (into.decayStatistic, other.decayStatistic);
    into.voiceHold = mean (into.voiceHold, other.voiceHold);
    into.voiceAfterglow = mean (into.voiceAfterglow, other.voiceAfterglow);
    into.presence = mean (into.presence, other.presence);
    // Each side's shares sum to 1 in every bin, and so do their means.
    eachPair (into.voice, other.voice, mean);
    eachPair (into.ambience, other.ambience, mean);
    eachPair (into.reverb, other.reverb, mean);
}

void cx3PrepareKernels (Cx3KernelBank& bank, int frameSize)
{
    bank.scratch.assign ((size_t) frameSize, {});
    // 512 taps for a frame of 1024, 1024 for the larger frames, which bounds the cost per sample
    // of the FIR.
    bank.kernelLength = std::min (frameSize / 2, 1024);
    for (auto& channel : bank.kernels)
        for (auto& kernel : channel)
        {
            kernel.assign ((size_t) bank.kernelLength, 0.0f);
            if (bank.kernelLength > 0)
                kernel[0] = 1.0f;
        }
    bank.kernelInUse = { 0, 0 };
    bank.crossfade = { 0, 0 };
}

double cx3ComponentGain (const Cx3Params& m, const Cx3Levels& g, double am, double v, double r) noexcept
{
    // Index 0 ambience, 1 voice, 2 voice reverb.
    const double share[3] = { g.ambience * am, g.voice * v, g.reverb * r };
    // Diff outranks Solo and Mute. With voice diffed at level 1 and a share of 0.7 the gain is
    // 0.3; at level 2 it is -0.4, so a negative result is possible. The wet factor is not included
    // here: both callers apply it.
    if (m.diff[0] || m.diff[1] || m.diff[2])
    {
        double gain = 1.0;
        for (int c = 0; c < 3; ++c)
            gain -= m.diff[c] ? share[c] : 0.0;
        return gain;
    }
    // Once any component is soloed the mutes are ignored, so one that is both soloed and muted is
    // heard.
    const bool anySolo = m.solo[0] || m.solo[1] || m.solo[2];
    double gain = 0.0;
    for (int c = 0; c < 3; ++c)
        gain += (anySolo ? m.solo[c] : ! m.mute[c]) ? share[c] : 0.0;
    return gain;
}

double cx3FramePush (Cx3Analyser& an, double x, const Cx3Params& modes, const Cx3Levels& levels) noexcept
{
    // Read before the analysis below, which refills outputHop at the end of the hop.
    const double y = an.outputHop[(size_t) an.framePosition];
    an.inputFrame[(size_t) (an.frameSize - an.hop + an.framePosition)] = x;
    if (++an.framePosition == an.hop)
    {
        cx3AnalyseFrame (an, modes, levels);
        const int n = an.frameSize, h = an.hop;
        // The first hop has now received all four overlapping frames. At N = 1024 a sample stored
        // at index 773 moves to 517, 261 and 5 over three shifts, leaves with the fourth frame and
        // plays at position 5 of the next hop: 1024 samples after it entered.
        std::copy (an.outputAccumulator.begin(), an.outputAccumulator.begin() + h, an.outputHop.begin());
        std::copy (an.inputFrame.begin() + h, an.inputFrame.end(), an.inputFrame.begin());
        std::copy (an.outputAccumulator.begin() + h, an.outputAccumulator.end(), an.outputAccumulator.begin());
        // The frames add into this buffer, so the part shifted in must start from zero.
        std::fill (an.outputAccumulator.begin() + (n - h), an.outputAccumulator.end(), 0.0);
        an.framePosition = 0;
        // Raised for the caller, which clears it after using the new shares; nothing here lowers
        // it except a reset.
        an.frameReady = true;
    }
    return y;
}

void cx3AnalyseFrame (Cx3Analyser& an, const Cx3Params& modes, const Cx3Levels& levels) noexcept
{
    // On this return cx3FramePush still shifts its buffers, so the output runs out into silence.
    if (an.fft == nullptr || an.fft->size() != an.frameSize)
        return;
    const int n = an.frameSize, b = an.bins;
    auto* X = an.spectrum.data();

    // 1. The windowed frame's spectrum.
    for (int i = 0; i < n; ++i)
        X[i] = { an.inputFrame[(size_t) i] * an.window[(size_t) i], 0.0 };
    an.fft->perform (X, false);

    // 2. Power, its smoothing, the running minimum and the noise floor.
    for (int k = 0; k < b; ++k)
    {
        const double p = X[k].real() * X[k].real() + X[k].imag() * X[k].imag() + powerFloor;
        an.power[(size_t) k] = p;
        double& s = an.smoothed[(size_t) k];
        // The first frame contributes (1 - a30) of its power, about 0.16 at 48 kHz, and the value
        // climbs to the full power over the following frames.
        s = an.firstFrame ? (1.0 - an.a30) * p : (1.0 - an.a30) * p + an.a30 * s;
        an.runningMinimum[(size_t) k] = std::min (an.runningMinimum[(size_t) k], s);
        // The running minimum covers the slot under way, the history the last eight finished ones.
        // The floor can therefore drop within a frame but rises only when an old low value leaves
        // both.
        an.noiseFloor[(size_t) k] = noiseFloorScale * std::min (an.runningMinimum[(size_t) k], an.historyMinimum[(size_t) k]);
    }

    // 3. Every D frames the running minimum joins the 8-slot history (about 1.5 s).
    if (++an.frameCounter == an.framesPerSlot)
    {
        auto& slot = an.minimumHistory[(size_t) an.minimumSlot];
        std::copy (an.runningMinimum.begin(), an.runningMinimum.end(), slot.begin());
        an.minimumSlot = (an.minimumSlot + 1) % 8;
        an.frameCounter = 0;
        // The finished slot now lives in the history; without a restart an old minimum would be
        // copied into every later slot and the floor could not rise.
        std::fill (an.runningMinimum.begin(), an.runningMinimum.end(), noMinimum);
        for (int k = 0; k < b; ++k)
        {
            double m = an.minimumHistory[0][(size_t) k];
            for (int h = 1; h < 8; ++h)
                m = std::min (m, an.minimumHistory[(size_t) h][(size_t) k]);
            an.historyMinimum[(size_t) k] = m;
        }
    }

    // 4. Harmonicity: the autocorrelation of the spectrum above the floor, 80 Hz to 4 kHz.
    auto* lag = an.lagBuffer.data();
    std::fill (an.lagBuffer.begin(), an.lagBuffer.end(), std::complex<double> {});
    const int top = std::min (an.k4000, b);
    for (int k = an.k80; k < top; ++k)
    {
        // Power below the floor is clipped to zero, which also keeps the root real.
        const double m = std::sqrt (std::max (an.power[(size_t) k] - an.noiseFloor[(size_t) k], 0.0));
        lag[k] = { m, 0.0 };
        // The mirrored half makes the spectrum even, so its inverse transform is real and the real
        // parts read below lose nothing.
        if (k > 0 && k < n / 2)
            lag[n - k] = { m, 0.0 };
    }
    an.fft->perform (lag, true);
    double peak = -1.0e30;
    for (int l = an.lag0; l < an.lag1; ++l)
        peak = std::max (peak, lag[l].real());
    // Lag 0 is the largest value possible, so this approaches 1 for a strongly periodic frame. The
    // small addend gives 0 instead of 0 / 0 when no bin exceeds the floor.
    const double harmonicity = peak / (lag[0].real() + 1.0e-12);

    // 5. Band statistics, 250 Hz to 4 kHz.
    double sumP = 0.0, sumF = 0.0, flux = 0.0;
    int count = 0;
    for (int k = an.k250; k < top; ++k)
    {
        const double p = an.power[(size_t) k];
        sumP += p;
        sumF += an.noiseFloor[(size_t) k];
        const double lp = std::log (p);
        flux += std::abs (lp - an.logPower[(size_t) k]);
        an.logPower[(size_t) k] = lp;
        ++count;
    }
    // The first frame has no predecessor: the reset's zeros would read as a huge change.
    flux = an.firstFrame || count == 0 ? 0.0 : flux / count;
    const double level = 10.0 * std::log10 (sumP), noise = 10.0 * std::log10 (sumF);

    // 6. Voice probability.
    const double p = 1.0 / (1.0 + std::exp (-(0.081112607120919694 * (level - noise) + 8.3231524940999897 * harmonicity
                                              + 0.0057891441999596005 * flux - 4.9534345642468729)));

    // 7. Frame statistics.
    an.voiceHold = towards (an.voiceHold, p, p > an.voiceHold ? an.a10 : an.aFast);
    // Rises within tens of milliseconds but falls over about 1.6 s, so energy that follows a voice
    // can still be credited to its reverberation after the voice stops.
    an.voiceAfterglow = towards (an.voiceAfterglow, p, p > an.voiceAfterglow ? an.a20 : an.aSlow);
    an.levelPeak = towards (an.levelPeak, level, level > an.levelPeak ? an.a5 : an.a2s);
    an.presence = towards (an.presence, p, p > an.presence ? an.a5 : an.aMid);
    // Nearly a switch: 1 dB above the 89.15 dB midpoint the logistic gives 0.97, 1 dB below it
    // 0.03. Presence then scales the result.
    const double gate = std::clamp (an.presence / (1.0 + std::exp (-((an.levelPeak - noise) - 89.152433636653825) / 0.28578874261929493)),
                                    0.0, 1.0);
    an.shortLevel = an.firstFrame ? (1.0 - an.a8) * level : (1.0 - an.a8) * level + an.a8 * an.shortLevel;

    // 8. Decay statistic against the level of Lr frames ago.
    const double z = an.levelRing[(size_t) an.ringPosition], zn = an.noiseRing[(size_t) an.ringPosition];
    // Looks at drops from a level that was measured and stood over 25 dB above its noise. Steps of
    // +0.5 and about -0.0102 balance when one drop in fifty exceeds the statistic, so it settles
    // near the 98th percentile of the drops.
    if (z > -199.0 && z - zn > 25.0)
        an.decayStatistic += z - std::max (noise + 3.0, an.shortLevel) > an.decayStatistic ? 0.5 : -0.010204081632653062;
    // Overwrites the slot just read; the ring's length is thus the age of z.
    an.levelRing[(size_t) an.ringPosition] = an.shortLevel;
    an.noiseRing[(size_t) an.ringPosition] = noise;
    an.ringPosition = (an.ringPosition + 1) % an.ringLength;

    // 9. Decay time and the per-frame decay of late reverberation.
    const double t = std::clamp (std::exp (2.1249604283798602 - 0.15398326775475585 * an.decayStatistic), 0.05, 4.0);
    // A larger drop means a shorter decay time and a smaller u: the 20 dB start gives t = 0.385 s
    // and u of about 0.116.
    const double u = decayFactorScale * std::exp (-0.8292 / t);

    // 10. Shares per bin.
    const auto& past = an.powerHistory[(size_t) an.powerHistorySlot];
    // Either input alone can raise the weight: a hold of 0.6 with a gate of 0.5 gives 0.4 * 0.5 +
    // 0.6 = 0.8.
    const double voiceWeight = (1.0 - an.voiceHold) * gate + an.voiceHold;
    for (int k = 0; k < b; ++k)
    {
        const double s = an.smoothed[(size_t) k];
        // The part of the present power that decay from the older frame would explain. With u =
        // 0.116 and past power four times s this is 0.46, before the afterglow scales it.
        const double rv = std::clamp (u * past[(size_t) k] / s, 0.0, 1.0) * an.voiceAfterglow;
        const double sp = std::clamp ((s - floorMargin * an.noiseFloor[(size_t) k]) / s, 0.0, 1.0);
        const double v = std::clamp (sp * voiceWeight * (1.0 - rv) + voiceBias, 0.0, 1.0);
        an.voice[(size_t) k] = v;
        // Capped so that ambience, the remainder, cannot go negative: for v = 0.5006 and rv = 0.5
        // the reverb share becomes 0.4994 and ambience 0.
        an.reverb[(size_t) k] = std::min (rv, 1.0 - v);
        an.ambience[(size_t) k] = (1.0 - v) - an.reverb[(size_t) k];
    }

    // 11. The smoothed power joins the power history.
    std::copy (an.smoothed.begin(), an.smoothed.end(), an.powerHistory[(size_t) an.powerHistorySlot].begin());
    // Advancing after the write leaves the index on the oldest frame, which the next call reads as
    // past before replacing it. Slots not yet filled hold zero and predict no reverberation.
    an.powerHistorySlot = (an.powerHistorySlot + 1) % an.historySlots;
    // Cleared this late because steps 2, 5 and 7 still depend on it.
    an.firstFrame = false;

    // 12. Component gains on the spectrum, mirrored, back to time.
    for (int k = 0; k < b; ++k)
    {
        const double g = cx3ComponentGain (modes, levels, an.ambience[(size_t) k], an.voice[(size_t) k], an.reverb[(size_t) k]);
        // X still holds the spectrum of step 1, since the autocorrelation worked in its own
        // buffer.
        X[k] *= g * levels.wet;
        if (k > 0 && k < n / 2)
            X[n - k] = std::conj (X[k]);
    }
    an.fft->perform (X, true);

    // 13. Overlap-add; the squared window sums to 2 at 75 % overlap.
    for (int i = 0; i < n; ++i)
        an.outputAccumulator[(size_t) i] += 0.5 * X[i].real() * an.window[(size_t) i];
}

void cx3ApplyComponentGains (Cx3KernelBank& bank, int channel, Cx3Analyser& an, const Cx3Params& modes,
                             const Cx3Levels& levels) noexcept
{
    const int n = an.frameSize, b = an.bins, K = bank.kernelLength;
    // Y is indexed up to n - 1, so a scratch vector of another size must not get past this point.
    if ((int) bank.scratch.size() != n || K <= 0 || an.fft == nullptr || an.fft->size() != n
        || channel < 0 || channel > 1)
        return;
    auto* Y = bank.scratch.data();

    // 1. Log magnitude of the gains, floored at -80 dB, as an even spectrum.
    for (int k = 0; k < b; ++k)
    {
        const double g = cx3ComponentGain (modes, levels, an.ambience[(size_t) k], an.voice[(size_t) k], an.reverb[(size_t) k]);
        // The magnitude is what the design needs, so a negative Diff gain loses its sign here; the
        // floor keeps the logarithm finite for a gain of 0.
        Y[k] = { std::log (std::max (std::abs (g), kernelGainFloor)), 0.0 };
        if (k >= 1 && k < n / 2)
            Y[n - k] = Y[k];
    }

    // 2. Real cepstrum, folded onto positive quefrencies: the minimum-phase log spectrum.
    an.fft->perform (Y, true);
    // Doubling the positive half makes up for the negative half that is zeroed. Entries 0 and n /
    // 2 are their own mirror images and stay single.
    for (int k = 1; k < n / 2; ++k)
    {
        Y[k] = { 2.0 * Y[k].real(), 0.0 };
        Y[n - k] = {};
    }
    Y[0] = { Y[0].real(), 0.0 };
    Y[n / 2] = { Y[n / 2].real(), 0.0 };

    // 3. Back to a spectrum, exponentiated, to the impulse response.
    // The log spectrum of a real sequence is conjugate-symmetric, and so is its
    // exponential: half the exponentials give the whole.
    an.fft->perform (Y, false);
    for (int i = 0; i <= n / 2; ++i)
        Y[i] = std::polar (std::exp (Y[i].real()), Y[i].imag());
    for (int i = n / 2 + 1; i < n; ++i)
        Y[i] = std::conj (Y[n - i]);
    an.fft->perform (Y, true);

    // 4. Into the kernel not in use, the last quarter faded out.
    const int next = 1 - bank.kernelInUse[(size_t) channel];
    auto& kernel = bank.kernels[(size_t) channel][(size_t) next];
    // For K = 512 the taps up to 383 keep full weight and the last 128 follow a half cosine
    // towards zero, which avoids an abrupt cut at the end of the response.
    const int k3 = (3 * K) / 4;
    const int fade = std::max (1, K - k3);
    for (int i = 0; i < K; ++i)
    {
        const double w = i < k3 ? 1.0 : 0.5 + 0.5 * std::cos ((i - k3) * pi / fade);
        // The wet factor is applied after the design, outside the -80 dB floor, so a mix of 0
        // yields a truly silent kernel.
        kernel[(size_t) i] = (float) (Y[i].real() * w * levels.wet);
    }
    bank.kernelInUse[(size_t) channel] = next;
    // A hop is at least 256 samples, so with one new kernel per frame the 64-sample fade ends
    // before the next kernel overwrites the old one.
    bank.crossfade[(size_t) channel] = kernelCrossfade;
}
