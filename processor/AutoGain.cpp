#include "processor/AutoGain.h"

#include "dsp/eq/BandTypes.h"
#include "processor/BandServices.h"
#include "processor/BandStage.h"
#include "processor/BandStageShared.h"
#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"

#include <cmath>

namespace
{
    // The measured trim follows the loudness over seconds, so that the gain does not pump
    // with the program. Both halves of the gain can be wrong for a while after a change,
    // though. The trim was measured under the curve it corrects: a change that uncovers
    // more of the signal than the prediction can see (a deep notch moved off the program,
    // a band moved to where it no longer cuts) would otherwise meet a trim of up to +18 dB
    // for the hold and the slow mean, a second or more. And the prediction weighs the
    // whole spectrum: a program that lives where the new curve leaves it alone (a tone
    // above a steep cut), or a curve that reaches its new shape later than its design
    // does, would be lifted by all of the cut the prediction sees. So for a while after
    // each new prediction, over a short-term mean of both loudnesses, the gain lifts the
    // output at most this far above the input; a gain above that comes down to it at once
    // (through the gain's own ramp). The part of that cut which takes back the trim's lift
    // stays (a stale lift never returns); the rest holds only while the short-term means
    // call for it, and is never written into the trim: a glance of 20 ms at a loud moment
    // (a glide, a transient in a boosted region) must not cut the gain for the seconds the
    // slow mean takes, or for good while the settings keep moving and the slow mean never
    // runs. Once the slow mean has run that long under the new curve it answers alone again.
    constexpr double shortTermSeconds = 0.02;
    constexpr double riseAboveInputDb = 6.0;
    constexpr double ceilingAfterPredictionSeconds = 0.5;   // of measuring, after the hold
    // The gain's usual ramp, and the one that brings it down to such a ceiling: 150 ms of
    // a +18 dB lift on a suddenly uncovered signal is itself a burst.
    constexpr double rampSeconds = 0.15;
    constexpr double ceilingRampSeconds = 0.02;
    // A gain that a solo's end lowers falls ahead of the solo filter's 20 ms crossfade,
    // which brings the whole signal back in under it.
    constexpr double soloEndRampSeconds = 0.002;
    constexpr float maxGainDb = 36.0f;

    /** Sets the gain's ramp to `seconds` from where it stands, without a jump. */
    void setRampLength (AudioBlockState::Multiplicative& ramp, double sampleRate, double seconds) noexcept
    {
        const float now = ramp.getCurrentValue();
        ramp.reset (juce::jmax (1, (int) std::floor (seconds * sampleRate)));
        ramp.setCurrentAndTargetValue (now);
    }

    /** The ramp's target, over the short ramp while the ceiling holds the gain down, and
        over the shortest when a solo has just ended. */
    void rampTowards (AudioBlockState& road, double sampleRate, float target, bool ceiling) noexcept
    {
        const bool falls = target < road.autoGainRamp.getCurrentValue();
        const bool soloEnd = (road.autoGainSoloEndLeft > 0 || (ceiling && road.autoGainLeaveLeft > 0)) && falls;
        const bool shortRamp = ceiling && falls && ! soloEnd;
        if (shortRamp != road.autoGainRampShort || soloEnd != road.autoGainRampSoloEnd || road.autoGainRampSteps)
        {
            setRampLength (road.autoGainRamp, sampleRate,
                           soloEnd     ? soloEndRampSeconds
                           : shortRamp ? ceilingRampSeconds
                                       : rampSeconds);
            road.autoGainRampShort = shortRamp;
            road.autoGainRampSoloEnd = soloEnd;
            road.autoGainRampSteps = false;
        }
        road.autoGainRamp.setTargetValue (target);
    }

    // A band fades on or off linearly in amplitude: it adds fade x (its filter - 1) to its
    // input. Over a boost the curve's gain is far below unity, and a gain gliding in dB
    // meets the first few percent of the fade (already tens of dB over a narrow boost) at
    // nearly its old level, so the two together stood far over what the settings on either
    // side make. While a band fades, the gain's reciprocal therefore moves linearly with
    // that band's fade, from what it was to what the prediction asks for: a broad boost
    // faded in keeps its loudness all along, a narrow one never stands over the level its
    // settings hold, and a cut fading out is met the same way.
    //
    // A band's crossfade from its old design to a new one is met alike. The old filter is
    // heard alone first while the new one starts unheard (50 ms for a new shape, longer for
    // a restarted creative model): the prediction takes the new design only once the
    // crossfade begins, or the gain that makes up for the new design's cut or boost would
    // stand on the old filter's sound. A gain that then comes down follows the crossfade.
    void startFollowingFade (AudioBlockState& road, const BandStageState& stage, double sampleRate, int band, float gain) noexcept
    {
        const auto& fade = stage.bandOnRamps[(size_t) band];
        const float rest = fade.getTargetValue() > 0.5f ? 0.0f : 1.0f;
        const float now = fade.getCurrentValue();
        // This sub-block's band update has already taken one step of a fade that starts
        // from rest: the following starts from rest too.
        const float step = (float) (AudioBlockState::subBlock / juce::jmax (1.0, bandstage::bandFadeSeconds * sampleRate));
        road.autoGainFadeBand = band;
        road.autoGainFadeIsDesign = false;
        road.autoGainFadeFrom = std::abs (now - rest) <= 1.001f * step ? rest : now;
        road.autoGainFadeOtherEnd = 1.0f / juce::jmax (road.autoGainRamp.getCurrentValue(), 1.0e-6f);
        road.autoGainFadeGain = gain;
    }

