#pragma once

#include "processor/AnalysisData.h"
#include "processor/AudioBlockState.h"
#include "processor/BandStage.h"
#include "processor/ModulationSources.h"
#include "processor/BandCreativeSpec.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterReads.h"
#include "presets/CustomFilterStore.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/PhaseRotator.h"

#include <cmath>

// What the band stage's files share: its fade times and the small helpers that clear and
// restart a band. Internal to the band stage.

namespace bandstage
{
    inline constexpr int numBands = BandStageState::numBands;
    inline constexpr double structuralFadeSeconds = 0.05;   // old filter alone, then a crossfade of the same length
    inline constexpr double placementFadeSeconds = 0.02;
    inline constexpr double longestCreativeWarmUpSeconds = 0.5;   // a restarted creative model's longest time unheard
    inline constexpr double bandFadeSeconds = 0.02;

    // The creative filter settings of a band that runs no creative model, made once before any audio runs.
    inline const CreativeFilterSpec defaultCreativeSpec = [] { CreativeFilterSpec d; initCreativeFilterSpec (d); return d; }();

    inline double clampedFrequencyOf (float hz) noexcept
    {
        return juce::jlimit (10.0, 30000.0, (double) hz);
    }

    inline double logFrequencyOf (float hz) noexcept
    {
        return std::log (clampedFrequencyOf (hz));
    }

    inline bool bandIsOn (const ParameterCache::Band& b) noexcept
    {
        // "used" first: most bands are unused, and then their "on" is not read at all.
        return paramOn (b.used) && paramOn (b.on, true);
    }

    inline int slopeKeyFor (int shape, const ParameterCache::Band& b, const CreativeFilterSpec& spec) noexcept
    {
        if (shape >= BandShape::creativeBase)
            return (int) creativeSpecKey (spec);
        if (shape == BandShape::lowCut || shape == BandShape::highCut)
            return clampSlopeIndex (truncateToInt (paramValue (b.slope, 3.0f)));
        return 1;
    }

    inline void clearStates (SectionState (&states)[2][BandRecord::maxSections]) noexcept
    {
        for (auto& channel : states)
            for (auto& s : channel)
                s = {};
    }

    inline void designReset (BandRecord& r, AudioBlockState& road, int band) noexcept
    {
        r.designedShape = -1;
        r.bandXfadePos = 1.0f;
        road.bandResponseDirty[(size_t) band] = true;
        r.dynamics.spectral.specParts = 0;
    }

    /** Both creative states of a band cleared with their halves of its delay lines: a
        band that restarts must not replay the echoes or resonance it stopped with. */
    inline void resetCreativeStates (const BandStageView& view, BandRecord& r, int band) noexcept
    {
        if (r.creative == nullptr)
            return;   // a band without states ran no model since it gave them back
        CreativeDelayBuffer* const lines = view.creativeDelays[(size_t) band].get();
        resetCreativeState (r.creative->current, lines);
        resetCreativeState (r.creative->old, lines);
    }

    /** Audio thread: the band's creative states put back into the stage's pool, their
        halves of the band's delay lines cleared first, as a band that restarts clears
        them: the next states the band takes start on clean lines. */
    inline void giveBackCreativeStates (const BandStageView& view, BandRecord& r, int band) noexcept
    {
        if (r.creative == nullptr)
            return;
        resetCreativeStates (view, r, band);
        view.stage.creativeStates.giveBack (r.creative);
        r.creative = nullptr;
    }

    /** Whether the band's creative states run: the current one on a stateful model, or
        the one fading out while its crossfade lasts. */
    inline bool creativeStatesInUse (const BandRecord& r) noexcept
    {
        return r.creative != nullptr
               && (isStatefulCreativeModel (r.creative->current.model)
                   || (r.bandXfadePos < 1.0f && isStatefulCreativeModel (r.creative->old.model)));
    }


    /** What of a band's crossfade one visit runs. A placement change between the
        Left/Right/Stereo bands and the Mid/Side bands moves the band to the other pass of
        band filtering, past the bands between: the old filter then fades out where it
        was and the new one fades in where it now is (`fadingOut`, `fadingIn`), so that
        no band's filter is fed a signal from another place in the order than the one
        its memories hold. */
    enum class BandVisit { whole, fadingOut, fadingIn };

    /** One band over the sub-block (or a piece of a settled chunk) through the reference
        path: its input pair in double, its design, crossfade, stereo depth, on/off fade. */
    void filterOneBand (const BandStageView&, int band, float* const* channels, const SubBlockContext&,
                        BandVisit visit = BandVisit::whole) noexcept;
}
