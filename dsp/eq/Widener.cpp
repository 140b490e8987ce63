/*
 * Widens a stereo signal, or one band of it, in place. Widener glides its controls sample by
 * sample, optionally splits off the bass, writes the rest into two ring buffers and mixes in an
 * effect read back from them. Mid/side weights, rotation and pan follow, then the bass returns and
 * the fade blends the result with the input. WidenerBand filters out its band, runs a Widener on
 * the copy and adds just the difference to the signal. Preparation allocates the lines, and
 * process leaves the samples alone without them. After a reset, the next process call starts the
 * glides from the parameters it is given.
 */
#include "dsp/eq/Widener.h"

#include "dsp/eq/BandTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Tap times as multiples of the size: 10 ms gives 10, 11.8, 13.9, 16.4 and 18.7 ms. The order must
// stay ascending, because other code takes the last entry as the longest tap.
constexpr double expanderRatios[5] { 1.0, 1.18, 1.39, 1.64, 1.87 };

// Smallest power of two not below n, for example 16384 for 12016. The ring buffers need one, as
// they wrap their index with a bit mask.
int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

/** Non-finite controls count as neutral: no change of the image, no effect. */
WidenerParams sanitised (const WidenerParams& in) noexcept
{
    WidenerParams p = in;
    p.width = finiteOr (p.width, 1.0f);
    p.fxMix = finiteOr (p.fxMix, 0.0f);
    p.delayMs = finiteOr (p.delayMs, 0.0f);
    p.sizeMs = finiteOr (p.sizeMs, 10.0f);
    p.shiftCents = finiteOr (p.shiftCents, 0.0f);
    p.tightMs = finiteOr (p.tightMs, 1000.0f);
    p.rotation = finiteOr (p.rotation, 0.0f);
    p.pan = finiteOr (p.pan, 0.0f);
    p.bassHz = finiteOr (p.bassHz, 150.0f);
    p.bassGain = finiteOr (p.bassGain, 1.0f);
    p.level = finiteOr (p.level, 1.0f);
    return p;
}
} // namespace

double widenerFillSeconds (const WidenerParams& in) noexcept
{
    const auto p = sanitised (in);
    if (! p.fxOn || ! (p.fxMix > 0.0f))
        return 0.0;
    switch (std::clamp (p.fxType, (int) WidenerFx::shift, (int) WidenerFx::expander))
    {
        case WidenerFx::delay:
            // The sign of the delay selects the channel, so the length is its absolute value.
            return std::min (std::abs ((double) p.delayMs), 250.0) / 1000.0;
        case WidenerFx::expander:
            return std::clamp ((double) p.sizeMs, 0.0, 134.0) * expanderRatios[4] / 1000.0;
        default:
            return 1.0 / 32.0;   // the shifters start reading 1/32 s back
    }
}

void Widener::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // A quarter second plus a margin, rounded up: 12016 samples at 48 kHz become a line of 16384.
    size = nextPowerOfTwo ((int) std::floor (sampleRate / 4.0) + 16);
    mask = size - 1;
    delayL.assign ((size_t) size, 0.0f);
    delayR.assign ((size_t) size, 0.0f);
    writtenLevel.assign ((size_t) size, 0.0f);
    // Holds the reference stretch that realignShift compares against, 146 floats at 48 kHz for 144
    // points, so the search needs no allocation on the audio thread.
    searchScratch.assign ((size_t) ((int) (0.006 * sampleRate) / 2 + 2), 0.0f);
    reset();
}

// Swapping with empty vectors gives the memory back, which clear() would not. With size at 0,
// process returns before it reads a line.
void Widener::releaseLines()
{
    size = mask = writeIndex = 0;
    std::vector<float>().swap (delayL);
    std::vector<float>().swap (delayR);
    std::vector<float>().swap (writtenLevel);
    std::vector<float>().swap (searchScratch);
    reset();
}

