#include "dsp/rack_tone/Ox15Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
    constexpr double monitorClipFrom = 1.2;   // the input monitor's soft clip starts here
    constexpr int hissResponseLength = 1024;

    int decimationFor (double fs) noexcept
    {
        return fs >= 240000.0 ? 4 : (fs >= 120000.0 ? 2 : 1);
    }

    int nearestRateSet (const OxtbIndex& t, double coreRate) noexcept
    {
        int best = 0;
        for (int i = 1; i < t.rateSetCount; ++i)
            if (std::abs (std::log (t.sets[i].rate / coreRate)) < std::abs (std::log (t.sets[best].rate / coreRate)))
                best = i;
        return best;
    }

    /** Dot product in four interleaved partial sums: without them every product waits
        for the previous addition, and the stages' taps are most of the core's work. */
    double dot (const double* a, const double* b, int n) noexcept
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
            s2 += a[i + 2] * b[i + 2];
            s3 += a[i + 3] * b[i + 3];
        }
        for (; i < n; ++i)
            s0 += a[i] * b[i];
        return (s0 + s1) + (s2 + s3);
    }
}

//==============================================================================
void Ox15FirStage::allocate (int maxTaps)
{
    const int taps = std::max (maxTaps, 1);
    const int half = (taps + 1) / 2;
    evenReversed.assign ((size_t) half, 0.0);
    oddReversed.assign ((size_t) half, 0.0);
    fullReversed.assign ((size_t) taps, 0.0);
    for (int c = 0; c < 2; ++c)
    {
        lowHistory[c].assign ((size_t) (2 * half), 0.0);
        highHistory[c].assign ((size_t) (2 * taps), 0.0);
    }
    n = h = 0;
}

void Ox15FirStage::setKernel (const float* taps, int count) noexcept
{
    n = std::clamp (count, 0, (int) fullReversed.size());
    h = (n + 1) / 2;
    if (taps == nullptr)
        n = h = 0;
    for (int j = 0; j < h; ++j)
    {
        const int even = 2 * (h - 1 - j), odd = even + 1;
        evenReversed[(size_t) j] = even < n ? taps[even] : 0.0;
        oddReversed[(size_t) j] = odd < n ? taps[odd] : 0.0;   // odd taps past the kernel are skipped
    }
    for (int j = 0; j < n; ++j)
        fullReversed[(size_t) j] = taps[n - 1 - j];
    clear();
}

void Ox15FirStage::clear() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (lowHistory[c].begin(), lowHistory[c].end(), 0.0);
        std::fill (highHistory[c].begin(), highHistory[c].end(), 0.0);
        lowPos[c] = highPos[c] = 0;
    }
}

void Ox15FirStage::interpolate (int c, double u, double& first, double& second) noexcept
{
    if (h == 0)
    {
        first = second = 0.0;
        return;
    }
    double* ring = lowHistory[c].data();
    int& pos = lowPos[c];
    ring[pos] = ring[pos + h] = u;
    const double* window = ring + pos + 1;   // the last h inputs, oldest first
    first = dot (evenReversed.data(), window, h);
    second = dot (oddReversed.data(), window, h);
    pos = pos + 1 == h ? 0 : pos + 1;
}

double Ox15FirStage::decimate (int c, double p0, double p1) noexcept
{
    if (n == 0)
        return 0.0;
    double* ring = highHistory[c].data();
    int& pos = highPos[c];
    ring[pos] = ring[pos + n] = p0;
    const double y = 0.5 * dot (fullReversed.data(), ring + pos + 1, n);
    pos = pos + 1 == n ? 0 : pos + 1;
    ring[pos] = ring[pos + n] = p1;
    pos = pos + 1 == n ? 0 : pos + 1;
    return y;
}

