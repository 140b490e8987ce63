/*
 * Runs on the chunk's channels in place, after first letting the link sums refresh so that the
 * modulated controls are current. Both bank blocks gather their parameters into a BankControls,
 * pass through bankStageAmount for timing, range and channel mode, then process with one instance
 * or a pair. Each then publishes its reduction as a modulation source between 0 and 1. Signals
 * meant for the views are copied before a block overwrites them and pushed to the analysis rings,
 * only while the view is on.
 */
#include "processor/ChunkRoad.h"

#include "dsp/eq/MidSide.h"

// The global blocks after the bands, on the whole chunk: resonance control, unmask (with
// the side chain and the side-chain view's captures) and the bands' saturation (with the
// saturation view's captures).

using namespace chunkroad;

namespace
{
    /** How a peaking-bank block runs on a stereo signal: one instance on both channels,
        or one per channel of the mid/side or left/right pair. */
    namespace BankChannels
    {
        // The values double as the range given to paramChoice, so they must stay contiguous from
        // linked to leftRight.
        enum : int
        {
            linked = 0,
            midSide = 1,
            leftRight = 2
        };
    }

    /** One peaking-bank block's controls and the modulation targets that move them. */
    struct BankControls
    {
        ParameterCache::Value on, amount, automatic, attack, release, low, high, mode;
        int amountTarget, attackTarget, releaseTarget, lowTarget, highTarget;
        float defaultAttackMs, defaultReleaseMs;
    };

    BankControls resonanceControls (const ParameterCache::Spectral& s) noexcept
    {
        // The initialiser is positional: its order must follow the members of BankControls, as two
        // swapped entries of the same type would still compile.
        return { s.resOn,
                 s.resAmount,
                 s.resAuto,
                 s.resAtt,
                 s.resRel,
                 s.resLo,
                 s.resHi,
                 s.resMode,
                 modtarget::resonanceAmount,
                 modtarget::resonanceAttack,
                 modtarget::resonanceRelease,
                 modtarget::resonanceLow,
                 modtarget::resonanceHigh,
                 5.0f,
                 80.0f };
    }

    BankControls unmaskControls (const ParameterCache::Spectral& s) noexcept
    {
        // Same order as in resonanceControls, but with longer fallback times: 10 and 150 ms
        // instead of 5 and 80.
        return { s.maskOn,
                 s.maskAmount,
                 s.maskAuto,
                 s.maskAtt,
                 s.maskRel,
                 s.maskLo,
                 s.maskHi,
                 s.maskMode,
                 modtarget::unmaskAmount,
                 modtarget::unmaskAttack,
                 modtarget::unmaskRelease,
                 modtarget::unmaskLow,
                 modtarget::unmaskHigh,
                 10.0f,
                 150.0f };
    }

    /** The common head of both blocks: the modulated timing and range into both
        instances, and the channel mode, which changes only once both instances have
        settled (they start again then, and the block is held at amount 0 until then).
        Returns the block's amount, 0..1. */
    template<typename Bank, typename Modulated>
    float bankStageAmount (std::array<Bank, 2>& banks, int& runningMode, const BankControls& k, bool on, int numCh,
                           Modulated&& modulated) noexcept
    {
        // The control is a percentage and is clamped after modulation: 50 gives 0.5, and 130
        // reached through a link gives 1. A block that is off gets 0 but still has its timing and
        // range set below.
        float amount = on ? juce::jlimit (0.0f, 1.0f, modulated (k.amountTarget, paramValue (k.amount, 50.0f)) * 0.01f) : 0.0f;
        for (auto& b : banks)
        {
            b.setTiming (paramOn (k.automatic, true), modulated (k.attackTarget, paramValue (k.attack, k.defaultAttackMs)),
                         modulated (k.releaseTarget, paramValue (k.release, k.defaultReleaseMs)));
            b.setRange (modulated (k.lowTarget, paramValue (k.low, 20.0f)),
                        modulated (k.highTarget, paramValue (k.high, 20000.0f)));
        }

        // Anything but stereo is forced to linked, since the paired modes need two channels.
        const int mode = numCh == 2 ? paramChoice (k.mode, BankChannels::linked, BankChannels::leftRight, BankChannels::linked)
                                    : BankChannels::linked;
        if (mode != runningMode)
        {
            // Example: linked runs and midSide is chosen. Amount 0 is returned chunk after chunk
            // until both instances settle; then the mode is taken over and both are reset, so no
            // state gathered on left and right is applied to mid and side. That chunk still gets
            // 0, and the next gets the real amount. Choosing linked again before then simply
            // restores the amount, without a reset.
            if (isSettled (banks[0]) && isSettled (banks[1]))
            {
                runningMode = mode;
                for (auto& b : banks)
                    b.reset();
            }
            amount = 0.0f;
        }
        return amount;
    }
}