    /** Where a band's design crossfade stands at the end of this sub-block (the band
        filters after the evaluation): 0 while the old filter is heard alone, 1 once the
        new one is heard alone. */
    float designCrossfadeAfterSubBlock (const BandRecord& r) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, r.bandXfadePos + (float) AudioBlockState::subBlock * r.bandXfadeStep);
    }

    void startFollowingCrossfade (AudioBlockState& road, const BandStageState& stage, int band, float gain) noexcept
    {
        road.autoGainFadeBand = band;
        road.autoGainFadeIsDesign = true;
        road.autoGainFadeFrom = juce::jlimit (0.0f, 1.0f, stage.records[(size_t) band].bandXfadePos);
        road.autoGainFadeOtherEnd = 1.0f / juce::jmax (road.autoGainRamp.getCurrentValue(), 1.0e-6f);
        road.autoGainFadeGain = gain;
    }

    /** How far the followed fade has gone, 0 to 1. */
    float fadeDone (const AudioBlockState& road, const BandStageState& stage) noexcept
    {
        if (road.autoGainFadeIsDesign)
        {
            const auto& r = stage.records[(size_t) road.autoGainFadeBand];
            const float span = 1.0f - road.autoGainFadeFrom;
            return r.bandXfadePos >= 1.0f || span < 1.0e-6f
                       ? 1.0f
                       : juce::jlimit (0.0f, 1.0f, (designCrossfadeAfterSubBlock (r) - road.autoGainFadeFrom) / span);
        }
        const auto& fade = stage.bandOnRamps[(size_t) road.autoGainFadeBand];
        const float span = fade.getTargetValue() - road.autoGainFadeFrom;
        return ! fade.isSmoothing() || std::abs (span) < 1.0e-6f
                   ? 1.0f
                   : juce::jlimit (0.0f, 1.0f, (fade.getCurrentValue() - road.autoGainFadeFrom) / span);
    }

    /** The gain's step over this sub-block along the band's fade; the following ends with
        the fade. */
    void followFade (AudioBlockState& road, const BandStageState& stage, double sampleRate) noexcept
    {
        const float done = fadeDone (road, stage);
        const float reciprocal = road.autoGainFadeOtherEnd + (1.0f / road.autoGainFadeGain - road.autoGainFadeOtherEnd) * done;
        if (! road.autoGainRampSteps)
        {
            road.autoGainRampSteps = true;
            road.autoGainRampShort = false;
        }
        setRampLength (road.autoGainRamp, sampleRate, AudioBlockState::subBlock / sampleRate);
        road.autoGainRamp.setTargetValue (done >= 1.0f ? road.autoGainFadeGain : 1.0f / reciprocal);
        if (done >= 1.0f)
            road.autoGainFadeBand = -1;
    }

    /** The slow means start again, after a hold, and the short-term ceiling watches for a
        while: after a new prediction, or a solo that moved. */
    void restartMeasurement (AudioBlockState& road, double sampleRate) noexcept
    {
        road.autoGainInMean = road.autoGainOutMean = road.autoGainCurveOutMean = road.autoGainTime = 0.0;
        road.autoGainSplitMean = {};
        road.autoGainHold = (int) (sampleRate * 0.25);
    }

    void predict (AudioBlockState& road, double sampleRate) noexcept
    {
        bool hasLeftRight = false;
        for (int b = 0; b < AudioBlockState::numBands; ++b)
            if (road.bandOnSeen[(size_t) b] && (road.bandPlacesSeen[(size_t) b] == BandPlace::left || road.bandPlacesSeen[(size_t) b] == BandPlace::right))
                hasLeftRight = true;

        double accumulators[4] {};   // left, right, mid, side: weighted amplitudes
        for (int k = 0; k < AudioBlockState::numLoudnessPoints; ++k)
        {
            const double weight = road.loudnessWeights[(size_t) k];
            if (! (weight > 0.0))
                continue;

            double sums[5] {};
            for (int b = 0; b < AudioBlockState::numBands; ++b)
                if (road.bandOnSeen[(size_t) b])
                    sums[road.bandPlacesSeen[(size_t) b]] += road.bandResponseDb[(size_t) b][(size_t) k];

            const double stereo = sums[BandPlace::stereo];
            const double channelSums[4] {
                hasLeftRight ? stereo + sums[BandPlace::left] : 0.0,
                hasLeftRight ? stereo + sums[BandPlace::right] : 0.0,
                hasLeftRight ? sums[BandPlace::mid] : stereo + sums[BandPlace::mid],
                sums[BandPlace::side] + (hasLeftRight ? 0.0 : stereo)
            };
            for (int i = 0; i < 4; ++i)
            {
                const double amplitude = channelSums[i] == 0.0 ? 1.0
                                       : std::pow (10.0, juce::jlimit (-120.0, 120.0, channelSums[i]) / 20.0);
                accumulators[i] += weight * amplitude;
            }
        }

        // Each accumulator is a channel's weighted amplitude. A pair's two channels carry a
        // program's power between them, alike and apart as far as the prediction can know:
        // the pair's level is the mean of its channels' powers, so a channel emptied by a
        // deep cut takes away half of the program (3 dB), not half of the cut's depth. The
        // left/right pair feeds the mid/side one, so their levels add in dB. A pair whose
        // channels are alike comes out as before: twice its channel's level.
        const auto pairDb = [] (double a, double b) { return 10.0 * std::log10 (juce::jmax (0.5 * (a * a + b * b), 1.0e-18)); };
        const double total = pairDb (accumulators[0], accumulators[1]) + pairDb (accumulators[2], accumulators[3]);
        road.autoGainStaticDb = (float) juce::jlimit (-36.0, 36.0, -total);
        restartMeasurement (road, sampleRate);
    }

    // A positive trim says the program loses more under the curve than the prediction
    // sees: it lives where the curve cuts. When bands that were heard fade off or leave
    // their side (a side's bypass drops all of its bands at once), the program they cut
    // comes back, and the trim learnt under their cut is stale: a high cut on each side,
    // one of them dropped, met the uncovered side with a trim of some +16 dB while the
    // new setting settles near +3 dB in all, and the ceiling's 20 ms means saw it only
    // once the band's 20 ms fade was half done (2 to 4 dB over twice the levels either
    // side, the gain's fall following that fade to the stale total). The prediction
    // knows at once how much lift the curve lost with them, and the trim's lift gives up
    // as much again, never more than it has: where the trim stands near the prediction
    // (the program lost about twice what was predicted, as there) that is the share of
    // it the dropped cut took. The gain the band's fade leads to is then nearer
    // the new setting's, and the ceiling and the slow mean take the rest. A trim that cuts
    // is left alone: a stale lift never returns, a stale cut only keeps the output quieter
    // until the slow mean has measured the new curve.
    void limitStaleLift (AudioBlockState& road, float staticBefore) noexcept
    {
        const float lost = staticBefore - road.autoGainStaticDb;
        if (! (lost > 0.0f))
            return;
        for (float* trim : { &road.autoGainTrimDb, &road.autoGainCurveTrimDb })
            if (*trim > 0.0f)
                *trim = juce::jmax (0.0f, *trim - lost);
    }

    // The ceiling's short-term means were measured under the curve before: when a cut that
    // was heard fades off, the program it took away comes back over its 20 ms fade, and a
    // ceiling left where it stood held nothing down until its 20 ms means had heard it.
    // Where the gain is the ceiling's alone (under dynamic bands standing open on the
    // program, the prediction, which reads their rest designs, stands at its 36 dB bound on
    // both sides of the switch and does not move) a broad 30 dB cut switched off brought the
    // program back up to 16 dB over the new setting's level for some 30 ms. So the cut's own
    // rest design says how much louder the program comes back, less what the prediction
    // already took, and until the means have heard the fade (the fade and their own 20 ms)
    // the gain stands that much under the ceiling it met, following the band's fade down.
    // That is an estimate (a program that lives where the cut reached comes back louder
    // than its weighted mean says), so meanwhile the ceiling also hears the last 2 ms of the
    // output, and a gain it lowers falls in 2 ms, not in the ceiling's usual 20 ms.
    // The expectation rests on what the ceiling measured, never on an earlier expectation,
    // so cuts leaving one after another do not push it down further than the deepest of
    // them; a band's dynamics make its rest design no measure of what it took away, so a
    // dynamic band is left out.
    constexpr double leaveWatchSeconds = bandstage::bandFadeSeconds + shortTermSeconds;
    constexpr double quickWatchSeconds = 0.002;

    /** How much louder the program comes back when the band leaves, from its rest design
        alone: its weighted mean in dB, over the side it was heard on (a band on one side
        of a pair moves half of the program's power, as the prediction has it). Positive
        for a cut. */
    double restCutDb (const AudioBlockState& road, int band) noexcept
    {
        double weights = 0.0, db = 0.0;
        for (int k = 0; k < AudioBlockState::numLoudnessPoints; ++k)
        {
            const double weight = road.loudnessWeights[(size_t) k];
            if (! (weight > 0.0))
                continue;
            weights += weight;
            db += weight * juce::jlimit (-120.0, 120.0, (double) road.bandResponseDb[(size_t) band][(size_t) k]);
        }
        if (! (weights > 0.0))
            return 0.0;
        const double meanDb = db / weights;
        if (road.bandPlacesSeen[(size_t) band] == BandPlace::stereo)
            return -meanDb;
        return -10.0 * std::log10 (0.5 * (1.0 + std::pow (10.0, meanDb / 10.0)));
    }

    /** A cut left where the ceiling held the gain: the gain stands `uncoveredDb` under the
        ceiling it met for the watch. */
    void expectUncoveredProgram (AudioBlockState& road, double sampleRate, float ceilingBefore, double uncoveredDb) noexcept
    {
        if (! (uncoveredDb > 0.0))
            return;
        const float expected = (float) juce::jmax ((double) -maxGainDb, (double) ceilingBefore - uncoveredDb);
        road.autoGainLeaveCeilingDb = road.autoGainLeaveLeft > 0 ? juce::jmin (road.autoGainLeaveCeilingDb, expected) : expected;
        if (road.autoGainLeaveLeft <= 0)
            road.autoGainQuickOut = road.autoGainFastOut;
        road.autoGainLeaveLeft = (int) (leaveWatchSeconds * sampleRate);
    }

    AudioBlockState::SampledDesign restDesignOf (const BandRecord& r) noexcept
    {
        return { r.designedShape, r.designedSlopeKey, r.designedSpecHash, r.staticFreq, r.staticGain, r.staticQ };
    }

    constexpr unsigned placeBit (int place) noexcept
    {
        return 1u << (unsigned) place;
    }

    /** What a new prediction found the bands doing: the places that bands heard before
        left (fading off or moving away), whether a band came to be heard (fading on or
        moving in), and the places of the bands heard from now on. */
    struct BandMoves
    {
        unsigned leftPlaces = 0, heardPlaces = 0;
        bool bandCame = false;
    };

    /** The one side a band on `place` leaves untouched: the other channel of the pair. */
    int otherSide (int place) noexcept
    {
        switch (place)
        {
            case BandPlace::left:
                return BandPlace::right;
            case BandPlace::right:
                return BandPlace::left;
            case BandPlace::mid:
                return BandPlace::side;
            default:
                return BandPlace::mid;
        }
    }

    /** A side's energy out of a measurement's total, left channel and cross parts, in the
        total's units (AutoGainSplit). */
    double sideEnergy (int place, double total, double left, double cross) noexcept
    {
        switch (place)
        {
            case BandPlace::left:
                return left;
            case BandPlace::right:
                return total - left;
            case BandPlace::mid:
                return 0.5 * total + cross;
            default:
                return 0.5 * total - cross;
        }
    }

    // The slow means speak for the curve heard once they have measured it this long;
    // before that the short-term means do.
    constexpr double splitSlowMeansSeconds = 0.1;

    // When bands leave one side of a pair (its bypass, or its bands switched off) and no
    // band acts on that side any more, it plays its dry signal again, and the measurement
    // knows how loud that is: the side's share of the processed energy gives way to its
    // share of the dry energy, the other side of the pair staying as it was. The change in
    // dB of the processed loudness that makes, measured under the curve before the switch
    // (so before the new prediction restarts the slow means); false when the switch does
    // more than that (bands on both pairs or on both channels leave, a band comes in, a
    // band still acts on the uncovered side, a band is heard alone, the bands' stereo depth
    // mixes the channels) or nothing is measured.
    bool uncoveredLoudnessChangeDb (const AudioBlockState& road, double sampleRate, const BandMoves& moves, bool channelsMixed,
                                    double& changeDb) noexcept
    {
        const unsigned leftRight = placeBit (BandPlace::left) | placeBit (BandPlace::right);
        const unsigned midSide = placeBit (BandPlace::mid) | placeBit (BandPlace::side);
        if (moves.bandCame || moves.leftPlaces == 0 || ! road.autoGainSplitStereo || road.autoGainSoloSeen || channelsMixed
            || ((moves.leftPlaces & ~leftRight) != 0 && (moves.leftPlaces & ~midSide) != 0))
            return false;
        for (int place : { (int) BandPlace::left, (int) BandPlace::right, (int) BandPlace::mid, (int) BandPlace::side })
            if ((moves.leftPlaces & placeBit (place)) != 0 && (moves.heardPlaces & ~placeBit (otherSide (place))) != 0)
                return false;

        const bool slow = road.autoGainHold < 1 && road.autoGainTime >= splitSlowMeansSeconds * sampleRate;
        const double in = slow ? road.autoGainInMean : road.autoGainFastIn;
        const double out = slow ? road.autoGainOutMean : road.autoGainFastOut;
        const auto& split = slow ? road.autoGainSplitMean : road.autoGainSplitFast;
        if (! (in > 1.0e-7 && out > 1.0e-12))
            return false;
        double outAfter = out;
        for (int place : { (int) BandPlace::left, (int) BandPlace::right, (int) BandPlace::mid, (int) BandPlace::side })
            if ((moves.leftPlaces & placeBit (place)) != 0)
            {
                const double dry = sideEnergy (place, in, split[AutoGainSplit::inLeft], split[AutoGainSplit::inCross]);
                const double processed = sideEnergy (place, out, split[AutoGainSplit::outLeft], split[AutoGainSplit::outCross]);
                outAfter += juce::jmax (0.0, dry) - juce::jlimit (0.0, out, processed);
            }
        changeDb = 10.0 * std::log10 (juce::jmax (outAfter, 1.0e-6 * out) / out);
        return true;
    }

    // Where bands left a side uncovered, the gain's total comes down at the switch by as
    // much as the measurement says the side's return makes the processed signal louder,
    // not only by the lift the prediction lost: a high cut at 60 Hz on each side, one side
    // bypassed, left the trim some 12 dB above where it settles, and the uncovered side
    // played over the levels of both settings (0.59 against 0.48 before and 0.27 after)
    // for the 40 ms the short-term ceiling took to see it. Never above what the rule
    // above leaves (a stale lift never returns); the slow mean measures the rest.
    void takeUncoveredSides (AudioBlockState& road, float staticBefore, float trimBefore, double uncoveredDb) noexcept
    {
        const double measured = trimBefore + (staticBefore - road.autoGainStaticDb) - uncoveredDb;
        road.autoGainTrimDb = (float) juce::jmin ((double) road.autoGainTrimDb, juce::jlimit (-18.0, 18.0, measured));
    }

    void measure (AudioBlockState& road, double sampleRate) noexcept
    {
        if (road.autoGainSamples <= 0)
            return;

        const double fs = sampleRate;
        const double s = road.autoGainSamples;
        const double fast = 1.0 - std::exp (-s / (shortTermSeconds * fs));
        road.autoGainFastIn += fast * (road.autoGainInEnergy / s - road.autoGainFastIn);
        road.autoGainFastOut += fast * (road.autoGainOutEnergy / s - road.autoGainFastOut);
        road.autoGainCurveFastOut += fast * (road.autoGainCurveEnergy / s - road.autoGainCurveFastOut);
        if (road.autoGainLeaveLeft > 0)
            road.autoGainQuickOut
                += (1.0 - std::exp (-s / (quickWatchSeconds * fs))) * (road.autoGainOutEnergy / s - road.autoGainQuickOut);
        for (int k = 0; k < AutoGainSplit::count; ++k)
            road.autoGainSplitFast[(size_t) k]
                += fast * (road.autoGainSplitEnergy[(size_t) k] / s - road.autoGainSplitFast[(size_t) k]);
        road.autoGainCeilingHit = false;
        road.autoGainCeilingDb = maxGainDb;
        const bool afterPrediction = road.autoGainHold >= 1 || road.autoGainTime < ceilingAfterPredictionSeconds * fs;
        // The whole curve's trim under a solo, by the same rules as the trim heard.
        if (afterPrediction && road.autoGainFastIn > 1.0e-7 && road.autoGainCurveFastOut > 1.0e-12
            && road.autoGainCurveTrimDb > 0.0f)
        {
            const double ceiling = 10.0 * std::log10 (road.autoGainFastIn / road.autoGainCurveFastOut) + riseAboveInputDb;
            if (road.autoGainStaticDb + road.autoGainCurveTrimDb > ceiling)
                road.autoGainCurveTrimDb = (float) juce::jmax (0.0, ceiling - road.autoGainStaticDb);
        }
        // While a cut that left is not yet heard, the ceiling also hears the last few ms.
        const double out
            = road.autoGainLeaveLeft > 0 ? juce::jmax (road.autoGainFastOut, road.autoGainQuickOut) : road.autoGainFastOut;
        if (afterPrediction && road.autoGainFastIn > 1.0e-7 && out > 1.0e-12)
        {
            const double ceiling = 10.0 * std::log10 (road.autoGainFastIn / out) + riseAboveInputDb;
            if (road.autoGainStaticDb + road.autoGainTrimDb > ceiling)
            {
                if (road.autoGainTrimDb > 0.0f)
                    road.autoGainTrimDb = (float) juce::jmax (0.0, ceiling - road.autoGainStaticDb);
                road.autoGainCeilingDb = (float) juce::jmax ((double) -maxGainDb, ceiling);
                road.autoGainCeilingHit = true;
            }
        }
        if (road.autoGainHold < 1)
        {
            const double t = road.autoGainTime + s;
            road.autoGainTime = t;
            const double c = t < 1.5 * fs ? s / t : 1.0 - std::exp (-s / (1.5 * fs));
            road.autoGainInMean += c * (road.autoGainInEnergy / s - road.autoGainInMean);
            road.autoGainOutMean += c * (road.autoGainOutEnergy / s - road.autoGainOutMean);
            road.autoGainCurveOutMean += c * (road.autoGainCurveEnergy / s - road.autoGainCurveOutMean);
            for (int k = 0; k < AutoGainSplit::count; ++k)
                road.autoGainSplitMean[(size_t) k]
                    += c * (road.autoGainSplitEnergy[(size_t) k] / s - road.autoGainSplitMean[(size_t) k]);
            const auto trimStep = [&] (double outMean, float trim)
            {
                if (! (t >= 0.3 * fs && road.autoGainInMean > 1.0e-7 && outMean > 1.0e-12))
                    return trim;
                const double wanted
                    = juce::jlimit (-18.0, 18.0, 10.0 * std::log10 (road.autoGainInMean / outMean) - road.autoGainStaticDb);
                return trim + (float) ((1.0 - std::exp (-s / (0.7 * fs))) * (wanted - trim));
            };
            road.autoGainTrimDb = trimStep (road.autoGainOutMean, road.autoGainTrimDb);
            road.autoGainCurveTrimDb = trimStep (road.autoGainCurveOutMean, road.autoGainCurveTrimDb);
        }
        else
        {
            road.autoGainHold -= road.autoGainSamples;
        }
        road.autoGainInEnergy = road.autoGainOutEnergy = road.autoGainCurveEnergy = 0.0;
        road.autoGainSplitEnergy = {};
        road.autoGainSamples = 0;
    }
}