void Widener::reset() noexcept
{
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    std::fill (writtenLevel.begin(), writtenLevel.end(), 0.0f);
    // At 0, no line entry counts as written at the current level, so replays look the level up
    // until enough new samples are in.
    levelSteadyFor = 0;
    writeIndex = 0;
    for (auto& b : bassSplit)
        b.clearState();
    for (auto& b : bassSplitOld)
        b.clearState();
    bassFadeLeft = bassFadeLength = 0;
    bassRan = false;
    for (auto& w : warmFilter)
        w.inPrev = w.stage1 = w.stage1Prev = w.stage2 = 0.0;
    // Makes the next process call set the glides directly. The impossible design values below
    // force both filters to be designed again, and bassRan at false keeps that first design from
    // crossfading out of an unused split. The fade is left as it is.
    initialised = false;
    designedBassHz = -1.0f;
    designedWarm = -1;
    for (auto& s : shifter)
        s.fadeLeft = s.fadeLength = 0;
    grainCounter = 0.0;
}

// Samples still needed until the widener has faded out and the level is back at unity, or 0 when
// nothing is left to do. A full fade takes 20 ms, 960 samples at 48 kHz.
int Widener::tailLength() const noexcept
{
    const double levelLeft = levelGlidesWithFade ? std::abs (logLevel) : 0.0;
    if (fade <= 0.0 && lastFadeTarget <= 0.0 && levelLeft == 0.0)
        return 0;
    // While the target is 0, the fade needs this many more samples to reach 0, and the
    // level, where it glides with the fade, as many as it takes to land on unity.
    const double fadeSamples = std::ceil (fade * 0.02 * sampleRate);
    // Time for the exponential glide to shrink the remaining distance to levelArrival, where
    // process snaps it to the target. A distance already inside that bound takes one more sample.
    const double levelSamples = levelLeft > levelArrival
                                    ? std::ceil (std::log (levelLeft / levelArrival) * levelGlideSeconds * sampleRate)
                                    : (levelLeft > 0.0 ? 1.0 : 0.0);
    return std::max (1, (int) std::max (fadeSamples, levelSamples));
}

void Widener::designBass (float bassHz) noexcept
{
    // A move of more than a small step does not follow on from the old memories: fed to the
    // new poles they rang far above the signal (some 25 dB for a jump from the highs to the
    // lows). The old split then plays on while the new one starts from rest, and the two
    // are crossfaded over 20 ms. A small step keeps the memories as they are.
    constexpr double largestKeptStepOctaves = 1.0 / 12.0;
    // From 150 to 155 Hz is about 0.047 octave and keeps the memories; from 150 to 160 Hz is about
    // 0.093 octave and starts the crossfade.
    const bool jumps = bassRan && designedBassHz > 0.0f
                       && std::abs (std::log2 ((double) bassHz / (double) designedBassHz)) > largestKeptStepOctaves;
    if (jumps)
    {
        // The copy takes coefficients and memories together, so the old split continues without a
        // break.
        std::copy (std::begin (bassSplit), std::end (bassSplit), std::begin (bassSplitOld));
        for (auto& b : bassSplit)
            b.clearState();
        bassFadeLength = bassFadeLeft = std::max (1, (int) std::lround (0.02 * sampleRate));
    }

    // The requested value is stored, not the clamped one; process compares against it, and a
    // clamped value would trigger a new design in each block.
    designedBassHz = bassHz;
    const double f = std::clamp ((double) bassHz, 20.0, 0.45 * sampleRate);
    // Second-order Butterworth low-pass and high-pass with shared poles. Two equal sections in
    // series per path make a fourth-order Linkwitz-Riley split, whose two outputs are in phase and
    // sum to a flat magnitude.
    const double K = std::tan (pi * f / sampleRate);
    const double a0 = 1.0 + std::sqrt (2.0) * K + K * K;
    const double a1 = 2.0 * (K * K - 1.0) / a0;
    const double a2 = (1.0 - std::sqrt (2.0) * K + K * K) / a0;
    const BiquadCoeffs low { K * K / a0, 2.0 * K * K / a0, K * K / a0, a1, a2 };
    const BiquadCoeffs high { 1.0 / a0, -2.0 / a0, 1.0 / a0, a1, a2 };
    for (int i = 0; i < 4; ++i)
    {
        // Sections 0 to 3 are low-pass and 4 to 7 high-pass; even indices serve the left channel
        // and odd ones the right.
        bassSplit[i].c = low;
        bassSplit[4 + i].c = high;
    }
}