//==============================================================================
int ox15LatencySamples (const OxtbIndex& t, double rate) noexcept
{
    if (! t.valid || t.rateSetCount <= 0)
        return 0;
    const double fs = rate > 0.0 ? rate : 48000.0;
    const int levels = decimationFor (fs) == 4 ? 2 : (decimationFor (fs) == 2 ? 1 : 0);
    const auto& set = t.sets[nearestRateSet (t, fs / decimationFor (fs))];

    // The record and playback responses' bulk delay, the 2x stage both ways (half its
    // length in core samples) and, at 4x, the 4x stage both ways (a quarter of its length).
    int samples = 2 * set.bulkDelay + (t.kernelALength - 1) / 2 + (set.oversamplingFactor == 4 ? (t.kernelBLength - 1) / 4 : 0);
    // Each halving of the host rate: twice the level below, the stage both ways and the
    // one sample a pair waits for its second half.
    for (int l = 0; l < levels; ++l)
        samples = 2 * samples + (t.kernelALength - 1) + 1;
    return samples;
}

int ox15LatencySamples (double rate) noexcept
{
    return ox15LatencySamples (oxtbTables(), rate);
}

double ox15CurveAt (const OxtbCurve& c, double a) noexcept
{
    const int nc = c.coefficientCount, nk = c.knotCount;
    const int lastSpan = std::min (nc - 1, nk - 5);
    if (c.knots == nullptr || c.coefficients == nullptr || lastSpan < 3)
        return a;
    const float* t = c.knots;
    const double x = std::max (std::min (std::abs (a), (double) c.domainEnd), (double) t[3]);

    int l = 3;
    while (l < lastSpan && x >= t[l + 1])
        ++l;

    double d[4];
    for (int j = 0; j < 4; ++j)
        d[j] = c.coefficients[std::clamp (j + l - 3, 0, nc - 1)];
    for (int r = 1; r <= 3; ++r)
        for (int j = 3; j >= r; --j)
        {
            const int i = j + l - 3;
            const double span = (double) t[i + 4 - r] - (double) t[i];
            const double alpha = span == 0.0 ? 0.0 : (x - t[i]) / span;
            d[j] = (1.0 - alpha) * d[j - 1] + alpha * d[j];
        }
    return std::copysign (d[3], a);
}

double ox15TableCurveAt (const OxtbIndex& tb, double a) noexcept
{
    const double m = std::abs (a);
    if (m < monitorClipFrom || tb.tableRows < 2 || tb.tableX == nullptr)
        return a;
    const int rows = tb.tableRows;
    const float* X = tb.tableX;
    const float* Y = tb.tableY;
    const float* S = tb.tableSlope;
    const double v = std::min (m, (double) X[rows - 1]);
    int l = 0;
    while (l + 1 <= rows - 2 && X[l + 1] <= v)
        ++l;
    const double d = (double) X[l + 1] - (double) X[l];
    const double t = d > 0.0 ? (v - X[l]) / d : 0.0;
    const double t2 = t * t, t3 = t2 * t;
    const double T = (2 * t3 - 3 * t2 + 1) * Y[l] + (t3 - 2 * t2 + t) * d * S[l] + (-2 * t3 + 3 * t2) * Y[l + 1]
                     + (t3 - t2) * d * S[l + 1];
    return std::copysign (T, a);
}

double ox15Noise (std::uint32_t& state) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        sum += (double) state * 2.3283064365386963e-10;   // 2^-32
    }
    return (sum - 2.0) * 1.7320508075688772;
}

//==============================================================================
void Ox15Engine::prepare (double sampleRate)
{
    prepare (sampleRate, oxtbTables());
}

void Ox15Engine::prepare (double sampleRate, const OxtbIndex& tableSet)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    hostRate = fs;
    decimation = decimationFor (fs);
    coreRate = fs / decimation;
    tables = &tableSet;
    prepared = false;
    if (! tables->valid || tables->rateSetCount <= 0)
        return;

    rateSet = nearestRateSet (*tables, coreRate);
    const auto& set = tables->sets[rateSet];
    convolvers[0].prepare (set.irLength);
    convolvers[1].prepare (set.irLength);
    convolvers[2].prepare (hissResponseLength);
    firStages[0].allocate (tables->kernelALength);
    firStages[1].allocate (tables->kernelBLength);
    firStages[2].allocate (tables->kernelALength);
    firStages[3].allocate (tables->kernelALength);
    clipStage.allocate (tables->kernelBLength);

    latency = ox15LatencySamples (*tables, fs);
    for (auto& line : dryDelay)
        line.assign ((size_t) latency + 4, 0.0);
    mixDelay.assign ((size_t) latency + 4, 0.0);
    wetDelay.assign ((size_t) latency + 4, 0.0);
    smoothing = 1.0 - std::exp (-1.0 / (hostRate * 0.01));
    prepared = true;

    // With "Rack Zero Delay" already on, the new rate's stages and responses are the
    // minimum-phase ones from the start.
    setZeroLatency (zeroLatency);
    reset();
}

