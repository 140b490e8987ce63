#include "processor/BandStageShared.h"
#include "processor/InputBound.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeLanes.h"
#include "dsp/eq/CascadeRuntime.h"

#include <cstring>

// The band filtering of the audio road: each listed band's cascade (or creative model)
// over its placement's channels, with its design crossfade, stereo depth and on/off fade.

using namespace bandstage;

// A loop GCC keeps as a loop rather than turning it into a library copy or string move.
#if defined(__GNUC__) && ! defined(__clang__)
#define TAVI_PLAIN_LOOP __attribute__ ((optimize ("no-tree-loop-distribute-patterns")))
#else
#define TAVI_PLAIN_LOOP
#endif

namespace
{
    /** The channels of a stereo signal: the band stage runs one or two. */
    constexpr int stereoChannels = 2;

    /** Every state finite and within what an accepted input can build. */
    bool statesFinite (const SectionState (&states)[2][BandRecord::maxSections], int count) noexcept
    {
        for (const auto& channel : states)
            for (int i = 0; i < count; ++i)
                if (! (std::abs (channel[i].s1) <= maxFilterStateMagnitude) || ! (std::abs (channel[i].s2) <= maxFilterStateMagnitude))
                    return false;
        return true;
    }

    /** One path of a band (its new filter, or the one a crossfade fades out) over the
        saved input pair, by placement. */
    struct PathInput
    {
        const double* in[2];
        int numChannels;
        int m;
    };

    /** The runtime of a stateful creative model on one channel of the band's double
        path: through a float copy on the stack (a sub-block is at most 16 samples). */
    void runCreative (CreativeFilterState& state, CreativeDelayBuffer* buffer, int channel, double* x, int m) noexcept
    {
        float samples[BandRecord::subBlock];
        for (int j = 0; j < m; ++j)
            samples[j] = (float) x[j];
        processCreativeModel (state, channel, samples, m, buffer);
        for (int j = 0; j < m; ++j)
            x[j] = samples[j];
    }

    /** The creative state a path runs instead of its cascade, or none. */
    CreativeFilterState* runningCreative (CreativeStatePair* pair, bool fadingOut) noexcept
    {
        if (pair == nullptr)
            return nullptr;
        CreativeFilterState& state = fadingOut ? pair->old : pair->current;
        return isStatefulCreativeModel (state.model) ? &state : nullptr;
    }

    /** The band's filter on one path: its current one, or (oldFilter) the one it crossfades
        from, each followed by the band's spectral bells on memories of its own. */
    void runPath (const PathInput& input, int place, const BiquadCascade& cascade, const BiquadCascade* previous,
                  const NotchStages& notchStages, SectionState (&states)[2][BandRecord::maxSections], BandSpectralParts* bells,
                  bool oldFilter, CreativeFilterState* creative, CreativeDelayBuffer* buffer,
                  double (&out)[2][BandRecord::subBlock]) noexcept
    {
        const int m = input.m;
        auto runBells = [bells, oldFilter, m] (int channel, double* x)
        {
            if (bells == nullptr)
                return;
            if (oldFilter)
                bells->runOldBells (channel, x, m);
            else
                bells->runBells (channel, x, m);
        };
        for (int c = 0; c < input.numChannels; ++c)
            std::copy (input.in[c], input.in[c] + m, out[c]);

        // A stateful creative model replaces the band's cascade; its channel index picks
        // its per-channel state (the mid or side signal runs as channel 0). A series of
        // notches runs its cascade as its stages, a step at each sub-block.
        const bool stages = creative == nullptr && notchStages.active;
        auto runOne = [&] (int channel, double* x)
        {
            if (creative != nullptr)
                runCreative (*creative, buffer, channel, x, m);
            else if (stages)
                runNotchStages (notchStages, states[channel], x, m);
            else
            {
                SectionState* const laneStates[1] { states[channel] };
                double* const lane[1] { x };
                runCascadeLanes<1> (cascade, previous, laneStates, lane, m);
            }
            runBells (channel, x);
        };

        if (input.numChannels == stereoChannels && place == BandPlace::stereo && stages)
        {
            runNotchStages (notchStages, states[0], states[1], out[0], out[1], m);
            runBells (0, out[0]);
            runBells (1, out[1]);
        }
        else if (input.numChannels == stereoChannels && place == BandPlace::stereo && creative != nullptr)
        {
            runOne (0, out[0]);
            runOne (1, out[1]);
        }
        else if (input.numChannels == stereoChannels && place == BandPlace::stereo)
        {
            SectionState* const laneStates[2] { states[0], states[1] };
            double* const lanes[2] { out[0], out[1] };
            runCascadeLanes<2> (cascade, previous, laneStates, lanes, m);
            runBells (0, out[0]);
            runBells (1, out[1]);
        }
        else if (input.numChannels < stereoChannels)
        {
            runOne (0, out[0]);
        }
        else if (place == BandPlace::left || place == BandPlace::right)
        {
            runOne (place, out[place]);
        }
        else
        {
            double mid[BandRecord::subBlock], side[BandRecord::subBlock];
            for (int j = 0; j < m; ++j)
            {
                mid[j] = (out[0][j] + out[1][j]) * 0.5;
                side[j] = (out[0][j] - out[1][j]) * 0.5;
            }
            runOne (0, place == BandPlace::mid ? mid : side);
            for (int j = 0; j < m; ++j)
            {
                out[0][j] = mid[j] + side[j];
                out[1][j] = mid[j] - side[j];
            }
        }
    }
}