void Widener::designWarm (bool warm) noexcept
{
    designedWarm = warm ? 1 : 0;
    // Warm puts the corner at 6500 Hz whatever the rate; otherwise the fixed value keeps it at
    // about 0.33 times the sample rate.
    const double g = warm ? std::tan (pi * 6500.0 / sampleRate) : 1.69107;
    for (auto& w : warmFilter)
    {
        w.c0 = g / (g + 1.0);
        w.c1 = (g - 1.0) / (g + 1.0);
    }
}

double Widener::readLinear (const std::vector<float>& line, double delay) const noexcept
{
    // Delay 0 is the sample at writeIndex, which process writes before it reads. The upper clamp
    // keeps the second neighbour inside the line as well.
    const double d = std::clamp (delay, 0.0, (double) (size - 4));
    const int n = (int) d;
    const float a = line[(size_t) ((writeIndex - n) & mask)];
    const float b = line[(size_t) ((writeIndex - n - 1) & mask)];
    // A delay of 2.25 takes 0.75 of the sample two back and 0.25 of the one three back.
    return a + ((double) b - a) * (d - n);
}

double Widener::replayShare (int back) const noexcept
{
    // The output is multiplied by the level now: a sample written under a lower level is
    // scaled back to it. At a level that held since, the share is exactly 1.
    if (back < levelSteadyFor)
        return 1.0;   // written since the level last moved: the line needs no look
    // A sample written at level 0.5 and replayed at level 1 gets a share of 0.5, so a rising level
    // does not lift older material with it. After a falling level the share is 1.
    const float written = writtenLevel[(size_t) ((writeIndex - back) & mask)];
    if (written >= levelAsWritten || level <= 0.0)
        return 1.0;
    return written / level;
}

double Widener::readReplay (const std::vector<float>& line, double delay) const noexcept
{
    const double d = std::clamp (delay, 0.0, (double) (size - 4));
    const int n = (int) d;
    if (n + 1 < levelSteadyFor)
        return readLinear (line, d);
    // Both neighbours are scaled before the interpolation, since the level may have changed
    // between them.
    const double a = line[(size_t) ((writeIndex - n) & mask)] * replayShare (n);
    const double b = line[(size_t) ((writeIndex - n - 1) & mask)] * replayShare (n + 1);
    return a + (b - a) * (d - n);
}

// Reads a drifting position: the left delay grows by shiftRate a sample, which lowers the pitch,
// and the right delay shrinks, which raises it. At 10 cents that is about 0.0058 samples per
// sample. During a crossfade the old position drifts on at the same speed, so both voices keep
// their pitch.
double Widener::shiftRead (int channel) noexcept
{
    auto& s = shifter[channel];
    const double step = channel == 0 ? shiftRate : -shiftRate;
    s.readDelay += step;
    if (s.fadeLeft > 0)
        s.oldDelay += step;
    const double upper = sampleRate * 6000.0 / 48000.0;
    const double lower = sampleRate * 40.0 / 48000.0;
    // The delay must stay between about 0.83 and 125 ms. A position that leaves this range is
    // moved at once instead of at the end of the window.
    if ((channel == 0 && s.readDelay > upper) || (channel == 1 && s.readDelay < lower))
        realignShift (channel);

    const auto& line = channel == 0 ? delayL : delayR;
    const double fresh = readReplay (line, s.readDelay);
    if (s.fadeLeft <= 0)
        return fresh;
    const double phi = (1.0 - (double) s.fadeLeft / s.fadeLength) * pi * 0.5;
    const double sn = std::sin (phi);
    // Squared sine and its complement sum to 1. The first sample of a crossfade is entirely the
    // old voice, so the move begins without a step.
    const double in = sn * sn;
    const double old = readReplay (line, s.oldDelay);
    --s.fadeLeft;
    return fresh * in + old * (1.0 - in);
}

