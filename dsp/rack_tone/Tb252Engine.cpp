#include "dsp/rack_tone/Tb252Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Tb252Tables.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>

const float tb252BandHz[Tb252Engine::bandCount] { 51.6f, 139.0f, 337.2f, 817.4f, 2405.2f, 5793.7f, 13432.0f };

namespace
{
    constexpr float pi = 3.14159265358979323846f;
    constexpr int upTaps = 75, downTaps = 51;
    constexpr int downCentre = downTaps / 2;
    constexpr float positiveLimit = 1.567105532f;

    /** storedGain before a band's first design. */
    constexpr float unsetGain = 99.0f;

    /** A band raised by more than this at once is a jump, not a knob's glide. */
    constexpr float bandJumpDb = 3.0f;

    /** Clamped and rounded to 0.1 dB, half away from zero; a gain that is not a number
        counts as 0. */
    float roundedGain (float g) noexcept
    {
        return std::isfinite (g) ? std::round (std::clamp (g, -8.0f, 8.0f) * 10.0f) / 10.0f : 0.0f;
    }

    float curveAt (float a) noexcept
    {
        if (a < 6.0f)
        {
            const double p = (double) a * 1000.0;
            const int i = std::min ((int) p, 5999);
            return (float) (tb252Curve[i] + (tb252Curve[i + 1] - tb252Curve[i]) * (p - i));
        }
        return (float) (((double) a - 6.0) * 0.37765499999942165 + 4.486076355);
    }
}

float tb252Shape (float v) noexcept
{
    const float y = curveAt (std::abs (v));
    return v < 0.0f ? -y : std::min (y, positiveLimit);
}

float tb252AutoTrimDb (const float (&gains)[Tb252Engine::bandCount]) noexcept
{
    float sum = 0.0f;
    for (float g : gains)
        sum += roundedGain (g);
    const float mean = sum / (float) Tb252Engine::bandCount;
    return -std::round (mean * 10.0f) / 10.0f;
}

void tb252Gains (const Tb252Params& p, float (&gains)[Tb252Engine::bandCount]) noexcept
{
    const float g[Tb252Engine::bandCount] { p.tb_50, p.tb_130, p.tb_320, p.tb_800, p.tb_2k, p.tb_5k, p.tb_12k };
    std::copy (g, g + Tb252Engine::bandCount, gains);
}

bool Tb252Engine::Channel::finite() const noexcept
{
    float sum = 0.0f;
    for (float v : in) sum += v;
    for (float v : two) sum += v;
    for (float v : dry) sum += v;
    for (int i = 0; i < bandCount; ++i)
        sum += s1[i] + s2[i];
    return std::isfinite (sum);
}

int Tb252Engine::designBands (const float (&gains)[bandCount]) noexcept
{
    int changed = 0;
    for (int i = 0; i < bandCount; ++i)
    {
        const float g = roundedGain (gains[i]);
        if (g == storedGain[i])
            continue;
        storedGain[i] = g;
        ++changed;
        active[i] = g != 0.0f;
        if (! active[i])
            continue;
        const float a = g <= -100.0f ? 0.0f : std::pow (10.0f, g / 20.0f);
        const int step = std::clamp ((int) std::round (std::abs (g) * 10.0f), 1, 80);
        const float q = tb252QTable[80 * i + step];
        const float w = 2.0f * pi * std::max (tb252BandHz[i], 2.0f) / (float) (2.0 * designRate);
        const float sa = std::sqrt (a), sn = std::sin (w), cs = std::cos (w);
        const float r = sa * sn / (2.0f * q), t = sn / (2.0f * q * sa), u = 1.0f / (1.0f + t);
        section[i] = { (1.0f + r) * u, -2.0f * cs * u, (1.0f - r) * u, -2.0f * cs * u, (1.0f - t) * u };
    }
    if (changed > 0)
    {
        const float trimDb = tb252AutoTrimDb (gains);
        trimGain = trimDb <= -100.0f ? 0.0f : std::pow (10.0f, trimDb / 20.0f);
    }
    return changed;
}

void Tb252Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    mixGlide.reset();
}

