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
    for (auto* rows : { kept, work, unheard })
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
    chainHeard = 0.0;
}

bool WidenerPaths::beginChain (bool chainWanted) noexcept
{
    chainTarget = chainWanted ? 1.0 : 0.0;
    chainRan = chainWanted || chainFade > 0.0;
    inputKept = false;
    bandStartedInBlock = unheardInBlock = false;
    blockFill = 0.0;
    if (! chainWanted)
    {
        warmLeft = 0;
        chainHeard = 0.0;
    }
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
        {
            // Heard already by the share it took in the wait, the chain fades in from there.
            warmLeft = 0;
            chainFade = chainHeard;
        }
    }

    if (waitsForLines())
    {
        // Filling its lines, unheard. The block in which the wait runs out is unheard as
        // well, and the chain fades in from the next one: a global widener that is playing
        // keeps playing through this block, or it would fade out one block before the chain
        // fades in, and for that block crossfade to the input as it came (up to 13 dB over
        // the louder of the two images where both take much from a loud input).
        unheardPeak = blockPeak (left, right, n);
        std::copy (left, left + n, unheard[0].begin());
        std::copy (right, right + n, unheard[1].begin());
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
        chainHeard = 0.0;
        global.process (left, right, n, params, fadeTarget);
        return;
    }
    // A chain heard in part while it waited fades in from that share; the global widener
    // fades out from the rest, never from more.
    if (! unheardInBlock && chainHeard > 0.0)
        global.fade = std::min (global.fade, 1.0 - chainHeard);

    std::copy (kept[0].begin(), kept[0].begin() + n, work[0].begin());
    std::copy (kept[1].begin(), kept[1].begin() + n, work[1].begin());
    global.process (work[0].data(), work[1].data(), n, params, fadeTarget);
    if (unheardInBlock)
    {
        playWait (n);
        std::copy (work[0].begin(), work[0].begin() + n, left);
        std::copy (work[1].begin(), work[1].begin() + n, right);
        if (! waitsForLines())
        {
            // The wait ran out in this block: the chain fades in from the next one, from
            // the share of it that was heard, while the global widener fades out from the
            // rest, so that the two fades together still leave out the input as it came.
            chainFade = chainHeard;
            global.fade = std::min (global.fade, 1.0 - chainHeard);
        }
        return;
    }
    chainHeard = 0.0;
    for (int i = 0; i < n; ++i)
    {
        left[i] += work[0][(size_t) i] - kept[0][(size_t) i];
        right[i] += work[1][(size_t) i] - kept[1][(size_t) i];
    }
}

void WidenerPaths::playWait (int n) noexcept
{
    // While the chain fills its lines unheard beside a playing global widener, what sounds
    // is that widener's image: a setting that was held, whatever the chain's unfilled lines
    // make meanwhile. A chain that comes out quieter than that image takes more from what
    // the stages before put out than the global widener's often far lighter cut, and is
    // heard instead, fading in over the wideners' 20 ms; in a block where it does not, the
    // image is the global widener's again at once. Its output while the lines fill is not
    // what it settles at (missing reads can leave it far quieter at first and swell it far
    // over both images later), so this ends no wait: each sample is a mix of the two
    // outputs, heard only in blocks where the chain's is the quieter, and so never louder
    // than the global widener's image.
    const bool chainQuieter = unheardPeak < blockPeak (work[0].data(), work[1].data(), n);
    if (! chainQuieter)
        chainHeard = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (chainQuieter)
            chainHeard = std::min (chainHeard + fadeStep, 1.0);
        const float f = (float) chainHeard;
        for (int c = 0; c < 2; ++c)
            work[c][(size_t) i] += (unheard[c][(size_t) i] - work[c][(size_t) i]) * f;
    }
}