void Widener::realignShift (int channel) noexcept
{
    auto& sh = shifter[channel];
    // A second move during a crossfade would drop the old voice while it is still heard. Without a
    // shift, nothing drifts and no move is needed.
    if (sh.fadeLeft > 0 || shiftRate <= 0.0)
        return;
    const double upper = sampleRate * 6000.0 / 48000.0;
    // The left channel restarts near the write position, since its delay grows. The right one
    // needs room to shrink for a whole window: at 48 kHz, 10 cents and 1000 ms it starts about 318
    // samples back, 40 plus 278.
    double s = sampleRate * 40.0 / 48000.0;
    if (channel == 1)
        s = std::min (s + shiftRate * window, upper - 1.0);
    if (std::abs (sh.readDelay - s) < 1.0)
        return;

    // Where the new read position continues the current signal best.
    const auto& line = channel == 0 ? delayL : delayR;
    // Six milliseconds are compared at every second sample, which halves the work: 144 points at
    // 48 kHz, against up to 241 candidate offsets.
    const int span = (int) (0.006 * sampleRate);
    const int points = std::min ((span + 1) / 2, (int) searchScratch.size());
    double curEnergy = 0.0;
    for (int j = 0; j < points; ++j)
    {
        const double v = readLinear (line, sh.readDelay + 2 * j);
        searchScratch[(size_t) j] = (float) v;
        curEnergy += v * v;
    }
    const int maxOffset = (int) (0.01 * sampleRate);
    int best = 0;
    double bestScore = -1.0e300;
    for (int i = 0; i <= maxOffset; i += 2)
    {
        if (s + i > upper)
            break;
        double cross = 0.0, candEnergy = 0.0;
        for (int j = 0; j < points; ++j)
        {
            const double cand = readLinear (line, s + i + 2 * j);
            cross += cand * searchScratch[(size_t) j];
            candEnergy += cand * cand;
        }
        // Dividing by the energies compares shape and not loudness. The small constant avoids 0 /
        // 0 in silence, where the scores are all 0 and offset 0 wins.
        const double score = cross / std::sqrt (candEnergy * curEnergy + 1.0e-20);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }

    sh.oldDelay = sh.readDelay;
    sh.readDelay = s + best;
    // As process keeps the window at 100 ms or more, the 20 ms term is the smaller one: 960
    // samples at 48 kHz.
    sh.fadeLength = sh.fadeLeft = std::max (16, (int) std::min (window / 3.0, 0.02 * sampleRate));
}

namespace
{
    // Above a width of 2 the mid is drawn down: 2.5 gives 0.5 and 3 gives 0.
    double midWeightOf (double w) noexcept
    {
        return w > 2.0 ? 3.0 - w : 1.0;
    }
    // The side follows the width up to 1, climbs twice as fast to 3 at a width of 2 and then stays
    // there. The pieces meet, so a width crossing 1 or 2 causes no step.
    double sideWeightOf (double w) noexcept
    {
        return w <= 1.0 ? w : (w <= 2.0 ? 2.0 * w - 1.0 : 3.0);
    }
    // For pans from -1 to 1 the squares of both gains sum to 2, which keeps the power of equal
    // channels constant: the centre gives 1 and 1, full right 0 and about 1.414.
    double panLeftOf (double pan) noexcept
    {
        return std::sqrt (std::max (1.0 - pan, 0.0));
    }
    double panRightOf (double pan) noexcept
    {
        return std::sqrt (std::max (1.0 + pan, 0.0));
    }
}

// Moves the logarithm of the gain by a fixed share of the remaining distance. Close to the end it
// jumps to the exact target: process tests the pan gains against 1.0, and an equal gain makes
// later calls return at once.
void Widener::LogGlide::step (double target, double share) noexcept
{
    if (gain == target)
        return;
    const double logTarget = logLevelOf (target);
    log += (logTarget - log) * share;
    if (std::abs (logTarget - log) < 1.0e-9)
    {
        jump (target);
        return;
    }
    gain = log <= silentLogLevel ? 0.0 : std::exp (log);
}