namespace bandstage
{
    void filterOneBand (const BandStageView& view, int band, float* const* channels, const SubBlockContext& context,
                        BandVisit visit) noexcept
    {
        auto& stage = view.stage;
        auto& r = stage.records[(size_t) band];
        const int m = context.length;
        const int numChannels = context.numChannels;

        CreativeDelayBuffer* const lines = bandCreativeDelayBuffer (view, band);
        if (r.silent || (view.road.linearActive && stage.bandInLinearPath[(size_t) band].load (std::memory_order_relaxed)))
        {
            clearStates (r.cascadeStates);
            if (r.creative != nullptr && r.creative->current.resetPending)
                resetCreativeState (r.creative->current, lines);
            return;
        }

        r.statesDirty = true;
        double input[2][BandRecord::subBlock];
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < m; ++j)
                input[c][j] = channels[c][j];
        const PathInput in { { input[0], input[numChannels > 1 ? 1 : 0] }, numChannels, m };

        auto crossfadeAt = [&r] (int j) { return juce::jlimit (0.0, 1.0, (double) r.bandXfadePos + j * (double) r.bandXfadeStep); };
        // Across the passes each fade runs in the order the move chose (BandMoveOrder).
        auto moveWeightAt = [&r, &crossfadeAt, visit] (int j)
        {
            const double s = crossfadeAt (j);
            if (r.bandMoveOrder == BandMoveOrder::together)
                return s;
            const bool firstHalf = (visit == BandVisit::fadingIn) == (r.bandMoveOrder == BandMoveOrder::newInFirst);
            return firstHalf ? juce::jmin (1.0, 2.0 * s) : juce::jmax (0.0, 2.0 * s - 1.0);
        };
        const bool runsNew = visit != BandVisit::fadingOut;
        const bool runsOld = r.bandXfadePos < 1.0f && visit != BandVisit::fadingIn;

        double processed[2][BandRecord::subBlock];
        if (runsNew)
        {
            runPath (in, r.designedPlace, r.bandCascade, r.bandInterpolate ? &r.bandPrevCascade : nullptr, r.notchStages,
                     r.cascadeStates, &r.dynamics.spectral, false, runningCreative (r.creative, false), lines, processed);

            // Stereo depth keeps the band's effect on the side and lessens it on the mid.
            const float depthAmount = stage.depthAmounts[(size_t) band];
            if (r.designedPlace == BandPlace::stereo && numChannels == stereoChannels && depthAmount > 0.0f)
                for (int j = 0; j < m; ++j)
                {
                    const double c = depthAmount * 0.5 * ((input[0][j] + input[1][j]) - (processed[0][j] + processed[1][j]));
                    processed[0][j] += c;
                    processed[1][j] += c;
                }
        }