void Ox15Engine::reset() noexcept
{
    for (auto& c : convolvers)
        c.reset();
    for (auto& s : firStages)
        s.clear();
    clipStage.clear();
    clipStageLive = false;
    for (auto& l : levels)
        l = LevelState {};
    for (auto& line : dryDelay)
        std::fill (line.begin(), line.end(), 0.0);
    dryPosition = 0;
    saturationDb = 0.0f;
    firstBlock = true;
    weights.reset();
    fadingFrom = -1;
    takeUpLeft = 0;
}

void Ox15Engine::startTakeUp() noexcept
{
    // From the stand-in only: copies found at a first block have nothing to take over.
    takeUpSamples = standInPlayed ? std::max (1, (int) std::floor (takeUpSeconds * hostRate)) : 0;
    takeUpLeft = takeUpSamples;
    standInPlayed = false;
}

namespace
{
    std::atomic<const Ox15MinimumPhase*> publishedMinimumPhase { nullptr };
}

void ox15PublishMinimumPhase()
{
    static std::once_flag once;
    std::call_once (once, [] {
        const auto& t = oxtbTables();
        if (! t.valid)
            return;
        auto minimum = [] (const float* table, int n) -> const float* {
            if (table == nullptr || n <= 0)
                return nullptr;
            const auto& k = minPhaseKernelForFloat (table, n);
            return k.size() == (size_t) n ? k.data() : nullptr;
        };
        static Ox15MinimumPhase set;
        set.kernelA = minimum (t.kernelA, t.kernelALength);
        set.kernelB = minimum (t.kernelB, t.kernelBLength);
        for (int s = 0; s < t.rateSetCount; ++s)
        {
            const auto& rs = t.sets[s];
            for (int i = 0; i < 5; ++i)
                set.firstIr[s][i] = minimum (rs.firstIr[i], rs.irLength);
            for (int i = 0; i < 4; ++i)
                set.secondIr[s][i] = minimum (rs.secondIr[i], rs.irLength);
        }
        publishedMinimumPhase.store (&set, std::memory_order_release);
    });
}

const Ox15MinimumPhase* ox15MinimumPhase() noexcept
{
    return publishedMinimumPhase.load (std::memory_order_acquire);
}

void Ox15Engine::resolveKernels() noexcept
{
    const auto& t = *tables;
    const auto& set = t.sets[rateSet];
    // The copies belong to the embedded tables only; another table set plays plainly.
    const bool embedded = tables == &oxtbTables();
    const Ox15MinimumPhase* m = embedded ? ox15MinimumPhase() : nullptr;
    minimumPhaseInUse = zeroLatency && m != nullptr && m->kernelA != nullptr && m->kernelB != nullptr;
    for (int i = 0; i < ox15Variants && minimumPhaseInUse; ++i)
        minimumPhaseInUse = m->firstIr[rateSet][i] != nullptr && (i == ox15InputMonitor || m->secondIr[rateSet][i] != nullptr);
    minimumPending = zeroLatency && ! minimumPhaseInUse && embedded;

    kernelA = minimumPhaseInUse ? m->kernelA : t.kernelA;
    kernelB = minimumPhaseInUse ? m->kernelB : t.kernelB;
    for (int i = 0; i < ox15Variants; ++i)
        firstIr[i] = minimumPhaseInUse ? m->firstIr[rateSet][i] : set.firstIr[i];
    for (int i = 0; i < ox15TapeVariants; ++i)
        secondIr[i] = minimumPhaseInUse ? m->secondIr[rateSet][i] : set.secondIr[i];

    firStages[0].setKernel (kernelA, t.kernelALength);
    firStages[1].setKernel (kernelB, t.kernelBLength);
    firStages[2].setKernel (kernelA, t.kernelALength);
    firStages[3].setKernel (kernelA, t.kernelALength);
    clipStage.setKernel (kernelB, t.kernelBLength);
    clipStageLive = false;
    variant = -1;
}