void Tb252Engine::process (float* const* channels, int numChannels, int numSamples, const Tb252Params& params,
                           const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (rate == sampleRate))
    {
        // The cache's copies never move; they are looked up once per engine.
        if (minimumUp == nullptr)
        {
            minimumUp = minPhaseKernelForFloat (tb252UpKernel, upTaps).data();
            minimumDown = minPhaseKernelForFloat (tb252DownKernel, downTaps).data();
        }
        sampleRate = rate;
        designRate = rate > 0.0 ? rate : 48000.0;
        // The linear-phase taps laid out for the symmetric sums.
        for (int i = 0; i < 19; ++i)
            upPair[i] = 2.0f * tb252UpKernel[2 * i];
        for (int i = 0; i < 13; ++i)
            downPair[i] = tb252DownKernel[2 * i];
        reset();
        std::fill (std::begin (storedGain), std::end (storedGain), unsetGain);
    }

    float gains[bandCount];
    tb252Gains (params, gains);
    float largestRise = 0.0f;   // dB, of a band's rounded gain since the last block
    for (int i = 0; i < bandCount; ++i)
        if (storedGain[i] < unsetGain)
            largestRise = std::max (largestRise, roundedGain (gains[i]) - storedGain[i]);
    designBands (gains);

    const bool minimum = zeroLatency && minimumUp != nullptr && minimumDown != nullptr;
    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    const double mixStep = ToneMixGlide::stepFor (designRate);
    mixGlide.begin (m);
    // The bands take a new gain at once: a band raised at once by more than a glide's step
    // takes a lowered mix with it at once. On its 10 ms glide a mix lowered from 90 % to
    // 6 % weighed, at nearly the old share, a wet that bands raised 12 dB had made twice
    // as loud (6 dB above both settings).
    if (largestRise > bandJumpDb)
        mixGlide.now = std::min (mixGlide.now, m);
    // The channels run one after the other: each glides its mix from where the block began.
    const ToneMixGlide mixAtStart = mixGlide;

    int activeList[bandCount], activeCount = 0;
    for (int i = 0; i < bandCount; ++i)
        if (active[i])
            activeList[activeCount++] = i;

    for (int c = 0; c < used; ++c)
    {
        auto& st = channel[c];
        float* io = channels[c];
        mixGlide = mixAtStart;

        auto stage = [&] (float v) noexcept {
            float y = tb252Shape (v);
            for (int k = 0; k < activeCount; ++k)
            {
                const int b = activeList[k];
                const Section& s = section[b];
                const float out = s.b0 * y + st.s1[b];
                st.s1[b] = s.b1 * y - s.a1 * out + st.s2[b];
                st.s2[b] = s.b2 * y - s.a2 * out;
                y = out;
            }
            return y * trimGain;
        };

        for (int n = 0; n < numSamples; ++n)
        {
            const float x = io[n];
            inPeak = std::max (inPeak, std::abs (x));

            // Read before write: the sample written 31 samples ago.
            const float delayed = st.dry[st.dryPos];
            st.dry[st.dryPos] = x;
            st.dryPos = st.dryPos + 1 == dryLength ? 0 : st.dryPos + 1;
            const float dry = minimum ? x : delayed;

            st.in[st.inPos] = st.in[st.inPos + 64] = x;
            const float* w = &st.in[st.inPos + 64 - 37];   // the last 38 inputs, oldest first
            st.inPos = (st.inPos + 1) & 63;

            float v0 = 0.0f, v1 = 0.0f;
            if (minimum)
            {
                for (int k = 0; k < 38; ++k)
                    v0 += minimumUp[2 * (37 - k)] * w[k];
                for (int k = 1; k < 38; ++k)
                    v1 += minimumUp[2 * (37 - k) + 1] * w[k];
                v0 *= 2.0f;
                v1 *= 2.0f;
            }
            else
            {
                for (int i = 0; i < 19; ++i)
                    v0 += upPair[i] * (w[i] + w[37 - i]);
                v1 = w[37 - 18];   // the centre tap, 0.5 x 2
            }

            // The first doubled-rate sample completes the decimator's window.
            st.two[st.twoPos] = st.two[st.twoPos + 64] = stage (v0);
            const float* d = &st.two[st.twoPos + 64 - 50];   // the last 51, oldest first
            st.twoPos = (st.twoPos + 1) & 63;
            float wet = 0.0f;
            if (minimum)
            {
                for (int k = 0; k < downTaps; ++k)
                    wet += minimumDown[50 - k] * d[k];
            }
            else
            {
                for (int i = 0; i < 13; ++i)
                    wet += downPair[i] * (d[2 * i] + d[50 - 2 * i]);
                wet += 0.5f * d[downCentre];
            }
            st.two[st.twoPos] = st.two[st.twoPos + 64] = stage (v1);
            st.twoPos = (st.twoPos + 1) & 63;

            outPeak = std::max (outPeak, std::abs (wet));
            io[n] = toneMixSample (dry, (double) wet, mixGlide.next (m, mixStep), inRamp[n], false);
        }

        if (! st.finite())
            st = Channel {};
    }
}