        if (runsOld)
        {
            double old[2][BandRecord::subBlock];
            runPath (in, r.bandOldPlace, r.bandOldCascade, nullptr, r.oldNotchStages, r.oldCascadeStates, &r.dynamics.spectral,
                     true, runningCreative (r.creative, true), lines, old);
            // Over the whole band the old filter crossfades into the new; where each has a
            // place of its own, each fades against the signal it is given.
            const double (&to)[2][BandRecord::subBlock] = runsNew ? processed : input;
            for (int c = 0; c < numChannels; ++c)
                for (int j = 0; j < m; ++j)
                    processed[c][j] = old[c][j] + (to[c][j] - old[c][j]) * (runsNew ? crossfadeAt (j) : moveWeightAt (j));
        }
        else if (visit == BandVisit::fadingIn)
        {
            for (int c = 0; c < numChannels; ++c)
                for (int j = 0; j < m; ++j)
                    processed[c][j] = input[c][j] + (processed[c][j] - input[c][j]) * moveWeightAt (j);
        }
        else if (! runsNew)
        {
            for (int c = 0; c < numChannels; ++c)
                std::copy (input[c], input[c] + m, processed[c]);
        }

        // A filter that ran away is cleared and the band passes its input for this sub-block.
        if ((runsNew && ! statesFinite (r.cascadeStates, r.bandCascade.count))
            || (runsOld && ! statesFinite (r.oldCascadeStates, r.bandOldCascade.count)))
        {
            clearStates (r.cascadeStates);
            clearStates (r.oldCascadeStates);
            r.dynamics.spectral.clearBellStates();
            return;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* x = channels[c];
            if (r.fullyOn)
                for (int j = 0; j < m; ++j)
                    x[j] = (float) processed[c][j];
            else
                for (int j = 0; j < m; ++j)
                    x[j] = (float) (input[c][j] + (processed[c][j] - input[c][j]) * r.onValues[j]);
        }
    }
}

namespace
{
    /** A band the chain can run as it is: its placement's signal through its current
        cascade as sections, at full level, with no crossfade, creative model, notch
        stages, spectral bell or stereo depth. */
    bool chainable (const BandStageView& view, const BandRecord& r, int band, int numChannels) noexcept
    {
        const auto& stage = view.stage;
        return numChannels == stereoChannels && ! r.silent && r.fullyOn && r.designedPlace >= BandPlace::left
               && r.designedPlace <= BandPlace::side && r.bandXfadePos >= 1.0f
               && (r.creative == nullptr || ! isStatefulCreativeModel (r.creative->current.model)) && ! r.notchStages.active
               && r.dynamics.spectral.specParts == 0 && ! (stage.depthAmounts[(size_t) band] > 0.0f)
               && ! (view.road.linearActive && stage.bandInLinearPath[(size_t) band].load (std::memory_order_relaxed));
    }

    /** The lanes a band filters in its chain, and where its states live: a Left or Mid
        band filters the first lane, a Right or Side band the second; the Mid and Side
        bands keep their one signal's states as their first channel's. */
    CascadeRuntime::Channels chainLanes (int place) noexcept
    {
        if (place == BandPlace::left || place == BandPlace::mid)
            return CascadeRuntime::Channels::first;
        if (place == BandPlace::right || place == BandPlace::side)
            return CascadeRuntime::Channels::second;
        return CascadeRuntime::Channels::both;
    }

    SectionState* chainStates (BandRecord& r, int lane) noexcept
    {
        if (isMidSidePlace (r.designedPlace))
            return lane == (r.designedPlace == BandPlace::mid ? 0 : 1) ? r.cascadeStates[0] : r.cascadeStates[1];
        return r.cascadeStates[lane];
    }

    /** A run's input kept aside in case it must be played again: a plain loop that is
        vectorised, where the copy the compiler would make of it (a string move) costs
        more to start than a sub-block's copy takes. */
    TAVI_PLAIN_LOOP void keepRunInput (const float* from, int n, float* to) noexcept
    {
        for (int i = 0; i < n; ++i)
            to[i] = from[i];
    }

    /** The same for a run of at most a sub-block, inline: four samples to a move, the
        rest one by one (none in a whole sub-block). */
    inline void keepSubBlockInput (const float* from, int n, float* to) noexcept
    {
        if (n == BandRecord::subBlock)   // a copy of known length, inline rather than a library call
        {
            std::memcpy (to, from, BandRecord::subBlock * sizeof (float));
            return;
        }
        int i = 0;
        for (; i + 4 <= n; i += 4)
            std::memcpy (to + i, from + i, 4 * sizeof (float));
        if (i < n)
            to[i] = from[i];
        if (i + 1 < n)
            to[i + 1] = from[i + 1];
        if (i + 2 < n)
            to[i + 2] = from[i + 2];
    }