void Ox15Engine::setZeroLatency (bool on) noexcept
{
    zeroLatency = on;
    minimumPhaseInUse = minimumPending = false;
    if (tables == nullptr || ! tables->valid || convolvers[0].partitions() == 0)
        return;
    resolveKernels();
    reset();
}

void Ox15Engine::loadVariant (int v, bool crossfade) noexcept
{
    const auto& set = tables->sets[rateSet];
    const int L = set.irLength;
    const int fade = crossfade ? (int) (coreRate * 0.02) : 0;

    auto loadMono = [] (Dl88Convolver& conv, const float* source, int length, int crossfadeSamples) {
        const int count = std::min (length, conv.stagingSize());
        float* staging = conv.stagingLeft();
        if (source != nullptr)
            std::copy (source, source + count, staging);
        else
            std::fill (staging, staging + count, 0.0f);
        conv.load (count, false, crossfadeSamples);
    };

    loadMono (convolvers[0], firstIr[std::clamp (v, 0, ox15InputMonitor)], L, fade);
    if (v < ox15TapeVariants)
        loadMono (convolvers[1], secondIr[v], L, fade);
    else
    {
        // The input monitor plays back through a pure delay of the responses' bulk delay.
        const int count = std::min (L, convolvers[1].stagingSize());
        float* staging = convolvers[1].stagingLeft();
        std::fill (staging, staging + count, 0.0f);
        const int at = minimumPhaseInUse ? 0 : std::clamp (set.bulkDelay, 0, std::max (count - 1, 0));
        if (count > 0)
            staging[at] = 1.0f;
        convolvers[1].load (count, false, fade);
    }
    if (v < ox15TapeVariants)
    {
        const auto& g = set.noise[v];
        loadMono (convolvers[2], g.response, g.length, 0);
    }
    fadingFrom = fade > 0 && variant >= 0 ? variant : -1;
    variant = v;
}

double Ox15Engine::curve (double a, double c) noexcept
{
    const auto& curves = tables->curves;
    auto shaped = [&] (int v) { return v < ox15TapeVariants ? ox15CurveAt (curves[v], a) : a + c; };
    const double z = shaped (variant);
    if (variant < ox15TapeVariants && std::abs (a) > 0.01)
        saturationRatio = std::max (saturationRatio, std::abs (a) / std::max (std::abs (z), 1e-9));
    if (fadingFrom < 0)
        return z;
    // Each variant shapes the same sample its own way: the monitor's share is its clipped
    // input, the tape's its curve of the unclipped one. Shaping the mix of the two instead
    // let a share of the loud, unclipped input through the monitor's straight path in the
    // middle of the fade, tens of decibels above either.
    return fadeWeight * z + (1.0 - fadeWeight) * shaped (fadingFrom);
}

