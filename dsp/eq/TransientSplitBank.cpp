/*
 * Splits a signal into a transient and a tonal part and mixes them back with a gain and an
 * equaliser for either. Band detectors drive fast and slow envelopes; control updates compare
 * these, turn the result into a mask per band and the masks into gains of a chain of peaking
 * sections. What passes the chain is the transient part, and the input minus that is the tonal
 * part. In process, detection and filtering alternate over short stretches paced by a shared
 * control counter. prepare builds the tables that the rest relies on, and process resets the
 * running state when a value leaves its bounds.
 */
#include "dsp/eq/TransientSplitBank.h"

#include "dsp/eq/SmallOrderStatistics.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double ln10 = 2.30258509299404568402;
    constexpr int numBands = TransientSplitBank::numBands;
    constexpr double sectionQ = 2.5;
    constexpr double detectorDamping = 1.0 / 3.0;   // Q 3: the band-pass peaks at 3
    constexpr float stateBound = 1.0e15f;           // far beyond any programme level

    // Two doubles, or four floats, in one vector register (scalar code where the target
    // has none).
    typedef double DoublePair __attribute__ ((vector_size (16)));
    typedef float Float4 __attribute__ ((vector_size (16)));

    bool within (double v, double bound) noexcept { return std::abs (v) <= bound; }   // false for NaN
}

// A is the square root of the centre gain: at -12 dB it is 0.501, and the output, the input plus
// gain times the band pass, comes to A squared = 0.251 at the centre. At 0 dB A is exactly 1 and
// gain is 0, so the section returns its input. g is the tangent that prepare stores in warp.
TransientSplitBank::Section TransientSplitBank::peakingSection (double gainDb, double g) const noexcept
{
    const double A = gainDb == 0.0 ? 1.0 : std::exp (gainDb * (ln10 / 40.0));   // 10^(G / 40)
    const double k = 1.0 / (sectionQ * A);
    Section s;
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
    s.gain = (A * A - 1.0) * k;
    s.gainDb = gainDb;
    // The same filter with v1, v2 and v3 substituted into the state updates.
    s.s11 = 2.0 * s.a1 - 1.0;
    s.s12 = -2.0 * s.a2;
    s.s21 = 2.0 * s.a2;
    s.s22 = 1.0 - 2.0 * s.a3;
    s.in1 = 2.0 * s.a2;
    s.in2 = 2.0 * s.a3;
    s.direct = 1.0 + s.gain * s.a2;
    s.out1 = s.gain * s.a1;
    s.out2 = -s.gain * s.a2;
    return s;
}

void TransientSplitBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const double fs = sampleRate;
    transientGlide.prepare (fs, DecibelGlide::gainSeconds);
    tonalGlide.prepare (fs, DecibelGlide::gainSeconds);

    // 1. Bands geometric from 30 Hz to the top band.
    const double top = std::min (0.42 * fs, 16000.0);
    // The bands are equal steps in ratio, and dividing by 31 puts the last one on top. At 48 kHz
    // top is 16000 and neighbours lie a factor of 1.22 apart; at 32 kHz the other limit takes over
    // with 13440, which keeps the tangent short of its pole at fs / 2.
    for (int i = 0; i < numBands; ++i)
    {
        centre[(size_t) i] = 30.0 * std::pow (top / 30.0, i / 31.0);
        warp[(size_t) i] = std::tan (pi * centre[(size_t) i] / fs);
    }

    // 2.-3. Envelope and detector coefficients.
    for (int i = 0; i < numBands; ++i)
    {
        const double fc = centre[(size_t) i];
        // The fast envelope decays over one period of the band, but no faster than 1.5 ms, a floor
        // that holds above 667 Hz. The slow one rises over 4 periods or 50 ms and falls over 6
        // periods or 80 ms, whichever is longer, so that low bands do not follow the wave itself.
        fastDecay[(size_t) i] = (float) std::exp (-1.0 / (std::max (1.0 / fc, 0.0015) * fs));
        slowRise[(size_t) i] = (float) (1.0 - std::exp (-1.0 / (std::max (4.0 / fc, 0.05) * fs)));
        slowFall[(size_t) i] = (float) (1.0 - std::exp (-1.0 / (std::max (6.0 / fc, 0.08) * fs)));

        const double g = warp[(size_t) i];
        const double a1 = 1.0 / (1.0 + g * (g + detectorDamping));
        for (int d : { i, i + numBands })
        {
            detA1[(size_t) d] = (float) a1;
            detA2[(size_t) d] = (float) (g * a1);
            detA3[(size_t) d] = (float) (g * g * a1);
        }
    }

    // 4. How much a -12 dB section at band j lowers the level at centre k, in units of 12 dB.
    const double A = std::pow (10.0, -0.3);
    double m[numBands][2 * numBands] {};
    for (int k = 0; k < numBands; ++k)
    {
        // s is the bilinear variable scaled to section j's centre. Where k equals j it is the
        // imaginary unit, h comes to A squared, or -12 dB, and the entry is 1; elsewhere the entry
        // tells how far section j reaches into band k.
        const auto z = std::polar (1.0, 2.0 * pi * centre[(size_t) k] / fs);
        for (int j = 0; j < numBands; ++j)
        {
            const auto s = (z - 1.0) / (warp[(size_t) j] * (z + 1.0));
            const auto h = (s * s + (A / sectionQ) * s + 1.0) / (s * s + (1.0 / (sectionQ * A)) * s + 1.0);
            m[k][j] = 20.0 * std::log10 (std::abs (h) + 1.0e-30) / -12.0;
        }
        m[k][numBands + k] = 1.0;
    }

    // 5. Inversion by row reduction beside an identity, with partial pivoting.
    for (int col = 0; col < numBands; ++col)
    {
        // The largest entry left in the column becomes the pivot, to limit rounding error. A
        // column with next to nothing in it is skipped, since dividing by so small a pivot would
        // blow up the row.
        int pivot = col;
        for (int r = col + 1; r < numBands; ++r)
            if (std::abs (m[r][col]) > std::abs (m[pivot][col]))
                pivot = r;
        if (std::abs (m[pivot][col]) < 1.0e-12)
            continue;
        if (pivot != col)
            for (int c = 0; c < 2 * numBands; ++c)
                std::swap (m[pivot][c], m[col][c]);
        const double p = m[col][col];
        for (int c = 0; c < 2 * numBands; ++c)
            m[col][c] /= p;
        for (int r = 0; r < numBands; ++r)
        {
            if (r == col || m[r][col] == 0.0)
                continue;
            const double f = m[r][col];
            for (int c = 0; c < 2 * numBands; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    // The right half now holds the inverse. It is kept by rows and by columns, as
    // solveSectionGains adds up whole columns; an entry that is not finite becomes 0 and cannot
    // spread into the gains.
    for (int r = 0; r < numBands; ++r)
        for (int c = 0; c < numBands; ++c)
        {
            const double v = m[r][numBands + c];
            inverse[(size_t) r][(size_t) c] = inverseByColumn[(size_t) c][(size_t) r] = std::isfinite (v) ? v : 0.0;
        }

    // The map bins each band averages: half a band spacing either side of its centre.
    const double d = std::pow (2.0, std::log2 (centre[numBands - 1] / centre[0]) * 0.5 / 31.0);
    for (int a = 0; a < numBands; ++a)
    {
        // Map bins are fs / 1024 apart, and bin 0 is left out. At 48 kHz band 0 spans 0.58 to 0.71
        // and reads bin 1 alone, while the 16 kHz band reads bins 308 to 378.
        const int first = std::max (1, (int) std::floor (centre[(size_t) a] / d * 1024.0 / fs));
        firstBin[(size_t) a] = first;
        lastBin[(size_t) a] = std::min (std::max (first, (int) std::ceil (centre[(size_t) a] * d * 1024.0 / fs)), mapBins - 1);
    }
    for (auto& v : lastMap)
        v.assign ((size_t) mapBins, 0.0f);

    reset();
}

// Runs at the end of prepare and again from process, so it must leave the tables alone. It reads
// warp, which prepare has to fill first.
void TransientSplitBank::reset() noexcept
{
    for (auto& s : channelState)
        clear (s);
    detIc1.fill (0.0f);
    detIc2.fill (0.0f);
    detMagnitude.fill (0.0f);
    fastEnvelope.fill (0.0f);
    slowEnvelope.fill (0.0f);
    onsetReference.fill (0.0f);
    maskHold.fill (0.0);
    smoothedMask.fill (0.0);
    for (int b = 0; b < numBands; ++b)
    {
        const auto transparent = peakingSection (0.0, warp[(size_t) b]);
        splitSections[(size_t) b] = transientSections[(size_t) b] = tonalSections[(size_t) b] = transparent;
    }
    transientGainsDb.fill (0.0);
    transientCount = tonalCount = 0;
    // The user sections were just made transparent, and the -1 makes updateUserSet build them
    // again even from a map that has not changed.
    mapChecksum = { -1.0, -1.0 };
    lastMapPresent = { false, false };
    smoothedTransientGain = smoothedTonalGain = 1.0;
    transientGlide.jumpTo (1.0);
    tonalGlide.jumpTo (1.0);
    controlCounter = 0;
    firstBlock = true;
    transientShare = 0.0f;
}

// Neighbouring sections overlap, so giving them the band targets directly would cut too deep. The
// inverse of the overlap matrix times the targets gives section gains whose combined effect comes
// close to them, as far as dB levels scale with gain. The clamp holds back the extremes that very
// uneven targets can ask for.
void TransientSplitBank::solveSectionGains (const double* targets, double* gains) const noexcept
{
    // Each section's sum still adds in band order; the sections are summed side by side.
    double sum[numBands] {};
    for (int j = 0; j < numBands; ++j)
    {
        const double t = targets[j];
        const auto& column = inverseByColumn[(size_t) j];
        for (int c = 0; c < numBands; ++c)
            sum[c] += column[(size_t) c] * t;
    }
    for (int c = 0; c < numBands; ++c)
        gains[c] = std::clamp (sum[c], -72.0, 12.0);
}

//==============================================================================
void TransientSplitBank::process (float* const* channels, int numChannels, int numSamples,
                                  const TransientSplitParams& rawParams,
                                  const float* transientMap, const float* tonalMap) noexcept
{
    if (sampleRate <= 0.0)
        return;
    numChannels = std::clamp (numChannels, 1, 2);
    const auto params = finiteSplitParams (rawParams);

    updateUserSections (transientMap, tonalMap);

    const double targetT = params.neutral ? 1.0 : params.transientGain;
    const double targetR = params.neutral ? 1.0 : params.tonalGain;
    if (firstBlock)
    {
        transientGlide.jumpTo (targetT);
        tonalGlide.jumpTo (targetR);
        firstBlock = false;
    }
    transientGlide.setTarget (targetT);
    tonalGlide.setTarget (targetR);

    const float* in0 = channels[0];
    const float* in1 = numChannels > 1 ? channels[1] : channels[0];

    int i = 0;
    while (i < numSamples)
    {
        // The counter lives on between calls, so a block may end inside a stretch and the next one
        // goes on without new masks. The two gains are read here and held until the next update.
        if (controlCounter == 0)
        {
            updateMasks (params);
            smoothedTransientGain = transientGlide.gain();
            smoothedTonalGain = tonalGlide.gain();
        }

        // Detection runs sample by sample up to the next control update; the sections then
        // filter that stretch with the coefficients it was heard with.
        const int start = i;
        // Four detectors or bands to a vector: groups 0..7 watch channel 0, 8..15 channel 1.
        constexpr int groups = numBands / 4;
        Float4 ic1[2 * groups], ic2[2 * groups], mag[2 * groups], da1[2 * groups], da2[2 * groups], da3[2 * groups];
        Float4 fast[groups], slow[groups], reference[groups], decay[groups], rise[groups], fall[groups];
        std::memcpy (ic1, detIc1.data(), sizeof ic1);
        std::memcpy (ic2, detIc2.data(), sizeof ic2);
        std::memcpy (da1, detA1.data(), sizeof da1);
        std::memcpy (da2, detA2.data(), sizeof da2);
        std::memcpy (da3, detA3.data(), sizeof da3);
        std::memcpy (fast, fastEnvelope.data(), sizeof fast);
        std::memcpy (slow, slowEnvelope.data(), sizeof slow);
        std::memcpy (decay, fastDecay.data(), sizeof decay);
        std::memcpy (rise, slowRise.data(), sizeof rise);
        std::memcpy (fall, slowFall.data(), sizeof fall);
        std::memcpy (reference, onsetReference.data(), sizeof reference);
        const Float4 two = { 2.0f, 2.0f, 2.0f, 2.0f }, third = { 3.0f, 3.0f, 3.0f, 3.0f };
        const Float4 tiny = { 1.0e-6f, 1.0e-6f, 1.0e-6f, 1.0e-6f };
        // An onset is an envelope past twice its value at the last mask update, 6 dB up. The small
        // offset keeps near silence from counting. The doubled copy is not written back, so
        // onsetReference keeps the plain value.
        for (auto& r : reference)
            r = two * r + tiny;
        do
        {
            // Comes back to 0 after controlPeriod samples and ends the loop, so that a stretch
            // fits the buffers of that length in filterSegment.
            controlCounter = (controlCounter + 1) % controlPeriod;
            const float x0 = in0[i], x1 = in1[i];
            const Float4 v0 = { x0, x0, x0, x0 }, v1s = { x1, x1, x1, x1 };
            for (int d = 0; d < 2 * groups; ++d)
            {
                const Float4 x = d < groups ? v0 : v1s;
                const Float4 v3 = x - ic2[d];
                const Float4 v1 = da1[d] * ic1[d] + da2[d] * v3;
                const Float4 v2 = ic2[d] + da2[d] * ic1[d] + da3[d] * v3;
                ic1[d] = two * v1 - ic1[d];
                ic2[d] = two * v2 - ic2[d];
                mag[d] = v1 < 0.0f ? -v1 : v1;
            }

            Float4 onsets = {};
            for (int b = 0; b < groups; ++b)
            {
                const Float4 m = mag[b] > mag[b + groups] ? mag[b] : mag[b + groups];
                // The division takes out the detectors' peak of 3. The fast envelope jumps to a
                // new peak at once and decays in between, and the slow one follows it.
                const Float4 decayed = fast[b] * decay[b], held = m / third;
                const Float4 f = decayed > held ? decayed : held;
                const Float4 rate = f > slow[b] ? rise[b] : fall[b];
                slow[b] += (f - slow[b]) * rate;
                fast[b] = f;
                onsets += f > reference[b] ? Float4 { 1.0f, 1.0f, 1.0f, 1.0f } : Float4 {};
            }
            const bool onset = onsets[0] + onsets[1] + onsets[2] + onsets[3] > 0.0f;
            // A sudden rise ends the stretch early, so that the masks answer it at once and not at
            // the end of the period. Counts 0 and 1 are passed over: the stretch is ending anyway,
            // or has just begun with fresh masks.
            if (onset && controlCounter > 1)
                controlCounter = 0;
            ++i;
        }
        while (controlCounter != 0 && i < numSamples);
        std::memcpy (detIc1.data(), ic1, sizeof ic1);
        std::memcpy (detIc2.data(), ic2, sizeof ic2);
        std::memcpy (detMagnitude.data(), mag, sizeof mag);
        std::memcpy (fastEnvelope.data(), fast, sizeof fast);
        std::memcpy (slowEnvelope.data(), slow, sizeof slow);

        // Detection must have read the whole stretch by now, since the output is written over the
        // input.
        filterSegment (channels, numChannels, start, i - start, params.neutral);
        transientGlide.advance (i - start);
        tonalGlide.advance (i - start);
    }

    // A non-finite or overloaded state anywhere starts the engine again; the tables stay.
    if (! statesWithinBounds())
        reset();
}

void TransientSplitBank::filterSegment (float* const* channels, int numChannels, int start, int length,
                                        bool neutral) noexcept
{
    using State = std::array<double, numBands> ChannelState::*;

    // One section over the stretch for one channel, in its state-space form: each state
    // update is one multiply and one add away from the previous state.
    auto runMono = [length] (const Section& s, ChannelState& a, int band, State m1, State m2, double* x)
    {
        const double s11 = s.s11, s12 = s.s12, s21 = s.s21, s22 = s.s22, in1 = s.in1, in2 = s.in2;
        const double direct = s.direct, out1 = s.out1, out2 = s.out2;
        double i1 = (a.*m1)[(size_t) band], i2 = (a.*m2)[(size_t) band];
        for (int n = 0; n < length; ++n)
        {
            const double in = x[n];
            x[n] = (direct * in + out2 * i2) + out1 * i1;
            // Both new states are built from the old pair, so i1 must not be replaced before next2
            // is known.
            const double next1 = (in1 * in + s12 * i2) + s11 * i1;
            const double next2 = (in2 * in + s21 * i1) + s22 * i2;
            i1 = next1;
            i2 = next2;
        }
        (a.*m1)[(size_t) band] = i1;
        (a.*m2)[(size_t) band] = i2;
    };

    // The same for both channels at once, as the two lanes of one vector:
    // x[n] = { left[n], right[n] }.
    auto runPair = [length] (const Section& s, ChannelState& a, ChannelState& b, int band, State m1, State m2,
                             DoublePair* x)
    {
        const DoublePair s11 = { s.s11, s.s11 }, s12 = { s.s12, s.s12 }, s21 = { s.s21, s.s21 }, s22 = { s.s22, s.s22 };
        const DoublePair in1 = { s.in1, s.in1 }, in2 = { s.in2, s.in2 };
        const DoublePair direct = { s.direct, s.direct }, out1 = { s.out1, s.out1 }, out2 = { s.out2, s.out2 };
        DoublePair i1 = { (a.*m1)[(size_t) band], (b.*m1)[(size_t) band] };
        DoublePair i2 = { (a.*m2)[(size_t) band], (b.*m2)[(size_t) band] };
        for (int n = 0; n < length; ++n)
        {
            const DoublePair in = x[n];
            x[n] = (direct * in + out2 * i2) + out1 * i1;
            const DoublePair next1 = (in1 * in + s12 * i2) + s11 * i1;
            const DoublePair next2 = (in2 * in + s21 * i1) + s22 * i2;
            i1 = next1;
            i2 = next2;
        }
        (a.*m1)[(size_t) band] = i1[0]; (b.*m1)[(size_t) band] = i1[1];
        (a.*m2)[(size_t) band] = i2[0]; (b.*m2)[(size_t) band] = i2[1];
    };

    // T: the input through the split sections; R = x - T; then each part through its
    // listed user sections.
    double t[2][controlPeriod], r[2][controlPeriod];
    if (numChannels == 2)
    {
        DoublePair pt[controlPeriod], pr[controlPeriod];
        for (int n = 0; n < length; ++n)
            pt[n] = DoublePair { channels[0][start + n], channels[1][start + n] };
        for (int b = 0; b < numBands; ++b)
            runPair (splitSections[(size_t) b], channelState[0], channelState[1], b,
                     &ChannelState::split1, &ChannelState::split2, pt);
        // The channels still hold the input here, as output is written last. Taking the difference
        // instead of a second filter makes the two parts add up to the input whatever the split
        // sections do.
        for (int n = 0; n < length; ++n)
            pr[n] = DoublePair { channels[0][start + n], channels[1][start + n] } - pt[n];
        // Sections at 0 dB are missing from the list, as they would pass the signal unchanged.
        for (int l = 0; l < transientCount; ++l)
            runPair (transientSections[(size_t) sectionList[0][(size_t) l]], channelState[0], channelState[1],
                     sectionList[0][(size_t) l], &ChannelState::transient1, &ChannelState::transient2, pt);
        for (int l = 0; l < tonalCount; ++l)
            runPair (tonalSections[(size_t) sectionList[1][(size_t) l]], channelState[0], channelState[1],
                     sectionList[1][(size_t) l], &ChannelState::tonal1, &ChannelState::tonal2, pr);
        for (int n = 0; n < length; ++n)
            for (int c = 0; c < 2; ++c)
            {
                t[c][n] = pt[n][c];
                r[c][n] = pr[n][c];
            }
    }
    else
    {
        auto& st = channelState[0];
        for (int n = 0; n < length; ++n)
            t[0][n] = channels[0][start + n];
        for (int b = 0; b < numBands; ++b)
            runMono (splitSections[(size_t) b], st, b, &ChannelState::split1, &ChannelState::split2, t[0]);
        for (int n = 0; n < length; ++n)
            r[0][n] = (double) channels[0][start + n] - t[0][n];
        for (int l = 0; l < transientCount; ++l)
            runMono (transientSections[(size_t) sectionList[0][(size_t) l]], st, sectionList[0][(size_t) l],
                     &ChannelState::transient1, &ChannelState::transient2, t[0]);
        for (int l = 0; l < tonalCount; ++l)
            runMono (tonalSections[(size_t) sectionList[1][(size_t) l]], st, sectionList[1][(size_t) l],
                     &ChannelState::tonal1, &ChannelState::tonal2, r[0]);
    }

    if (neutral)
        return;   // the parts run on, so that leaving neutral does not jump
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = channels[c] + start;
        for (int n = 0; n < length; ++n)
        {
            const float y = (float) (t[c][n] * smoothedTransientGain + r[c][n] * smoothedTonalGain);
            out[n] = std::isfinite (y) ? y : 0.0f;
        }
    }
}

//==============================================================================
void TransientSplitBank::updateMasks (const TransientSplitParams& params) noexcept
{
    const double hopTime = controlPeriod / sampleRate;
    const double s = std::clamp ((double) params.separation, 0.0, 1.0);
    // Separation sets how far an attack must stand above the tonal level. The factor runs from 1
    // to 3, and the weight, 2^(4s - 2), from 0.25 through 1 at s = 0.5 to 4; higher values leave
    // less in the transient part.
    const double thresholdFactor = 2.0 * s + 1.0;
    const double tonalWeight = std::pow (std::pow (2.0, 2.0 * (s - 0.5)), 2.0);
    // The hold fades with a time constant of 4 ms at a decay of 0 and 254 ms at 1. A smoothing
    // time of 0.05 ms or less releases in one step, which also avoids a division by 0.
    const double holdCoeff = std::exp (-hopTime / (0.25 * params.decay * params.decay + 0.004));
    const double releaseCoeff = params.smoothingMs > 0.05f ? 1.0 - std::exp (-hopTime / (params.smoothingMs / 1000.0)) : 1.0;

    double targets[numBands];
    bool allZero = true;
    double energy = 0.0, transientEnergy = 0.0;
    for (int i = 0; i < numBands; ++i)
    {
        // 1. Lower quartile of the fast envelopes 3 to 8 bands away.
        float scratch[12];
        // Six neighbours on either side fill the 12 slots; band 0 has 6 in all. The two nearest on
        // each side are left out, since a tone in this band also reaches their detectors.
        int count = 0;
        for (int k = i - 8; k <= i + 8; ++k)
            if (k >= 0 && k < numBands && std::abs (k - i) >= 3)
                scratch[count++] = fastEnvelope[(size_t) k];
        const double f = count > 0 ? smallstats::smallest (scratch, count, count / 4) : 0.0;

        // 2.-3. Mask from the fast (attack) and slow (tonal) envelopes.
        const double a = fastEnvelope[(size_t) i];
        onsetReference[(size_t) i] = fastEnvelope[(size_t) i];
        const float hf = slowEnvelope[(size_t) i];
        const double h = hf;
        double mask;
        // Below about -90 dB there is no tonal level worth comparing with, so the mask hands the
        // band to the transient part.
        if (h < 3.0e-5)
            mask = 1.0;
        else
        {
            // At s = 0.5 a steady tone has a close to h, the difference is negative and d falls to
            // f, which is small when the neighbours are quiet, so the mask is near 0. A hit with a
            // = 5h and a small f gives d = 3h and a mask of 9 / (9 + 1) = 0.9. Energy spread over
            // the neighbours lifts f and with it the mask.
            const double d = std::max ({ a - h * thresholdFactor, 0.0, f });
            const double den = d * d + tonalWeight * h * h;
            mask = den > 1.0e-24 ? d * d / den : 0.0;
        }

        // 4. Hold, instant rise, smoothed release.
        double& hold = maskHold[(size_t) i];
        hold = std::max (hold * holdCoeff, mask);
        double& sm = smoothedMask[(size_t) i];
        sm = hold > sm ? hold : sm + (hold - sm) * releaseCoeff;

        // 5.-6. Band target and energies.
        const double g = std::clamp (sm, 0.001, 1.0);
        targets[i] = g >= 0.9999 ? 0.0 : (20.0 / ln10) * std::log (g);   // 20 log10 G
        allZero = allZero && targets[i] == 0.0;
        const double h2 = (double) (hf * hf);
        transientEnergy += g * g * h2;
        energy += h2;
    }

    double gains[numBands] {};
    if (! allZero)
        solveSectionGains (targets, gains);
    for (int c = 0; c < numBands; ++c)
    {
        const double gain = std::abs (gains[c]) < 1.0e-6 ? 0.0 : gains[c];
        // The section's memories run on under the new coefficients.
        if (gain != splitSections[(size_t) c].gainDb)
            splitSections[(size_t) c] = peakingSection (gain, warp[(size_t) c]);
    }

    // Near silence the ratio means little, so the share keeps its last value; otherwise it moves 5
    // % of the way per update.
    if (energy > 1.0e-14 && std::isfinite (energy) && std::isfinite (transientEnergy))
        transientShare += (float) ((transientEnergy / energy - transientShare) * 0.05);
}

void TransientSplitBank::updateUserSections (const float* transientMap, const float* tonalMap) noexcept
{
    updateUserSet (0, transientMap);
    updateUserSet (1, tonalMap);
}

void TransientSplitBank::updateUserSet (int which, const float* map) noexcept
{
    // A map identical to the last one seen gives the same checksum: nothing to redo.
    auto& seen = lastMap[(size_t) which];
    const bool present = map != nullptr;
    if (present == lastMapPresent[(size_t) which] && mapChecksum[(size_t) which] != -1.0
        && (! present || std::equal (map, map + mapBins, seen.begin())))
        return;
    lastMapPresent[(size_t) which] = present;
    if (present)
        std::copy (map, map + mapBins, seen.begin());

    // 1. Band values: the mean level of the map's bins around each band.
    double values[numBands] {};
    if (present)
        for (int a = 0; a < numBands; ++a)
        {
            double sum = 0.0;
            const int first = firstBin[(size_t) a], last = lastBin[(size_t) a];
            // Bins are averaged in dB, with a floor of -120 dB so that an empty bin does not give
            // minus infinity.
            for (int bin = first; bin <= last; ++bin)
                sum += 20.0 * std::log10 (std::max ((double) map[bin], 1.0e-6));
            values[a] = sum / (last - first + 1);
        }

    // 2. Checksum.
    double checksum = 0.0;
    // A band's position enters the sum, so swapping two different values changes it. An equal
    // checksum leaves the sections as they are, even if single bins of the map moved.
    for (int a = 0; a < numBands; ++a)
        checksum = values[a] * (a + 1) + checksum * 1.000003;
    if (checksum == mapChecksum[(size_t) which])
        return;
    mapChecksum[(size_t) which] = checksum;

    // 3. Section gains, when any band asks for more than 0.01 dB.
    double gains[numBands] {};
    bool any = false;
    for (double v : values)
        any = any || std::abs (v) > 0.01;
    if (any)
        solveSectionGains (values, gains);

    // 4. Sections and the list of those that run.
    auto& sections = which == 0 ? transientSections : tonalSections;
    auto& list = sectionList[(size_t) which];
    int& count = which == 0 ? transientCount : tonalCount;
    // Noted before the list is overwritten below, to tell sections that join from those already
    // running.
    bool wasListed[numBands] {};
    for (int l = 0; l < count; ++l)
        wasListed[list[(size_t) l]] = true;

    int newCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        const double gain = std::abs (gains[b]) < 0.03 ? 0.0 : gains[b];
        sections[(size_t) b] = peakingSection (gain, warp[(size_t) b]);
        if (which == 0)
            transientGainsDb[(size_t) b] = gain;
        if (gain != 0.0)
        {
            list[(size_t) newCount++] = b;
            // A section off the list does not run and its memories go stale, so one that joins
            // starts from rest. One that stays keeps its memories, since clearing them would cause
            // a jump.
            if (! wasListed[b])
                for (auto& st : channelState)
                {
                    auto& s1 = which == 0 ? st.transient1 : st.tonal1;
                    auto& s2 = which == 0 ? st.transient2 : st.tonal2;
                    s1[(size_t) b] = s2[(size_t) b] = 0.0;
                }
        }
    }
    count = newCount;
}

// NaN fails the comparison in within, so one test covers it and overload alike. Masks do not
// exceed 1 in normal running, which makes 2 a roomy limit. One bad value is enough for process to
// reset the engine.
bool TransientSplitBank::statesWithinBounds() const noexcept
{
    bool ok = within (smoothedTransientGain, 1.0e6) && within (smoothedTonalGain, 1.0e6);
    for (int d = 0; d < 2 * numBands; ++d)
        ok = ok && within (detIc1[(size_t) d], stateBound) && within (detIc2[(size_t) d], stateBound);
    for (int b = 0; b < numBands; ++b)
        ok = ok && within (fastEnvelope[(size_t) b], stateBound) && within (slowEnvelope[(size_t) b], stateBound)
                && within (maskHold[(size_t) b], 2.0) && within (smoothedMask[(size_t) b], 2.0);
    for (const auto& st : channelState)
        for (const auto* a : { &st.split1, &st.split2, &st.transient1, &st.transient2, &st.tonal1, &st.tonal2 })
            for (double v : *a)
                ok = ok && within (v, stateBound);
    return ok;
}
