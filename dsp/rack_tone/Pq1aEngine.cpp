/*
 * Runs the PQ-1A in place on host blocks and supplies the resampling filters it plays through.
 * Filter sets are built on request under a lock, and prepare fetches both flavours so that a block
 * only picks a pointer. processBlock glides the knobs, redesigns the network in steps of up to 16
 * samples, then sends each sample through runChain with model as its core and mixes the result
 * with the dry signal. A switch move uses both design slots, one fading in while the other plays
 * out. reset arms the first block to start at its settings without a glide.
 */
#include "dsp/rack_tone/Pq1aEngine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Pq1aKernels.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
    /** Interpolator phases of an n-tap kernel: even taps (doubled) and odd taps (doubled). */
    void interpolatorPhases (Pq1aFir& even, Pq1aFir& odd, const double* k, int n, bool linear)
    {
        even = odd = Pq1aFir {};
        const int phase = (n + 1) / 2;
        // Each output sample meets only every other tap of the kernel, so the taps are doubled to
        // keep the level.
        for (int j = 0; j < phase; ++j)
            even.taps[j] = 2.0 * k[2 * j];
        even.count = phase;
        even.folded = linear;
        if (linear)
        {
            // A half-band's odd phase is its centre tap alone.
            const int c = (n - 1) / 2;
            // The odd phase's entry j stands for tap 2 * j + 1, so the centre must have an odd
            // index: 219 taps give c = 109 and entry 54, as 2 * 54 + 1 = 109.
            odd.extraIndex = (c - 1) / 2;
            odd.extraTap = 2.0 * k[c];
        }
        else
        {
            // A minimum-phase kernel has neither symmetry nor zero taps to rely on, so the odd
            // phase runs in full: 219 taps split into 110 even and 109 odd ones.
            odd.count = n / 2;
            for (int j = 0; j < odd.count; ++j)
                odd.taps[j] = 2.0 * k[2 * j + 1];
        }
    }

    void decimator (Pq1aFir& f, const double* k, int n, bool linear, bool halfBand)
    {
        f = Pq1aFir {};
        if (linear && halfBand)
        {
            // Stride 2 visits the even taps, and the centre at its odd index comes in as the extra
            // tap. With 39 taps that is 20 even ones, folded into 10 multiplies, plus entry 19.
            const int c = (n - 1) / 2;
            f.count = (n + 1) / 2;
            f.stride = 2;
            f.folded = true;
            for (int i = 0; i < f.count; ++i)
                f.taps[i] = k[2 * i];
            f.extraIndex = c;
            f.extraTap = k[c];
        }
        else
        {
            f.count = n;
            f.folded = linear;
            // A folded run reads taps up to the middle and mirrors the window for the rest, so 511
            // taps need 256 stored. The count stays at the full length because the mirrored index
            // is worked out from it.
            const int stored = linear ? (n + 1) / 2 : n;
            for (int i = 0; i < stored; ++i)
                f.taps[i] = k[i];
        }
    }

    // A set is not written again once its flag is up, so engines read it through the returned
    // pointer without taking setLock.
    Pq1aFirSet sets[4][2];
    bool built[4][2] {};
    std::mutex setLock;

    void buildSet (Pq1aFirSet& s, const Pq1aClassKernels& k, bool minimum)
    {
        const bool linear = ! minimum;
        // The helpers copy the taps into the set, so the pointer returned here is needed only
        // while the set is being built.
        auto kernel = [minimum] (const double* table, int n) {
            return minimum ? minPhaseKernelFor (table, n).data() : table;
        };
        const double* a = kernel (k.stageA, k.stageATaps);
        interpolatorPhases (s.upAEven, s.upAOdd, a, k.stageATaps, linear);
        decimator (s.downA, a, k.stageATaps, linear, true);
        s.upALength = (k.stageATaps + 1) / 2;
        s.downALength = k.stageATaps;
        // Without a second stage both B lengths stay 0, which prepare has to allow for.
        if (k.stageB != nullptr)
        {
            const double* b = kernel (k.stageB, k.stageBTaps);
            interpolatorPhases (s.upBEven, s.upBOdd, b, k.stageBTaps, linear);
            decimator (s.downB, b, k.stageBTaps, linear, true);
            s.upBLength = (k.stageBTaps + 1) / 2;
            s.downBLength = k.stageBTaps;
        }
        decimator (s.edge, kernel (k.bandEdge, k.bandEdgeTaps), k.bandEdgeTaps, linear, false);
        s.edgeLength = k.bandEdgeTaps;
    }
}

const Pq1aFirSet* pq1aFirSet (int rateClass, bool minimumPhase)
{
    if (rateClass < 0 || rateClass > 3)
        return nullptr;
    const std::lock_guard<std::mutex> guard (setLock);
    const int m = minimumPhase ? 1 : 0;
    if (! built[rateClass][m])
    {
        // The flag goes up only after the build has returned: if building throws, the next request
        // starts it afresh.
        buildSet (sets[rateClass][m], pq1aClassKernels (rateClass), minimumPhase);
        built[rateClass][m] = true;
    }
    return &sets[rateClass][m];
}