void Widener::process (float* left, float* right, int numSamples, const WidenerParams& paramsIn, float fadeTargetIn) noexcept
{
    if (size == 0 || numSamples <= 0)
        return;
    const auto p = sanitised (paramsIn);
    const double fs = sampleRate;
    const double fadeTarget = std::isfinite (fadeTargetIn) ? std::clamp ((double) fadeTargetIn, 0.0, 1.0) : 0.0;
    // Kept for tailLength, which must not report 0 while a fade-in is pending.
    lastFadeTarget = fadeTarget;

    // Switching the effect off moves the mix towards 0 and does not cut it; the effect keeps
    // running below until the mix is negligible.
    const double fxMixTarget = p.fxOn ? (double) p.fxMix : 0.0;
    const double delayTarget = p.delayMs * fs / 1000.0;
    if (! initialised)
    {
        width = p.width;
        rotation = p.rotation;
        pan = p.pan;
        midWeight.jump (midWeightOf (p.width));
        sideWeight.jump (sideWeightOf (p.width));
        panLeft.jump (panLeftOf (p.pan));
        panRight.jump (panRightOf (p.pan));
        fxMix = fxMixTarget;
        // Where the level glides with the fade, it is heard as far as the widener is faded in.
        logLevel = (levelGlidesWithFade ? fade : 1.0) * logLevelOf (p.level);
        level = logLevel <= silentLogLevel ? 0.0 : std::exp (logLevel);
        bassGain = p.bassGain;
        delaySamples = delayTarget;
        sizeMs = p.sizeMs;
        for (auto& s : shifter)
        {
            // Starts 31.25 ms back, the same distance widenerFillSeconds reports for the shifters.
            s.readDelay = fs / 32.0;
            s.oldDelay = 0.0;
            s.fadeLeft = s.fadeLength = 0;
        }
        grainCounter = 0.0;
        initialised = true;
    }

    const double maxFadeStep = 1.0 / (0.02 * fs);
    const double a = 1.0 - std::exp (-1.0 / (levelGlideSeconds * fs));
    // The delay and the size move slowly, because a moving read position changes the pitch: a 10
    // ms change at 48 kHz starts at about 0.012 samples per sample.
    const double b = 1.0 - std::exp (-1.0 / (0.81 * fs));
    const double heardShare = levelGlidesWithFade ? fadeTarget : 1.0;
    const double logLevelTarget = heardShare * logLevelOf (p.level);
    // Once the glide has landed, the level is taken straight from the parameter, free of rounding
    // from the exponential.
    if (logLevel == logLevelTarget)
        level = heardShare >= 1.0 ? (double) p.level : std::exp (logLevel);   // at unity, exactly 1
    // Switched on again, the split's memories are those it stopped with, made by whatever
    // it then ran: it starts from rest. A change of its frequency while a crossfade from an
    // earlier one runs waits for it to end.
    if (p.bassBypass && ! bassRan)
    {
        for (auto& section : bassSplit)
            section.clearState();
        bassFadeLeft = 0;
    }
    if (p.bassBypass && p.bassHz != designedBassHz && bassFadeLeft == 0)
        designBass (p.bassHz);
    // Set after designBass, which reads the previous value to learn whether the split's memories
    // are in use.
    bassRan = p.bassBypass;
    if ((p.warm ? 1 : 0) != designedWarm)
        designWarm (p.warm);
    // 100 cents give about 0.0595. Negative shifts count as 0, so the left channel is never raised
    // by this effect.
    shiftRate = std::pow (2.0, std::clamp ((double) p.shiftCents, 0.0, 100.0) / 1200.0) - 1.0;
    window = fs * std::clamp ((double) p.tightMs, 100.0, 1500.0) / 1000.0;

    const bool bass = p.bassBypass;
    const int fxType = std::clamp (p.fxType, (int) WidenerFx::shift, (int) WidenerFx::expander);
    int expanderTaps[5];
    // No rotation equals this start value, so the first use computes the sine and cosine; after
    // that they are computed again only while the rotation moves.
    double cachedRotation = 1.0e300, rotSin = 0.0, rotCos = 1.0;
    const double midTarget = midWeightOf (p.width), sideTarget = sideWeightOf (p.width);
    const double panLeftTarget = panLeftOf (p.pan), panRightTarget = panRightOf (p.pan);

    for (int i = 0; i < numSamples; ++i)
    {
        // Copies of the input, since the output overwrites the same samples and the fade still
        // needs the dry signal.
        const double L = left[i], R = right[i];

        fade = fadeTarget > fade ? std::min (fade + maxFadeStep, fadeTarget) : std::max (fade - maxFadeStep, fadeTarget);
        width += (p.width - width) * a;
        midWeight.step (midTarget, a);
        sideWeight.step (sideTarget, a);
        rotation += (p.rotation - rotation) * a;
        pan += (p.pan - pan) * a;
        panLeft.step (panLeftTarget, a);
        panRight.step (panRightTarget, a);
        fxMix += (fxMixTarget - fxMix) * a;
        // The level glides in decibels: the bands' wideners run in series, and linear
        // glides of levels moving opposite ways multiplied to far above both ends.
        if (logLevel != logLevelTarget)
        {
            logLevel += (logLevelTarget - logLevel) * a;
            if (std::abs (logLevelTarget - logLevel) < levelArrival)
                logLevel = logLevelTarget;
            level = logLevel <= silentLogLevel ? 0.0 : std::exp (logLevel);
        }
        bassGain += (p.bassGain - bassGain) * a;
        delaySamples += (delayTarget - delaySamples) * b;
        sizeMs += (p.sizeMs - sizeMs) * b;

        // Without the split the whole signal takes the high path through the effect and the image
        // controls.
        double lowL = 0.0, lowR = 0.0, highL = L, highR = R;
        if (bass)
        {
            lowL = bassSplit[2].process (bassSplit[0].process (L));
            lowR = bassSplit[3].process (bassSplit[1].process (R));
            highL = bassSplit[6].process (bassSplit[4].process (L));
            highR = bassSplit[7].process (bassSplit[5].process (R));
            if (bassFadeLeft > 0)
            {
                // The old split's weight starts at exactly 1 and falls linearly. Both splits run
                // on the same input throughout, so the new one has settled by the time it is heard
                // alone.
                const double old = (double) bassFadeLeft-- / bassFadeLength;
                lowL += (bassSplitOld[2].process (bassSplitOld[0].process (L)) - lowL) * old;
                lowR += (bassSplitOld[3].process (bassSplitOld[1].process (R)) - lowR) * old;
                highL += (bassSplitOld[6].process (bassSplitOld[4].process (L)) - highL) * old;
                highR += (bassSplitOld[7].process (bassSplitOld[5].process (R)) - highR) * old;
            }
        }

        // Written before the effect reads, so a delay of 0 returns the current sample. The
        // effect's output is not fed back into the line.
        delayL[(size_t) writeIndex] = (float) highL;
        delayR[(size_t) writeIndex] = (float) highR;
        // Compared in float, the type of the stored levels: a movement too small to change the
        // float counts as steady.
        if ((float) level != levelAsWritten)
        {
            levelAsWritten = (float) level;
            levelSteadyFor = 0;
        }
        // Once the level has held for the whole line, every entry already holds it.
        if (levelSteadyFor < size)
        {
            writtenLevel[(size_t) writeIndex] = levelAsWritten;
            ++levelSteadyFor;
        }

        if (p.fxOn || fxMix > 0.000001)
        {
            double fxL = highL, fxR = highR;
            if (fxType == WidenerFx::delay)
            {
                // A positive delay holds back the right channel, a negative one the left.
                const double d = std::min (std::abs (delaySamples), (double) (size - 4));
                if (delaySamples >= 0.0)
                    fxR = readReplay (delayR, d);
                else
                    fxL = readReplay (delayL, d);
            }
            else if (fxType == WidenerFx::expander)
            {
                // Every tap is held inside the line, like every other read.
                for (int t = 0; t < 5; ++t)
                    expanderTaps[t] = std::clamp ((int) std::floor (sizeMs * expanderRatios[t] * fs / 1000.0) - 1,
                                                  0, size - 4);
                // The taps grow with their ratios: the last is the longest.
                const bool tapsAtLevelNow = expanderTaps[4] < levelSteadyFor;
                double sums[2] {};
                for (int c = 0; c < 2; ++c)
                {
                    const auto& line = c == 0 ? delayL : delayR;
                    double t = 0.0;
                    for (int tap = 0; tap < 5; ++tap)
                    {
                        double v = line[(size_t) ((writeIndex - expanderTaps[tap]) & mask)];
                        if (! tapsAtLevelNow)
                            v *= replayShare (expanderTaps[tap]);
                        // Taps alternate in sign at half gain, and replayed material from before a
                        // level change is scaled first.
                        t += (tap % 2 == 0 ? 0.5 : -0.5) * v;
                    }
                    auto& w = warmFilter[c];
                    // Two first-order low-passes in series, each with unity gain at DC. The second
                    // needs the previous stage1, so the memories are updated after both results
                    // are known.
                    const double s1 = w.c0 * (t + w.inPrev) - w.c1 * w.stage1;
                    const double s2 = w.c0 * (s1 + w.stage1) - w.c1 * w.stage2;
                    w.inPrev = t;
                    w.stage1Prev = w.stage1;
                    w.stage1 = s1;
                    w.stage2 = s2;
                    sums[c] = s2;
                }
                // The left side is inverted, so equal input channels give opposite effect signals
                // that cancel in the mono sum.
                fxL = -sums[0];
                fxR = sums[1];
            }
            else
            {
                fxL = shiftRead (0);
                fxR = shiftRead (1);
                grainCounter += 1.0;
                if (grainCounter >= window)
                {
                    // Subtracting the window, not zeroing the counter, keeps the fractional part
                    // and so the average spacing of the moves.
                    grainCounter -= window;
                    realignShift (0);
                    realignShift (1);
                }
            }
            highL += (fxL - highL) * fxMix;
            highR += (fxR - highR) * fxMix;
        }

        writeIndex = (writeIndex + 1) & mask;

        double mid = (highL + highR) * 0.5 * midWeight.gain;
        double side = (highL - highR) * 0.5 * sideWeight.gain;

        if (std::abs (rotation) > 1.0e-9)
        {
            if (rotation != cachedRotation)
            {
                cachedRotation = rotation;
                // Full rotation of 1 gives an angle of -45 degrees: a mid of 1 with no side leaves
                // the left at 0 and the right at about 1.414, with the same total power.
                const double theta = std::asin (std::clamp (-rotation, -1.0, 1.0)) * 0.5;
                rotSin = std::sin (theta);
                rotCos = std::cos (theta);
            }
            // The side has to take its part of the mid before the mid is scaled down in the next
            // step.
            side += rotSin * mid;
            mid *= rotCos;
        }

        double outL = mid + side, outR = mid - side;
        if (panLeft.gain != 1.0 || panRight.gain != 1.0)
        {
            outL *= panLeft.gain;
            outR *= panRight.gain;
        }
        // The bass returns after width, rotation and pan, so it keeps its own stereo position. The
        // level and the fade below still apply to it.
        if (bass)
        {
            outL += bassGain * lowL;
            outR += bassGain * lowR;
        }

        // At fade 0 and level 0.5 the first form still puts out half the input, while the second
        // returns the input unchanged.
        if (levelGlidesWithFade)
        {
            // The fade crossfades the processing alone; the level glides on its own.
            left[i] = (float) (level * (L + (outL - L) * fade));
            right[i] = (float) (level * (R + (outR - R) * fade));
        }
        else
        {
            left[i] = (float) (L + (level * outL - L) * fade);
            right[i] = (float) (R + (level * outR - R) * fade);
        }
    }

    // A non-finite input must not stay in the lines or the memories.
    bool clean = true;
    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
        {
            left[i] = std::isfinite (left[i]) ? left[i] : 0.0f;
            right[i] = std::isfinite (right[i]) ? right[i] : 0.0f;
            clean = false;
        }
    }
    // Replaces a non-finite memory by 0 and reports it; values under 1e-30 are also zeroed,
    // without a report, so that decaying filters do not run into slow denormal numbers.
    auto finiteState = [] (double& s) { if (! std::isfinite (s)) { s = 0.0; return false; } if (std::abs (s) < 1.0e-30) s = 0.0; return true; };
    for (auto* split : { bassSplit, bassSplitOld })
        for (int k = 0; k < 8; ++k)
        {
            // The call stands before the "and" so that it runs for all memories even after one was
            // found bad.
            clean = finiteState (split[k].s1) && clean;
            clean = finiteState (split[k].s2) && clean;
        }
    for (auto& w : warmFilter)
        for (double* s : { &w.inPrev, &w.stage1, &w.stage1Prev, &w.stage2 })
            clean = finiteState (*s) && clean;
    // The lines are long, so they are searched only after a bad output or memory was found.
    if (! clean)
    {
        for (auto* line : { &delayL, &delayR })
            for (auto& v : *line)
                if (! std::isfinite (v))
                    v = 0.0f;
    }
}