    /** Consecutive chainable bands over the samples in runs of at most `run` samples: the
        Left, Right and Stereo bands on the channels, or the Mid and Side bands (midSide)
        on the mid and side signals. After each run every state is checked; when one ran
        away the run is played again from its input, sub-block by sub-block and band by
        band, and a band that runs away alone is cleared and passes its input for that
        sub-block, as the reference path does. */
    bool withinBound (const SectionState& s) noexcept
    {
        return std::abs (s.s1) <= maxFilterStateMagnitude && std::abs (s.s2) <= maxFilterStateMagnitude;   // false for NaN
    }

    /** A Stereo band of one section, by itself, in runs of at most a sub-block: what a
        chain of it alone does (within rounding, in the order that halves the recursion's
        wait), straight on its states. A run whose states ran away
        passes its input and the band goes on from rest, cleared at the end. */
    void runOneSection (BandRecord& r, float* const* channels, int numSamples, int run) noexcept
    {
        r.statesDirty = true;
        const BiquadCoeffs* previous = r.bandInterpolate ? &r.bandPrevCascade.sections[0] : nullptr;
        bool ranAway = false;
        for (int start = 0; start < numSamples; start += run)
        {
            const int m = juce::jmin (run, numSamples - start);
            float* left = channels[0] + start;
            float* right = channels[1] + start;
            float inputLeft[BandRecord::subBlock], inputRight[BandRecord::subBlock];
            keepSubBlockInput (left, m, inputLeft);
            keepSubBlockInput (right, m, inputRight);
            auto& states = r.cascadeStates;
            CascadeRuntime::processOneSectionAhead (r.bandCascade.sections[0], previous, states[0][0], states[1][0], left, right,
                                                    m, m);
            if (withinBound (states[0][0]) && withinBound (states[1][0]))
                continue;
            std::copy (inputLeft, inputLeft + m, left);
            std::copy (inputRight, inputRight + m, right);
            states[0][0] = states[1][0] = {};
            ranAway = true;
        }
        if (ranAway)
        {
            clearStates (r.cascadeStates);
            clearStates (r.oldCascadeStates);
            r.dynamics.spectral.clearBellStates();
        }
    }

    void runChain (BandStageState& stage, const int* group, int count, float* const* channels, int numSamples,
                   int run, bool midSide) noexcept
    {
        constexpr int longestRun = 256;
        if (count == 1 && ! midSide && run <= BandRecord::subBlock)
        {
            auto& r = stage.records[(size_t) group[0]];
            if (r.designedPlace == BandPlace::stereo && r.bandCascade.count == 1
                && (! r.bandInterpolate || r.bandPrevCascade.count == 1))
                return runOneSection (r, channels, numSamples, juce::jmax (1, run));
        }
        auto& chain = stage.chain;
        chain.clear (midSide);
        for (int k = 0; k < count; ++k)
        {
            auto& r = stage.records[(size_t) group[k]];
            chain.add (r.bandCascade, r.bandInterpolate ? &r.bandPrevCascade : nullptr, chainStates (r, 0),
                       chainStates (r, 1), chainLanes (r.designedPlace));
            r.statesDirty = true;
        }

        run = juce::jlimit (1, longestRun, run);
        bool ranAway[BandStageState::numBands] {};
        for (int start = 0; start < numSamples; start += run)
        {
            const int m = juce::jmin (run, numSamples - start);
            float* left = channels[0] + start;
            float* right = channels[1] + start;
            float inputLeft[longestRun], inputRight[longestRun];
            keepRunInput (left, m, inputLeft);
            keepRunInput (right, m, inputRight);
            chain.saveStates();
            chain.process (left, right, m, m);
            if (chain.statesWithin (maxFilterStateMagnitude))
                continue;

            chain.restoreStates();
            for (int from = 0; from < m; from += BandRecord::subBlock)
            {
                const int length = juce::jmin (BandRecord::subBlock, m - from);
                double a[BandRecord::subBlock], b[BandRecord::subBlock];
                for (int j = 0; j < length; ++j)
                {
                    const double l = inputLeft[from + j], r = inputRight[from + j];
                    a[j] = midSide ? (l + r) * 0.5 : l;
                    b[j] = midSide ? (l - r) * 0.5 : r;
                }
                for (int k = 0; k < count; ++k)
                {
                    double x[BandRecord::subBlock], y[BandRecord::subBlock];
                    std::copy (a, a + length, x);
                    std::copy (b, b + length, y);
                    chain.processBand (k, x, y, length, m);
                    if (! chain.bandStatesWithin (k, maxFilterStateMagnitude))
                    {
                        chain.clearBand (k);
                        ranAway[k] = true;
                        continue;
                    }
                    for (int j = 0; j < length; ++j)
                    {
                        a[j] = (float) x[j];
                        b[j] = (float) y[j];
                    }
                }
                for (int j = 0; j < length; ++j)
                {
                    left[from + j] = (float) (midSide ? a[j] + b[j] : a[j]);
                    right[from + j] = (float) (midSide ? a[j] - b[j] : b[j]);
                }
            }
        }

        for (int k = 0; k < count; ++k)
        {
            auto& r = stage.records[(size_t) group[k]];
            chain.readStates (k, chainStates (r, 0), chainStates (r, 1));
            if (ranAway[k])
            {
                clearStates (r.cascadeStates);
                clearStates (r.oldCascadeStates);
                r.dynamics.spectral.clearBellStates();
            }
        }
    }