namespace
{
    // The measurement hears what the equaliser puts out, a band heard alone included, so
    // a solo held on a narrow band lifts the trim towards its +18 dB bound: that is how a
    // soloed band sounds. But when the solo ended the whole signal came back under that
    // trim, 12 dB above where it settles, for the second the slow mean takes. So beside it
    // the whole curve is measured too (the bands' output before the solo filter); when the
    // solo ends the gain takes that trim and its means over, and a gain that comes down
    // with it falls in 2 ms, ahead of the solo filter's 20 ms crossfade.
    //
    // A solo that moves to another band, shape or slope opens onto another region under
    // the gain the old one was heard with: a trim learnt on a quiet band, or a short-term
    // ceiling that a quiet band left open, lifted the new region by up to 36 dB for the
    // second the measurement takes. It is met like an end: the new region is part of the
    // whole curve, so the curve's trim and short-term mean are the most it can call for;
    // the slow means then start again as after a new prediction, the ceiling watching the
    // new region meanwhile, and the trim learns it from there.
    void followSolo (AudioBlockState& road, const BandStageState& stage, double sampleRate) noexcept
    {
        const bool soloed = stage.soloBand >= 0;
        const bool moved = soloed && road.autoGainSoloSeen
                           && (stage.soloBand != road.autoGainSoloBand || stage.soloType != road.autoGainSoloType
                               || stage.soloSlope != road.autoGainSoloSlope);
        road.autoGainSoloBand = stage.soloBand;
        road.autoGainSoloType = stage.soloType;
        road.autoGainSoloSlope = stage.soloSlope;
        if ((! soloed && road.autoGainSoloSeen) || moved)
        {
            road.autoGainTrimDb = road.autoGainCurveTrimDb;
            road.autoGainOutMean = road.autoGainCurveOutMean;
            road.autoGainFastOut = road.autoGainCurveFastOut;
            road.autoGainSoloEndLeft = AudioBlockState::subBlock + stage.solo.fadeSamples();
        }
        if (moved)
            restartMeasurement (road, sampleRate);
        road.autoGainSoloSeen = soloed;
    }
}