int pq1aLatencySamples (double sampleRate) noexcept
{
    // Uses the same fallback rate and class choice as prepare, so the figure matches the engine's
    // own latency. It does not look at zeroLatency.
    return pq1aClassKernels (nearestRateClass4 (sampleRate > 0.0 ? sampleRate : 48000.0)).latency;
}

void Pq1aEngine::prepare (double rate)
{
    // A NaN rate fails the comparison as well and becomes 48 kHz.
    sampleRate = rate > 0.0 ? rate : 48000.0;
    rateClass = nearestRateClass4 (sampleRate);
    const auto& k = pq1aClassKernels (rateClass);
    factor = k.factor;
    latency = k.latency;
    oversampledRate = factor * sampleRate;
    // Both flavours are fetched now because fetching may lock and build, while zeroLatency can
    // then be followed from block to block.
    linearSet = pq1aFirSet (rateClass, false);
    minimumSet = pq1aFirSet (rateClass, true);
    set = linearSet;
    if (linearSet != nullptr)
    {
        // The lengths fit both flavours, whose tap counts are equal. A line needs a length of at
        // least 1, since push wraps to length - 1 and a length of 0 would index entry -1.
        upA.length = linearSet->upALength;
        upB.length = std::max (1, linearSet->upBLength);
        downB.length = std::max (1, linearSet->downBLength);
        downA.length = linearSet->downALength;
        edge.length = linearSet->edgeLength;
    }
    reset();
}

// Leaves the line positions alone, as the two channels share them and the other one may still be
// playing.
void Pq1aEngine::clearChannel (int c) noexcept
{
    upA.clearChannel (c);
    upB.clearChannel (c);
    downB.clearChannel (c);
    downA.clearChannel (c);
    edge.clearChannel (c);
    circuit[c][0] = circuit[c][1] = Pq1aCircuitState {};
    outPath[c] = Pq1aOutState {};
    std::fill (std::begin (dry[c]), std::end (dry[c]), 0.0f);
    dryIndex[c] = 0;
}

void Pq1aEngine::reset() noexcept
{
    clearChannel (0);
    clearChannel (1);
    upA.pos = upB.pos = downB.pos = downA.pos = edge.pos = 0;
    firstBlock = true;
    mixGlide.reset();
    crossfade = 1.0;
    crossfadeStep = 0.0;
    active = 0;
    // Knobs lie in 0..1 and switches start at 0, so -1 matches no real setting.
    std::fill (std::begin (designedKnobs), std::end (designedKnobs), -1.0);
    std::fill (std::begin (designedSwitches), std::end (designedSwitches), -1);
}

void Pq1aEngine::process (float* const* channels, int numChannels, int numSamples, const Pq1aParams& params,
                          const float* inRamp, float mix) noexcept
{
    if (! (sampleRate > 0.0))
        prepare (48000.0);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    if (std::clamp (numChannels, 1, 2) == 2)
        processBlock<2> (channels, numSamples, params, inRamp, m);
    else
        processBlock<1> (channels, numSamples, params, inRamp, m);
}