    /** One band through the reference path in pieces of at most `piece` samples. */
    void filterInPieces (const BandStageView& view, int band, float* const* channels, const SubBlockContext& context,
                         int piece, BandVisit visit) noexcept
    {
        SubBlockContext part = context;
        for (int start = 0; start < context.length; start += piece)
        {
            part.start = context.start + start;
            part.length = juce::jmin (piece, context.length - start);
            float* at[2] { channels[0] + start, channels[1] + start };
            filterOneBand (view, band, at, part, visit);
        }
    }

    /** The listed bands, in order, that did not run ahead of the sub-blocks: listed
        once while which bands ran ahead stands. */
    const int* bandsNotAhead (BandStageState& stage, int& count) noexcept
    {
        const int listed = juce::jlimit (0, (int) BandStageState::numBands, stage.activeBandCount);
        if (! stage.anyFilteredAhead)
        {
            count = listed;
            return stage.activeBands.data();
        }
        if (stage.notAheadCount < 0)
        {
            int n = 0;
            for (int i = 0; i < listed; ++i)
            {
                const int b = stage.activeBands[(size_t) i];
                stage.notAheadBands[(size_t) n] = b;
                n += stage.filteredAhead[(size_t) b] ? 0 : 1;
            }
            stage.notAheadCount = n;
        }
        count = stage.notAheadCount;
        return stage.notAheadBands.data();
    }

    /** `piece`: the reference path's sub-block length; `run`: the chain's run length.
        With `advanceFades` the design crossfades of the bands it filtered move on by the
        samples filtered. */
    void filterBands (const BandStageView& view, float* const* channels, const SubBlockContext& context, int piece, int run,
                      bool advanceFades) noexcept
    {
        auto& stage = view.stage;
        // While bands run ahead of the sub-blocks, each sub-block visits only the others.
        int ordered = 0;
        const int* const order = bandsNotAhead (stage, ordered);
        // One band left to visit, a whole Left, Right or Stereo one the chain takes (as a
        // band held over a chunk whose dynamics alone move): its chain, as the passes below
        // would run it, with no crossfade to move on.
        if (ordered == 1)
        {
            const auto& r = stage.records[(size_t) order[0]];
            if (! isMidSidePlace (r.designedPlace) && r.bandXfadePos >= 1.0f
                && chainable (view, r, order[0], context.numChannels))
                return runChain (stage, order, 1, channels, context.length, run, false);
        }
        int group[BandStageState::numBands];
        int grouped = 0;
        auto flush = [&] (bool midSide)
        {
            if (grouped > 0)
                runChain (view.stage, group, grouped, channels, context.length, run, midSide);
            grouped = 0;
        };

        // Left, Right and Stereo bands first, then Mid and Side bands.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < ordered; ++i)
            {
                const int b = order[i];
                const auto& r = stage.records[(size_t) b];
                const bool midSide = isMidSidePlace (r.designedPlace);
                const bool wasMidSide = r.bandXfadePos < 1.0f ? isMidSidePlace (r.bandOldPlace) : midSide;
                BandVisit visit = BandVisit::whole;
                if (midSide != wasMidSide)
                    visit = midSide == (pass == 1) ? BandVisit::fadingIn : BandVisit::fadingOut;
                else if (midSide != (pass == 1))
                    continue;
                if (visit == BandVisit::whole && chainable (view, r, b, context.numChannels))
                {
                    group[grouped++] = b;
                    continue;
                }
                flush (pass == 1);
                // A band the linear kernel carries only keeps its states cleared here.
                if (view.road.linearActive && stage.bandInLinearPath[(size_t) b].load (std::memory_order_relaxed))
                    filterOneBand (view, b, channels, context, visit);
                else
                    filterInPieces (view, b, channels, context, piece, visit);
            }
            flush (pass == 1);
        }