void Ox15Engine::processCore (const double* x, double* y) noexcept
{
    const auto& t = *tables;
    const auto& set = t.sets[rateSet];
    const int n = channelsUsed;
    const double k = t.cubicCoefficient;

    // The share of the new variant in this frame: the record response's crossfade position.
    if (fadingFrom >= 0 && ! convolvers[0].isCrossfading())
        fadingFrom = -1;
    fadeWeight = fadingFrom >= 0 ? (double) convolvers[0].fadePosition() : 1.0;
    const bool monitorPlays = variant == ox15InputMonitor || fadingFrom == ox15InputMonitor;
    const bool tapeCurve = variant < ox15TapeVariants || (fadingFrom >= 0 && fadingFrom < ox15TapeVariants);
    const bool fourTimes = set.oversamplingFactor == 4;
    if (clipStageLive && ! (monitorPlays && fourTimes))
    {
        clipStage.clear();
        clipStageLive = false;
    }
    else if (! clipStageLive && monitorPlays && fourTimes)
    {
        // The monitor comes in: its clip's interpolator starts with the clip of the inputs
        // the 4x stage holds, else its share would play them unclipped for the kernel's
        // length.
        clipStage.takeLowHistory (firStages[1], [&t] (double u) { return ox15TableCurveAt (t, u) - u; });
        clipStageLive = true;
    }

    double f[2] {};
    for (int c = 0; c < n; ++c)
    {
        double e = inGain * x[c];
        e = e + k * e * e * e;
        f[c] = convolvers[0].processSample (c, (float) e);
    }
    convolvers[0].advance (n);

    for (int c = 0; c < n; ++c)
    {
        double a0, a1;
        firStages[0].interpolate (c, f[c], a0, a1);
        // What the monitor's clip takes off (or adds to) each 2x sample; zero below 1.2.
        const double c0 = monitorPlays ? ox15TableCurveAt (t, a0) - a0 : 0.0;
        const double c1 = monitorPlays ? ox15TableCurveAt (t, a1) - a1 : 0.0;
        if (fourTimes)
        {
            double b[4], r[4] {};
            firStages[1].interpolate (c, a0, b[0], b[1]);
            firStages[1].interpolate (c, a1, b[2], b[3]);
            if (monitorPlays)
            {
                clipStage.interpolate (c, c0, r[0], r[1]);
                clipStage.interpolate (c, c1, r[2], r[3]);
            }
            if (tapeCurve)
                for (int j = 0; j < 4; ++j)
                    b[j] = curve (b[j], r[j]);
            else
                for (int j = 0; j < 4; ++j)
                    b[j] += r[j];
            a0 = firStages[1].decimate (c, b[0], b[1]);
            a1 = firStages[1].decimate (c, b[2], b[3]);
        }
        else if (tapeCurve)
        {
            a0 = curve (a0, c0);
            a1 = curve (a1, c1);
        }
        else
        {
            a0 += c0;
            a1 += c1;
        }
        const double tapeOut = firStages[0].decimate (c, a0, a1);
        y[c] = convolvers[1].processSample (c, (float) tapeOut);
    }
    convolvers[1].advance (n);

    if (variant < ox15TapeVariants && ! hissMuted)
    {
        const auto& g = set.noise[variant];
        const double o = ox15Noise (noiseState[0]), s = ox15Noise (noiseState[1]);
        const float h0 = convolvers[2].processSample (0, (float) (g.mixB * s + g.mixA * o));
        const float h1 = convolvers[2].processSample (1, (float) (g.mixA * o - g.mixB * s));
        y[0] += h0;
        if (n == 2)
            y[1] += h1;
        convolvers[2].advance (2);
    }
}

void Ox15Engine::processLevel (int level, const double* x, double* y) noexcept
{
    if (level == 0)
    {
        processCore (x, y);
        return;
    }
    auto& l = levels[level - 1];
    auto& stage = firStages[level == 1 ? 2 : 3];
    const int n = channelsUsed;
    if (! l.second)
    {
        for (int c = 0; c < n; ++c)
        {
            l.storedInput[c] = x[c];
            y[c] = l.storedOutput[c];
        }
        l.second = true;
        return;
    }
    double low[2] {}, lowOut[2] {};
    for (int c = 0; c < n; ++c)
        low[c] = stage.decimate (c, l.storedInput[c], x[c]);
    processLevel (level - 1, low, lowOut);
    for (int c = 0; c < n; ++c)
        stage.interpolate (c, lowOut[c], y[c], l.storedOutput[c]);
    l.second = false;
}