void ChunkRoad::resonanceControl() noexcept
{
    const auto k = resonanceControls (p.params.spectral);
    const bool on = paramOn (k.on) && ! bypassed && active[ModuleId::resonance] && active[ModuleId::processing];
    p.modulation.matrix.sumLinks (p.linkSet.audioLinks);
    const float amount = bankStageAmount (p.resonance, road.resonanceMode, k, on, numCh,
                                          [this] (int target, float x) { return modulated (target, x); });

    // The channel count is tested too, because the running mode can still be a paired one when the
    // signal is mono. The pair keeps running at amount 0 until both instances settle, which a
    // pending mode change waits for; after that the mid/side conversion is skipped as well.
    if (road.resonanceMode == BankChannels::linked || numCh < 2)
        p.resonance[0].process (ch, numCh, n, amount);
    else if (amount > 0.0f || ! isSettled (p.resonance[0]) || ! isSettled (p.resonance[1]))
    {
        if (road.resonanceMode == BankChannels::midSide)
            toMidSide (ch[0], ch[1], n);
        p.resonance[0].process (&ch[0], 1, n, amount);
        p.resonance[1].process (&ch[1], 1, n, amount);
        if (road.resonanceMode == BankChannels::midSide)
            fromMidSide (ch[0], ch[1], n);
    }

    // A reduction of 9 gives 0.5, and 18 or more gives 1. When the block is off the source drops
    // to 0 at once, even if the banks are still settling.
    globalSource (modsource::resonance) = on ? juce::jlimit (0.0f, 1.0f, resonanceReduction (p) / 18.0f) : 0.0f;
}

void ChunkRoad::unmaskStage() noexcept
{
    const auto k = unmaskControls (p.params.spectral);
    p.analysis.sideChainPresent.store (hasSideChain(), std::memory_order_relaxed);
    const bool on = paramOn (k.on) && ! bypassed && active[ModuleId::unmask] && active[ModuleId::processing];
    p.modulation.matrix.sumLinks (p.linkSet.audioLinks);
    const float amount = bankStageAmount (p.unmask, road.unmaskMode, k, on, numCh,
                                          [this] (int target, float x) { return modulated (target, x); });

    // The side-chain view shows the main signal before and after unmask.
    auto& captures = p.analysis.unmaskCapture;
    // A chunk longer than the capture buffer is not captured, so the copies below cannot overrun
    // it.
    const bool capture = hasSideChain() && p.analysis.scViewOn.load (std::memory_order_relaxed)
                         && (int) captures[0].size() >= n;
    if (capture)
    {
        // Must come before the unmask, which overwrites the channels. In mono, channel 0 fills
        // both captures.
        std::copy (ch[0], ch[0] + n, captures[0].begin());
        std::copy (ch[numCh > 1 ? 1 : 0], ch[numCh > 1 ? 1 : 0] + n, captures[1].begin());
    }

    const float* sideChain[2] { sc[0], sc[1] };
    if (road.unmaskMode == BankChannels::linked || numCh < 2)
        p.unmask[0].process (ch, numCh, n, hasSideChain() ? sideChain : nullptr, hasSideChain() ? 2 : 0, amount);
    else if ((amount > 0.0f && hasSideChain()) || ! isSettled (p.unmask[0]) || ! isSettled (p.unmask[1]))
        unmaskInPairs (amount);

    if (capture)
    {
        // Rings 0 and 1 take the side chain, 2 and 3 the signal before unmask, 4 and 5 the signal
        // after it. All six get the same n samples, which keeps them aligned.
        auto& rings = p.analysis.scRings;
        ringPush (rings[0], sc[0], n);
        ringPush (rings[1], sc[1], n);
        ringPush (rings[2], captures[0].data(), n);
        ringPush (rings[3], captures[1].data(), n);
        ringPush (rings[4], ch[0], n);
        ringPush (rings[5], ch[numCh > 1 ? 1 : 0], n);
    }

    globalSource (modsource::unmask) = on ? juce::jlimit (0.0f, 1.0f, unmaskReduction (p) / 24.0f) : 0.0f;
}

