#include "dsp/eq/WidenerPaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

void WidenerPaths::prepare (double newSampleRate, int maxBlock)
{
    const double fs = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    sampleRate = fs;
    fadeStep = 1.0 / (0.02 * fs);
    capacity = std::max (1, maxBlock);
    for (auto* rows : { kept, work })
        for (int c = 0; c < 2; ++c)
            rows[c].assign ((size_t) capacity, 0.0f);
    reset();
}

void WidenerPaths::reset() noexcept
{
    chainFade = chainTarget = 0.0;
    chainRan = inputKept = globalPlays = bandStartedInBlock = unheardInBlock = false;
    warmLeft = 0;
    blockFill = 0.0;
}

bool WidenerPaths::beginChain (bool chainWanted) noexcept
{
    chainTarget = chainWanted ? 1.0 : 0.0;
    chainRan = chainWanted || chainFade > 0.0;
    inputKept = false;
    bandStartedInBlock = unheardInBlock = false;
    blockFill = 0.0;
    if (! chainWanted)
        warmLeft = 0;
    return chainRan;
}

void WidenerPaths::bandStarted (const WidenerParams& params) noexcept
{
    if (chainTarget > 0.0 && chainFade <= 0.0)
    {
        warmLeft = std::max (warmLeft, (int) std::ceil (widenerFillSeconds (params) * sampleRate));
        bandStartedInBlock = true;
    }
}

void WidenerPaths::bandRuns (const WidenerParams& params) noexcept
{
    if (chainTarget > 0.0 && chainFade <= 0.0)
        blockFill += widenerFillSeconds (params);
}

void WidenerPaths::keepInput (const float* left, const float* right, int n, bool globalRuns) noexcept
{
    // A chain at full on its own needs nothing kept: it runs in place as it always did.
    globalPlays = globalRuns;
    const bool needed = chainRan && (globalRuns || chainFade < 1.0 || chainTarget < 1.0);
    inputKept = needed && n <= capacity;
    if (! inputKept)
        return;
    std::copy (left, left + n, kept[0].begin());
    std::copy (right, right + n, kept[1].begin());
}

void WidenerPaths::endChain (float* left, float* right, int n) noexcept
{
    if (! chainRan)
        return;

    // The bands run in series: a band's lines fill with the output of those before it,
    // which is what it will be only once their own lines have filled. So after a band
    // starts, the chain holds what it reads back only once the fills of all its bands
    // have passed one after another, not the longest one: a wait of the longest let the
    // later bands play back, for as long again, the earlier ones' unfilled output (some
    // 60 dB over the chain's held level from twenty bands switched on at once). The sum
    // of the bands running now bounds it however often bands start again meanwhile.
    if (bandStartedInBlock && chainTarget > 0.0 && chainFade <= 0.0)
        warmLeft = std::max (warmLeft, (int) std::ceil (blockFill * sampleRate));

    if (! inputKept)
    {
        // Too long a block to keep: the fade jumps rather than going unapplied.
        chainFade = chainTarget;
        return;
    }

    if (chainFade >= 1.0 && chainTarget >= 1.0)
        return;

    if (waitsForLines())
    {
        const float inputPeak = blockPeak (kept[0].data(), kept[1].data(), n);
        const float chainPeak = blockPeak (left, right, n);
        // Nothing sounds on either side: the lines fill with the silence they will read
        // back, and the chain can fade in now, before sound arrives at a level the dry
        // input may hold far above what the chain makes of it.
        const bool bothSilent = inputPeak < silentLevel && chainPeak < silentLevel;
        // Or the chain makes next to nothing of a sounding input (more than 80 dB below
        // it): however its lines fill, passing that input uncut meanwhile would put out
        // all the chain takes from it.
        const bool inputTakenAway = chainPeak < silentLevel * inputPeak;
        // With no global widener playing, the wait passes the input itself. A chain that
        // comes out quieter than that input even with its lines unfilled, when they cancel
        // less than they will, puts out less from the first block on than waiting would:
        // the input played uncut meanwhile is a burst of all the chain takes from it.
        const bool quieterThanInput = ! globalPlays && chainPeak < inputPeak;
        if (bothSilent || inputTakenAway || quieterThanInput)
            warmLeft = 0;
    }

    if (waitsForLines())
    {
        // Filling its lines, unheard. The block in which the wait runs out is unheard as
        // well, and the chain fades in from the next one: a global widener that is playing
        // keeps playing through this block, or it would fade out one block before the chain
        // fades in, and for that block crossfade to the input as it came (up to 13 dB over
        // the louder of the two images where both take much from a loud input).
        unheardPeak = blockPeak (left, right, n);
        std::copy (kept[0].begin(), kept[0].begin() + n, left);
        std::copy (kept[1].begin(), kept[1].begin() + n, right);
        warmLeft = std::max (0, warmLeft - n);
        unheardInBlock = true;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        chainFade = chainTarget > chainFade ? std::min (chainFade + fadeStep, chainTarget)
                                            : std::max (chainFade - fadeStep, chainTarget);
        const float f = (float) chainFade;
        left[i] = kept[0][(size_t) i] + (left[i] - kept[0][(size_t) i]) * f;
        right[i] = kept[1][(size_t) i] + (right[i] - kept[1][(size_t) i]) * f;
    }
}

float WidenerPaths::blockPeak (const float* left, const float* right, int n) noexcept
{
    float peak = 0.0f;
    for (const float* channel : { left, right })
        for (int i = 0; i < n; ++i)
        {
            const float v = std::abs (channel[i]);
            peak = std::isfinite (v) ? std::max (peak, v) : std::numeric_limits<float>::infinity();
        }
    return peak;
}

void WidenerPaths::runGlobal (Widener& global, float* left, float* right, int n, const WidenerParams& params,
                              float fadeTarget) noexcept
{
    if (! chainRan || ! inputKept)
    {
        global.process (left, right, n, params, fadeTarget);
        return;
    }

    std::copy (kept[0].begin(), kept[0].begin() + n, work[0].begin());
    std::copy (kept[1].begin(), kept[1].begin() + n, work[1].begin());
    global.process (work[0].data(), work[1].data(), n, params, fadeTarget);
    // While the chain fills its lines unheard, what sounds is the global widener's image.
    // A chain that comes out quieter than that image even with its lines unfilled puts
    // out less than waiting would: the global widener played on meanwhile takes its own,
    // often far lighter cut of whatever the stages before put out, which the chain's
    // settings are already meant to take. The wait ends here; this block stays unheard,
    // and the two cross over from the next one.
    if (unheardInBlock && warmLeft > 0 && unheardPeak < blockPeak (work[0].data(), work[1].data(), n))
        warmLeft = 0;
    for (int i = 0; i < n; ++i)
    {
        left[i] += work[0][(size_t) i] - kept[0][(size_t) i];
        right[i] += work[1][(size_t) i] - kept[1][(size_t) i];
    }
}