void Ox15Engine::process (float* const* channels, int numChannels, int numSamples, const Ox15Params& p,
                          const float* inRamp, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! prepared || tables == nullptr || ! tables->valid || convolvers[0].partitions() == 0)
        return;
    channelsUsed = std::clamp (numChannels, 1, 2);
    const int n = channelsUsed;

    if (minimumPending)
    {
        if (ox15MinimumPhase() == nullptr)
        {
            // Zero delay asked for before its minimum-phase responses exist (the timer makes
            // them, never this thread): the input passes undelayed and untouched meanwhile.
            for (int c = 0; c < n; ++c)
                for (int i = 0; i < numSamples; ++i)
                {
                    const float a = std::abs (channels[c][i]);
                    inPeak = std::max (inPeak, a);
                    outPeak = std::max (outPeak, a);
                }
            standInPlayed = true;
            return;
        }
        resolveKernels();
        reset();
        startTakeUp();
    }
    standInPlayed = false;

    const int v = p.ox_path ? (p.ox_eq ? 1 : 0) + (p.ox_ips ? 0 : 2) : ox15InputMonitor;
    if (v != variant)
        loadVariant (v, variant >= 0 && ! firstBlock);
    hissMuted = p.ox_nr;

    inTarget = std::pow (10.0, std::clamp ((double) p.ox_in, -12.0, 24.0) / 20.0);
    outTarget = std::pow (10.0, std::clamp ((double) p.ox_out, -24.0, 12.0) / 20.0);
    if (firstBlock)
    {
        inGain = inTarget;
        outGain = outTarget;
        firstBlock = false;
    }
    saturationRatio = 0.0;

    const int level = decimation == 4 ? 2 : (decimation == 2 ? 1 : 0);
    const int length = (int) dryDelay[0].size();
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    if (! weights.started)
    {
        std::fill (mixDelay.begin(), mixDelay.end(), 1.0 - m);
        std::fill (wetDelay.begin(), wetDelay.end(), m * outTarget);
    }
    weights.begin (1.0 - m, m * outTarget, ToneBlendGlide::Shape::decibels);
    // The gains glide in decibels, a fall in 2 ms and a rise in 10 ms: an input lowered
    // tens of decibels at the pace of a mix raised with it still drove the tape hard while
    // the wet path came up, 8 dB above both settings.
    const double fall = 1.0 - std::exp (-1.0 / (0.002 * (hostRate > 0.0 ? hostRate : 48000.0)));

    for (int i = 0; i < numSamples; ++i)
    {
        inGain = toneGlideGain (inGain, inTarget, inTarget < inGain ? fall : smoothing);
        outGain = toneGlideGain (outGain, outTarget, outTarget < outGain ? fall : smoothing);   // the meter's
        weights.next (weights.wetRising() ? smoothing : fall);
        double x[2] {}, y[2] {};
        for (int c = 0; c < n; ++c)
        {
            x[c] = channels[c][i];
            inPeak = std::max (inPeak, std::abs (channels[c][i]));
        }
        processLevel (level, x, y);

        const int readPos = dryPosition + 4 >= length ? dryPosition + 4 - length : dryPosition + 4;
        // The mix a latency ago, with the input the wet heard now was made from: taken at
        // once, a mix raised over an input lowered in the same change weighed the wet the
        // old, hot input had made for the whole latency (6 dB over both settings).
        mixDelay[(size_t) dryPosition] = weights.dry;
        wetDelay[(size_t) dryPosition] = weights.wet;
        const double dryHeard = minimumPhaseInUse ? weights.dry : mixDelay[(size_t) readPos];
        const double wetHeard = minimumPhaseInUse ? weights.wet : wetDelay[(size_t) readPos];
        // The stand-in passed the input as it came, which is also what this path plays
        // with the IN fade at zero: the take-up's share scales the fade.
        double share = (double) inRamp[i];
        if (takeUpLeft > 0)
            share *= 1.0 - (double) --takeUpLeft / (double) takeUpSamples;
        for (int c = 0; c < n; ++c)
        {
            dryDelay[c][(size_t) dryPosition] = x[c];
            const double dry = minimumPhaseInUse ? x[c] : dryDelay[c][(size_t) readPos];
            const double out = dry + share * (wetHeard * y[c] + dryHeard * dry - dry);
            const float o = (float) out;
            channels[c][i] = std::isfinite (o) ? o : 0.0f;
            outPeak = std::max (outPeak, (float) std::abs (y[c] * outGain));
        }
        dryPosition = dryPosition + 1 == length ? 0 : dryPosition + 1;
    }

    saturationDb = saturationRatio > 1.0 ? (float) (20.0 * std::log10 (saturationRatio)) : 0.0f;
}