template <int C>
void Pq1aEngine::processBlock (float* const* channels, int numSamples, const Pq1aParams& p, const float* inRamp, double mix) noexcept
{
    // Knob values of 0..10 become 0..1, so 9.6 gives 0.96; a NaN or infinity counts as 0.
    auto knob = [] (float v) { return std::isfinite (v) ? std::clamp ((double) v * 0.1, 0.0, 1.0) : 0.0; };
    const double target[5] { knob (p.pq_lfb), knob (p.pq_lfa), knob (p.pq_hfb), knob (p.pq_hfq), knob (p.pq_hfa) };
    const int switches[3] { std::clamp (p.pq_lff, 0, 3), std::clamp (p.pq_hff, 0, 6), std::clamp (p.pq_hfaf, 0, 2) };

    if (firstBlock)
    {
        std::copy (std::begin (target), std::end (target), std::begin (smoothed));
        eqInMix = p.pq_in ? 1.0 : 0.0;
    }

    const bool minimum = zeroLatency && rateClass >= 0 && minimumSet != nullptr;
    set = minimum ? minimumSet : linearSet;
    // The minimum-phase set plays against an undelayed dry signal; the linear one needs the dry
    // signal held back by the latency.
    const int dryDelay = ! minimum && latency > 0 ? latency : 0;

    const double a = std::exp (-1.0 / (0.012 * sampleRate));
    const double period = 1.0 / oversampledRate;
    const double fadeStep = 1.0 / (0.02 * sampleRate);
    const double mixStep = ToneMixGlide::stepFor (sampleRate);
    mixGlide.begin (mix);

    auto designSlot = [&] (int slot, const int* sw) {
        pq1aDesignCircuit (design[slot], smoothed[0], smoothed[1], smoothed[2], smoothed[3], smoothed[4],
                           sw[0], sw[1], sw[2], period);
    };
    auto rememberKnobs = [&] { std::copy (std::begin (smoothed), std::end (smoothed), std::begin (designedKnobs)); };
    auto rememberSwitches = [&] { std::copy (switches, switches + 3, std::begin (designedSwitches)); };

    for (int start = 0; start < numSamples; start += 16)
    {
        const int n = std::min (16, numSamples - start);
        // One move equals n single-sample steps of the 12 ms glide, so a shorter last step keeps
        // the same speed. At 48 kHz 16 samples move a knob about 2.7 % of the way.
        const double move = 1.0 - std::pow (a, (double) n);
        for (int k = 0; k < 5; ++k)
            smoothed[k] += (target[k] - smoothed[k]) * move;

        const bool switchMoved = ! std::equal (switches, switches + 3, designedSwitches);
        bool knobMoved = false;
        // Compares with the knobs last designed for, so a slow glide adds up until it passes the
        // threshold.
        for (int k = 0; k < 5; ++k)
            knobMoved = knobMoved || std::abs (smoothed[k] - designedKnobs[k]) > 1e-7;

        if (firstBlock)
        {
            designSlot (active, switches);
            rememberKnobs();
            rememberSwitches();
        }
        else if (switchMoved && crossfade >= 1.0)
        {
            // A switch moved during a crossfade gets here once the fade is over, because
            // designedSwitches still holds the old setting. That setting must be saved before
            // rememberSwitches overwrites it.
            const int next = 1 - active;
            std::copy (std::begin (designedSwitches), std::end (designedSwitches), std::begin (fadingSwitches));
            designSlot (next, switches);
            // The new slot takes over the running network's state, so it does not start from
            // silence in the middle of a signal.
            for (int c = 0; c < 2; ++c)
                circuit[c][next] = circuit[c][active];
            active = next;
            crossfade = 0.0;
            // The step is per oversampled tick but is applied once per host sample, times the
            // factor: at 48 kHz and 4x that is 4 / 4800, or 1200 host samples for 25 ms.
            crossfadeStep = 1.0 / (0.025 * oversampledRate);
            rememberKnobs();
            rememberSwitches();
        }
        else if (knobMoved)
        {
            if (crossfade < 1.0)
            {
                designSlot (active, designedSwitches);   // the new switches wait for the crossfade
                // The design fading out follows the knobs too, under its own switches: left
                // at the knobs of the switch move, a 9.8 HF boost turned down to 1.4 still
                // played from it for its 25 ms while the mix rose from 16 % to 100 % (6 dB
                // over both settings).
                designSlot (1 - active, fadingSwitches);
            }
            else
            {
                designSlot (active, switches);
                rememberSwitches();
            }
            rememberKnobs();
        }
        // Cleared inside the loop, so an empty block leaves the snap to the next block that has
        // samples.
        firstBlock = false;

        for (int i = start; i < start + n; ++i)
        {
            eqInMix = std::clamp (eqInMix + (p.pq_in ? fadeStep : -fadeStep), 0.0, 1.0);
            // The network on its way out still plays what its old setting gave it, which a
            // low mix may have left unheard: a mix raised over it waits until it is out
            // (raised from 1.4 % to 78 % as "EQ In" switched off, the mix weighed a 9.6 HF
            // boost at the new share, 6 dB above both settings).
            const bool networkLeaving = ! p.pq_in && eqInMix > 0.0;
            const double mixNow = mixGlide.next (networkLeaving ? std::min (mix, mixGlide.now) : mix, mixStep);
            double x[2];
            for (int c = 0; c < C; ++c)
                x[c] = channels[c][i];
            runChain<C> (x, [this] (double* s) { model<C> (s); });
            const float ramp = inRamp != nullptr ? inRamp[i] : 1.0f;
            for (int c = 0; c < C; ++c)
            {
                // Read again from the channel because runChain has replaced x with the wet value.
                const float in = channels[c][i];
                float d = in;
                if (dryDelay > 0)
                {
                    // Reading the slot before writing it gives a delay of exactly dryDelay
                    // samples.
                    d = dry[c][dryIndex[c]];
                    dry[c][dryIndex[c]] = in;
                    dryIndex[c] = dryIndex[c] + 1 < dryDelay ? dryIndex[c] + 1 : 0;
                }
                channels[c][i] = toneMixSample (d, x[c], mixNow, ramp, false);
            }
            if (crossfade < 1.0)
                crossfade = std::min (1.0, crossfade + factor * crossfadeStep);
        }
    }

    // The circuit's output feeds back through yPrev, so a NaN there would stay for good. Only the
    // affected channel is cleared, and the design remains in use.
    for (int c = 0; c < C; ++c)
        if (! std::isfinite (circuit[c][active].yPrev))
            clearChannel (c);
}