/** Mid/side or left/right unmask: each instance takes one main channel and the
    matching side-chain channel, in chunks that fit the side buffers. */
void ChunkRoad::unmaskInPairs (float amount) noexcept
{
    const int mode = road.unmaskMode;
    // Only the first buffer's size is read, so the second must be at least as long. With room for
    // 256, a chunk of 600 runs as 256, 256 and 88.
    const int chunk = juce::jmin (256, (int) road.sideBuffers[0].size());
    for (int start = 0; start < n; start += chunk)
    {
        const int m = juce::jmin (chunk, n - start);
        float* a = road.sideBuffers[0].data();
        float* b = road.sideBuffers[1].data();
        for (int i = 0; i < m; ++i)
        {
            // The side chain is copied because the mid/side conversion works in place, and
            // unmaskStage still pushes the original to the rings afterwards.
            a[i] = hasSideChain() ? sc[0][start + i] : 0.0f;
            b[i] = hasSideChain() ? sc[1][start + i] : 0.0f;
        }
        if (mode == BankChannels::midSide)
        {
            toMidSide (a, b, m);
            toMidSide (ch[0] + start, ch[1] + start, m);
        }
        float* main0 = ch[0] + start;
        float* main1 = ch[1] + start;
        const float* side0 = a;
        const float* side1 = b;
        p.unmask[0].process (&main0, 1, m, hasSideChain() ? &side0 : nullptr, hasSideChain() ? 1 : 0, amount);
        p.unmask[1].process (&main1, 1, m, hasSideChain() ? &side1 : nullptr, hasSideChain() ? 1 : 0, amount);
        if (mode == BankChannels::midSide)
            fromMidSide (ch[0] + start, ch[1] + start, m);
    }
}

void ChunkRoad::saturationStage() noexcept
{
    auto& a = p.analysis;
    auto& harmonics = a.harmonicCapture;
    bool capture = a.satViewOn.load (std::memory_order_relaxed) && ! bypassed
                   && active[ModuleId::saturation] && active[ModuleId::processing]
                   && (int) harmonics[0].size() >= n;
    // The view also needs at least one band that is used, switched on and has saturation on; the
    // search stops at the first.
    if (capture)
    {
        capture = false;
        for (int b = 0; b < TAVIAudioProcessor::numBands && ! capture; ++b)
        {
            const auto& band = p.params.bands[(size_t) b];
            capture = paramOn (band.satOn) && paramOn (band.used) && paramOn (band.on, true);
        }
    }

    if (! capture)
        return saturationDriver (bands, ch, numCh, n, nullptr);

    // The input is pushed before saturationDriver gets the channels.
    ringPushChannel (a.satRings[0], view(), 0);
    ringPushChannel (a.satRings[1], view(), 1);
    // Cleared so that nothing from an earlier chunk remains wherever the driver writes nothing.
    std::fill (harmonics[0].begin(), harmonics[0].begin() + n, 0.0f);
    std::fill (harmonics[1].begin(), harmonics[1].begin() + n, 0.0f);
    float* outputs[2] { harmonics[0].data(), harmonics[1].data() };
    saturationDriver (bands, ch, numCh, n, outputs);
    if (numCh < 2)
        std::copy (harmonics[0].begin(), harmonics[0].begin() + n, harmonics[1].begin());
    ringPush (a.satRings[2], harmonics[0].data(), n);
    ringPush (a.satRings[3], harmonics[1].data(), n);
}