void evaluateAutoGain (TAVIAudioProcessor& p, bool on) noexcept
{
    auto& road = p.road;
    if (on)
    {
        if (! road.autoGainWasOn)
            road.autoGainSoloSeen = false;   // a solo seen by a gain that was switched off
        followSolo (road, p.bandStage, p.sampleRate);
        bool needPrediction = ! road.autoGainWasOn;
        int fadingBand = -1;        // a band that begins to fade on or off
        int crossfadingBand = -1;   // a band whose new design begins to be heard
        bool bandLeft = false;      // a band that was heard fades off or leaves its side
        double leftCutDb = 0.0;     // the rest designs' cut of the bands that fade off
        BandMoves moves;
        for (int b = 0; b < AudioBlockState::numBands; ++b)
        {
            const bool fadeOn = bandFadeTargetOn (p.bandStage, b);
            const int place = bandPlacement (p.params.bands[(size_t) b]);
            const bool wasHeard = road.bandOnSeen[(size_t) b];
            const bool moved = place != road.bandPlacesSeen[(size_t) b];
            if (fadeOn != wasHeard || moved)
                needPrediction = true;
            if (wasHeard && (! fadeOn || moved))
            {
                bandLeft = true;
                moves.leftPlaces |= placeBit (road.bandPlacesSeen[(size_t) b]);
            }
            if (wasHeard && ! fadeOn && ! paramOn (p.params.bands[(size_t) b].dyn))
                leftCutDb += juce::jmax (0.0, restCutDb (road, b));
            if (fadeOn && (! wasHeard || moved))
                moves.bandCame = true;
            if (fadeOn)
                moves.heardPlaces |= placeBit (place);
            if (fadeOn != road.bandOnSeen[(size_t) b] && fadingBand < 0 && p.bandStage.bandOnRamps[(size_t) b].isSmoothing())
                fadingBand = b;
            const auto& record = p.bandStage.records[(size_t) b];
            const bool oldDesignAlone = designCrossfadeAfterSubBlock (record) <= 0.0f;
            if (fadeOn && road.bandResponseDirty[(size_t) b] && ! oldDesignAlone)
            {
                sampleStaticResponseDb (p.bandStage, road, b, road.bandResponseDb[(size_t) b].data());
                road.bandResponseDesigns[(size_t) b] = restDesignOf (record);
                road.bandResponseDirty[(size_t) b] = false;
                needPrediction = true;
                if (record.bandXfadePos < 1.0f && crossfadingBand < 0)
                    crossfadingBand = b;
            }
            road.bandOnSeen[(size_t) b] = fadeOn;
            road.bandPlacesSeen[(size_t) b] = place;
        }

        if (needPrediction)
        {
            const float staticBefore = road.autoGainStaticDb;
            const float trimBefore = road.autoGainTrimDb;
            double uncoveredDb = 0.0;
            const bool uncovered
                = bandLeft && road.autoGainWasOn
                  && uncoveredLoudnessChangeDb (road, p.sampleRate, moves,
                                                p.bandStage.depthRequested || p.depthBank.isRendering(), uncoveredDb);
            const bool ceilingHeld = road.autoGainCeilingHit;
            const float ceilingBefore = road.autoGainCeilingDb;
            predict (road, p.sampleRate);
            if (bandLeft && road.autoGainWasOn)
                limitStaleLift (road, staticBefore);
            if (ceilingHeld && road.autoGainWasOn)
                expectUncoveredProgram (road, p.sampleRate, ceilingBefore,
                                        leftCutDb - juce::jmax (0.0f, staticBefore - road.autoGainStaticDb));
            if (uncovered)
                takeUncoveredSides (road, staticBefore, trimBefore, uncoveredDb);
        }
        measure (road, p.sampleRate);
        if (! road.autoGainSoloSeen)
        {
            road.autoGainCurveTrimDb = road.autoGainTrimDb;
            road.autoGainCurveOutMean = road.autoGainOutMean;
            road.autoGainCurveFastOut = road.autoGainFastOut;
        }

        const float leaveCeiling = road.autoGainLeaveLeft > 0 ? road.autoGainLeaveCeilingDb : maxGainDb;
        const float total = juce::jmin (road.autoGainCeilingDb, leaveCeiling,
                                        juce::jlimit (-maxGainDb, maxGainDb, road.autoGainStaticDb + road.autoGainTrimDb));
        const float gain = total <= -100.0f ? 0.0f : std::pow (10.0f, total / 20.0f);
        // Only a gain that comes down follows a fade: one that goes up (a cut fading in)
        // keeps its ramp, slow enough for the ceiling to hold it where the cut leaves the
        // program alone.
        const bool falls = gain > 0.0f && gain < road.autoGainRamp.getCurrentValue();
        if (needPrediction && fadingBand >= 0 && falls)
            startFollowingFade (road, p.bandStage, p.sampleRate, fadingBand, gain);
        else if (needPrediction && crossfadingBand >= 0 && falls)
            startFollowingCrossfade (road, p.bandStage, crossfadingBand, gain);
        else if (road.autoGainFadeBand >= 0)
        {
            if (falls)
                road.autoGainFadeGain = gain;   // the curve or the ceiling moved on during the fade
            else
                road.autoGainFadeBand = -1;
        }
        if (road.autoGainFadeBand >= 0)
            followFade (road, p.bandStage, p.sampleRate);
        else
            rampTowards (road, p.sampleRate, gain, road.autoGainCeilingHit);
        road.autoGainSoloEndLeft = juce::jmax (0, road.autoGainSoloEndLeft - AudioBlockState::subBlock);
        road.autoGainLeaveLeft = juce::jmax (0, road.autoGainLeaveLeft - AudioBlockState::subBlock);
        p.autoGainDb.exchange (total);
    }
    else if (road.autoGainWasOn)
    {
        road.autoGainFadeBand = -1;
        road.autoGainSoloEndLeft = 0;
        road.autoGainLeaveLeft = 0;
        rampTowards (road, p.sampleRate, 1.0f, false);
        p.autoGainDb.exchange (0.0f);
        road.autoGainTrimDb = 0.0f;
        road.autoGainInMean = road.autoGainOutMean = road.autoGainTime = 0.0;
        road.autoGainFastIn = road.autoGainFastOut = 0.0;
        road.autoGainCurveTrimDb = 0.0f;
        road.autoGainCurveOutMean = road.autoGainCurveFastOut = road.autoGainCurveEnergy = 0.0;
        road.autoGainCeilingHit = false;
        road.autoGainCeilingDb = maxGainDb;
        road.autoGainInEnergy = road.autoGainOutEnergy = 0.0;
        road.autoGainSplitEnergy = road.autoGainSplitMean = road.autoGainSplitFast = {};
        road.autoGainSplitStereo = false;
        road.autoGainSamples = 0;
        for (auto& channel : road.kWeightStates)
            for (auto& signal : channel)
                for (auto& stage : signal)
                    stage = {};
        for (auto& channel : road.kWeightCurveStates)
            for (auto& stage : channel)
                stage = {};
    }
    if (! on && road.autoGainSoloSeen)
    {
        // Switched off while a band is soloed, a lift learnt on the solo comes down over the
        // usual ramp; a solo that ends or moves meanwhile brings the whole signal back in
        // 20 ms, and the lift falls ahead of it as it would with the gain left on.
        followSolo (road, p.bandStage, p.sampleRate);
        if (road.autoGainSoloEndLeft > 0)
            rampTowards (road, p.sampleRate, 1.0f, false);
        road.autoGainSoloEndLeft = 0;
        if (! road.autoGainRamp.isSmoothing())
            road.autoGainSoloSeen = false;
    }
    road.autoGainWasOn = on;
}