void WidenerBand::prepare (double newSampleRate, bool withLines)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // Without lines the widener returns its input untouched, and the difference that process adds
    // is then 0.
    if (withLines)
        widener.prepare (sampleRate);
    else
        widener.releaseLines();
    // With a negative frequency and Q the tolerance test in setFilter cannot pass, so its next
    // call with finite values designs the split for the new rate.
    region = -1;
    frequency = -1.0;
    Q = -1.0;
    splitLeft.clearState();
    splitRight.clearState();
    active = false;
}

// Clears memories but keeps the split's coefficients, so playing can resume without another
// setFilter call.
void WidenerBand::reset() noexcept
{
    splitLeft.clearState();
    splitRight.clearState();
    widener.reset();
}

void WidenerBand::start (bool atFull) noexcept
{
    reset();
    // A start at full is heard at once; otherwise the 20 ms fade brings the widener in. The reset
    // before it makes the next block take its parameters without gliding.
    widener.fade = atFull ? 1.0 : 0.0;
}

void WidenerBand::setFilter (int newRegion, double newFrequency, double q) noexcept
{
    // A non-finite frequency or Q keeps the split as it is.
    if (! std::isfinite (newFrequency) || ! std::isfinite (q))
        return;
    // Changes up to 0.1 percent are ignored, 1 Hz at 1000 Hz. The comparison is with the last
    // design, so a slow drift adds up and gets through in the end.
    if (newRegion == region && std::abs (newFrequency - frequency) <= 0.001 * frequency
        && std::abs (q - Q) <= 0.001 * Q)
        return;
    const int oldRegion = region;
    region = newRegion;
    frequency = newFrequency;
    Q = q;

    const double f = clampDesignFrequency (frequency, sampleRate);
    const double w = 2.0 * pi * f / sampleRate;
    const double cw = std::cos (w);
    BiquadCoeffs c;
    if (region == BandRegion::around)
    {
        c = designUnityBandPass (f, std::max (q, 0.3), sampleRate);
    }
    else
    {
        const double alpha = std::sin (w) / 1.41421356;
        const double a0 = 1.0 + alpha;
        // Second-order Butterworth, low-pass below and high-pass otherwise; q has no influence on
        // these shapes. For the whole region process does not run the filter.
        const double b0 = (region == BandRegion::below ? (1.0 - cw) : (1.0 + cw)) * 0.5 / a0;
        c = { b0, (region == BandRegion::below ? 2.0 : -2.0) * b0, b0, -2.0 * cw / a0, (1.0 - alpha) / a0 };
    }
    // A move whose poles do not follow on from the old ones (a large jump of the band's
    // frequency, which its glide makes in two or three blocks) starts the split afresh:
    // its old memories fed to the new poles rang far above the signal.
    constexpr double largestPoleStep = 0.1;
    // At 48 kHz, a Butterworth split moving from 1000 to 1200 Hz changes a1 by about 0.04 and
    // keeps its memories; moving to 2000 Hz changes it by about 0.18 and clears them.
    if (oldRegion != region || std::abs (c.a1 - splitLeft.c.a1) > largestPoleStep || std::abs (c.a2 - splitLeft.c.a2) > largestPoleStep)
    {
        splitLeft.clearState();
        splitRight.clearState();
    }
    splitLeft.c = splitRight.c = c;
}