        // A band that ran ahead of the sub-blocks is idle, with no crossfade to move on.
        if (advanceFades)
            for (int i = 0; i < ordered; ++i)
            {
                auto& r = stage.records[(size_t) order[i]];
                if (! r.silent && r.bandXfadePos < 1.0f)
                    r.bandXfadePos = juce::jmin (1.0f, r.bandXfadePos + context.length * r.bandXfadeStep);
            }
    }
}

void bandFilter (const BandStageView& view, float* const* channels, const SubBlockContext& context) noexcept
{
    // A crossfade or warm-up that runs while every state is at rest on silence would keep
    // the old design for its warm-up and fade into the sound that follows (a phase-mode
    // switch's silence while its engines fill): neither filter has heard anything, so the
    // new design alone is what the fade would end on. That holds for a band of a plain
    // shape, and for a restarted creative model kept unheard past a shape's warm-up while
    // its resonances ring down (up to half a second): at rest nothing rings. A creative
    // band's ordinary hand-over (a new model or place) still runs: a resonant model that
    // took each of a fill's changes at once would play every design they set in turn, at
    // its own level, through the warm-up and crossfade of the change that follows.
    if (view.stage.statesAtRest)
    {
        const int listed = juce::jlimit (0, (int) BandStageState::numBands, view.stage.activeBandCount);
        for (int i = 0; i < listed; ++i)
        {
            auto& r = view.stage.records[(size_t) view.stage.activeBands[(size_t) i]];
            const bool restartUnheard = r.bandXfadePos < -1.0f;   // longer than a shape's warm-up
            if (r.designedShape < BandShape::creativeBase || restartUnheard)
                r.bandXfadePos = 1.0f;
        }
    }
    filterBands (view, channels, context, juce::jmax (1, context.length), juce::jmax (1, context.length), true);
}

void bandFilterIdleChunk (const BandStageView& view, float* const* channels, const SubBlockContext& context) noexcept
{
    // Idle bands have no crossfade to move on, nor coefficients that move: the chain
    // runs long stretches, the reference path its sub-blocks.
    filterBands (view, channels, context, BandRecord::subBlock, 256, false);
}

namespace
{
    /** The idle chainable bands ahead of the first band of the left, right and stereo
        pass that is not, in filtering order (up to `most` of them, into group). */
    int idleLead (const BandStageView& view, int numChannels, int* group, int most) noexcept
    {
        const auto& stage = view.stage;
        int count = 0;
        for (int i = 0; i < stage.activeBandCount && count < most; ++i)
        {
            const int b = stage.activeBands[(size_t) i];
            const auto& r = stage.records[(size_t) b];
            const bool midSide = isMidSidePlace (r.designedPlace);
            const bool wasMidSide = r.bandXfadePos < 1.0f ? isMidSidePlace (r.bandOldPlace) : midSide;
            if (midSide && wasMidSide)
                continue;   // the mid and side pass comes after every band of this one
            if (midSide != wasMidSide || ! stage.controlIdle[(size_t) b] || ! chainable (view, r, b, numChannels))
                break;
            group[count++] = b;
        }
        return count;
    }
}

bool bandHasIdleLead (const BandStageView& view, int numChannels) noexcept
{
    int first = 0;
    return idleLead (view, numChannels, &first, 1) > 0;
}