// The gain is held through a phase-mode switch, and takes up on the returning program
// where it left off: right for the curve it heard, but the bands take the settings of the
// switch's silence at once, and a lift of up to 36 dB held for a deep cut that went in the
// silence met the program there, over the fade-in and for the 20 ms its ceiling then took to
// hear it. Once the bands have moved, the gain comes back at no lift and rises from there
// under its ceiling as the new prediction asks; a cut is heard at once either way.
// (The switch redesigns every band in its silence: a band moved when its rest design is
// made of other settings than the one its response was sampled from.)
void dropUnheardAutoGainLift (TAVIAudioProcessor& p) noexcept
{
    auto& road = p.road;
    if (! road.autoGainWasOn || ! (road.autoGainRamp.getCurrentValue() > 1.0f))
        return;
    bool bandsMoved = false;
    for (int b = 0; b < AudioBlockState::numBands && ! bandsMoved; ++b)
    {
        const bool on = bandFadeTargetOn (p.bandStage, b);
        const auto& record = p.bandStage.records[(size_t) b];
        bandsMoved = on != road.bandOnSeen[(size_t) b]
                     || (on && bandPlacement (p.params.bands[(size_t) b]) != road.bandPlacesSeen[(size_t) b])
                     || (on && record.designedShape >= 0 && ! (restDesignOf (record) == road.bandResponseDesigns[(size_t) b]));
    }
    if (! bandsMoved)
        return;
    road.autoGainFadeBand = -1;
    road.autoGainRamp.setCurrentAndTargetValue (1.0f);
}