// The scratch must hold four times numSamples floats: two channels for the widener to work on and
// two with the band as it was.
void WidenerBand::process (float* left, float* right, int numSamples, const WidenerParams& params, float fadeTarget,
                           float* scratch) noexcept
{
    float* workL = scratch;
    float* workR = scratch + numSamples;
    float* bandL = scratch + 2 * numSamples;
    float* bandR = scratch + 3 * numSamples;
    const bool split = region != BandRegion::whole;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = split ? (float) splitLeft.process (left[i]) : left[i];
        const float r = split ? (float) splitRight.process (right[i]) : right[i];
        workL[i] = bandL[i] = l;
        workR[i] = bandR[i] = r;
    }
    widener.process (workL, workR, numSamples, params, fadeTarget);
    for (int i = 0; i < numSamples; ++i)
    {
        // Adding the change and not the band itself leaves the rest of the spectrum as it was,
        // without needing a matching split. When the widener changes nothing, the signal passes
        // unaltered.
        left[i] += workL[i] - bandL[i];
        right[i] += workR[i] - bandR[i];
        if (! std::isfinite (left[i])) left[i] = 0.0f;
        if (! std::isfinite (right[i])) right[i] = 0.0f;
    }
    // Checked after the block, so a non-finite input cannot live on in the split's memories.
    for (Biquad* s : { &splitLeft, &splitRight })
    {
        if (! std::isfinite (s->s1) || ! std::isfinite (s->s2))
            s->clearState();
        s->flushTiny();
    }
}