bool bandFilterIdleLead (const BandStageView& view, float* const* channels, const SubBlockContext& context) noexcept
{
    auto& stage = view.stage;
    int group[BandStageState::numBands];
    const int count = idleLead (view, context.numChannels, group, BandStageState::numBands);
    if (count == 0)
        return false;

    runChain (stage, group, count, channels, context.length, 256, false);
    for (int k = 0; k < count; ++k)
        stage.filteredAhead[(size_t) group[k]] = true;
    stage.anyFilteredAhead = true;
    stage.notAheadCount = -1;
    return true;
}

int bandMarkIdleTrail (const BandStageView& view, int numChannels) noexcept
{
    auto& stage = view.stage;
    stage.trailLeftRight = stage.trailMidSide = 0;
    if (numChannels != 2)
        return 0;

    auto trails = [&] (int b)
    {
        return stage.controlIdle[(size_t) b] && ! stage.filteredAhead[(size_t) b]
               && chainable (view, stage.records[(size_t) b], b, numChannels);
    };

    // From the end of the filtering order: the mid and side pass, then the left, right
    // and stereo one; a band crossfading between the passes is on both and ends the trail.
    int midSide[BandStageState::numBands], leftRight[BandStageState::numBands];
    int midSideCount = 0, leftRightCount = 0;
    bool open = true;
    for (int pass = 1; pass >= 0 && open; --pass)
        for (int i = stage.activeBandCount - 1; i >= 0 && open; --i)
        {
            const int b = stage.activeBands[(size_t) i];
            const auto& r = stage.records[(size_t) b];
            const bool isMidSide = isMidSidePlace (r.designedPlace);
            const bool wasMidSide = r.bandXfadePos < 1.0f ? isMidSidePlace (r.bandOldPlace) : isMidSide;
            const bool onPass = pass == 1 ? (isMidSide || wasMidSide) : ! (isMidSide && wasMidSide);
            if (! onPass)
                continue;
            if (isMidSide != wasMidSide || ! trails (b))
                open = false;
            else if (pass == 1)
                midSide[midSideCount++] = b;
            else
                leftRight[leftRightCount++] = b;
        }

    int count = 0;
    for (int k = leftRightCount; --k >= 0;)
        stage.trailBands[(size_t) count++] = leftRight[k];
    for (int k = midSideCount; --k >= 0;)
        stage.trailBands[(size_t) count++] = midSide[k];
    for (int k = 0; k < count; ++k)
        stage.filteredAhead[(size_t) stage.trailBands[(size_t) k]] = true;
    stage.anyFilteredAhead = stage.anyFilteredAhead || count > 0;
    stage.notAheadCount = -1;
    stage.trailLeftRight = leftRightCount;
    stage.trailMidSide = midSideCount;
    return count;
}

void bandFilterIdleTrail (const BandStageView& view, float* const* channels, int numSamples) noexcept
{
    auto& stage = view.stage;
    const int count = stage.trailLeftRight + stage.trailMidSide;
    if (numSamples > 0)
    {
        if (stage.trailLeftRight > 0)
            runChain (stage, stage.trailBands.data(), stage.trailLeftRight, channels, numSamples, 256, false);
        if (stage.trailMidSide > 0)
            runChain (stage, stage.trailBands.data() + stage.trailLeftRight, stage.trailMidSide, channels, numSamples, 256, true);
    }
    for (int k = 0; k < count; ++k)
        stage.filteredAhead[(size_t) stage.trailBands[(size_t) k]] = false;
    stage.notAheadCount = -1;
    stage.trailLeftRight = stage.trailMidSide = 0;
}

void bandClearFilteredAhead (BandStageState& stage) noexcept
{
    if (stage.anyFilteredAhead)
        stage.filteredAhead.fill (false);
    stage.anyFilteredAhead = false;
    stage.notAheadCount = -1;
    stage.trailLeftRight = stage.trailMidSide = 0;
}

void bandStageSilence (const BandStageView& view) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = view.stage.records[(size_t) b];
        if (r.statesDirty)
        {
            clearStates (r.cascadeStates);
            clearStates (r.oldCascadeStates);
            r.dynamics.spectral.clearBellStates();
            r.statesDirty = false;
        }
        resetCreativeStates (view, r, b);
        r.bandXfadePos = 1.0f;
    }
}