void measureAutoGain (TAVIAudioProcessor& p, float* const* processed, const float* const* curve, int numChannels,
                      int numSamples) noexcept
{
    auto& road = p.road;
    jassert (numSamples <= AudioBlockState::subBlock && numChannels <= 2);
    const double outBefore = road.autoGainOutEnergy;
    double dryWeighted[2][AudioBlockState::subBlock];
    double wetWeighted[2][AudioBlockState::subBlock];
    for (int c = 0; c < numChannels; ++c)
    {
        auto* dryState = road.kWeightStates[c][0];
        auto* wetState = road.kWeightStates[c][1];
        auto* curveState = road.kWeightCurveStates[c];
        for (int i = 0; i < numSamples; ++i)
        {
            const double dry
                = df1Step (road.kWeightHighPass, dryState[1], df1Step (road.kWeightShelf, dryState[0], road.dryScratch[c][i]));
            const double wet
                = df1Step (road.kWeightHighPass, wetState[1], df1Step (road.kWeightShelf, wetState[0], processed[c][i]));
            dryWeighted[c][i] = dry;
            wetWeighted[c][i] = wet;
            road.autoGainInEnergy += dry * dry;
            road.autoGainOutEnergy += wet * wet;
        }
        if (curve != nullptr)
            for (int i = 0; i < numSamples; ++i)
            {
                const double y
                    = df1Step (road.kWeightHighPass, curveState[1], df1Step (road.kWeightShelf, curveState[0], curve[c][i]));
                road.autoGainCurveEnergy += y * y;
            }
        else
            for (int k = 0; k < 2; ++k)
                curveState[k] = wetState[k];
        // A state that ran away is cleared rather than left to poison the measurement.
        for (auto* state : { dryState, wetState, curveState })
            for (int k = 0; k < 2; ++k)
                if (! std::isfinite (state[k].y1) || ! std::isfinite (state[k].y2))
                    state[k] = {};
    }
    road.autoGainSplitStereo = numChannels == 2;
    if (road.autoGainSplitStereo)
    {
        auto& split = road.autoGainSplitEnergy;
        for (int i = 0; i < numSamples; ++i)
        {
            split[AutoGainSplit::inLeft] += dryWeighted[0][i] * dryWeighted[0][i];
            split[AutoGainSplit::inCross] += dryWeighted[0][i] * dryWeighted[1][i];
            split[AutoGainSplit::outLeft] += wetWeighted[0][i] * wetWeighted[0][i];
            split[AutoGainSplit::outCross] += wetWeighted[0][i] * wetWeighted[1][i];
        }
    }
    if (curve == nullptr)
        road.autoGainCurveEnergy += road.autoGainOutEnergy - outBefore;
    road.autoGainSamples += numSamples;
}
