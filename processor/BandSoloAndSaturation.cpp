#include "processor/BandStageShared.h"
#include "processor/BandServices.h"
#include "processor/InputBound.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/CookbookPass.h"
#include "dsp/eq/PhaseRotator.h"

#include <cstring>

// The band stage's parts around the filters: band solo, band phase rotation, the bands'
// saturation and the gain curves of the tonal/transient split.

using namespace bandstage;

namespace
{
    BiquadCoeffs passSection (bool highPass, double rate, double f, double q) noexcept
    {
        f = juce::jlimit (10.0, 0.49 * rate, f);
        q = juce::jmax (q, 0.01);
        return designCookbookPass (highPass, rate, f, q);
    }

    bool sameControls (const SaturationBandParams& a, const SaturationBandParams& b) noexcept
    {
        return a.driveDb == b.driveDb && a.mix == b.mix && a.outputDb == b.outputDb;
    }

    /** The band's saturation over the block, its controls gliding towards their target
        (BandRecord::satGlideSeconds); energies accumulate over the whole block. */
    void runSaturationGlide (BandRecord& r, float* const* channels, int numChannels, int numSamples, float* const* harmonicOut,
                             double* energy) noexcept
    {
        int done = 0;
        if (r.satGlideLeft > 0)
        {
            const int steps = juce::jmin (numSamples, r.satGlideLeft);
            SaturationBandParams end = r.satTarget;
            if (steps < r.satGlideLeft)
            {
                const float t = (float) steps / (float) r.satGlideLeft;
                const auto& from = r.satPrevParams;
                end.driveDb = from.driveDb + (r.satTarget.driveDb - from.driveDb) * t;
                end.mix = from.mix + (r.satTarget.mix - from.mix) * t;
                end.outputDb = from.outputDb + (r.satTarget.outputDb - from.outputDb) * t;
                // The shares glide on their own laws (the falling one ahead), along which the
                // rest of the glide carries on.
                end.wetShare = (float) saturationShareAlong (saturationWetShare (from), saturationWetShare (r.satTarget), t);
                end.dryShare = (float) saturationShareAlong (saturationDryShare (from), saturationDryShare (r.satTarget), t);
            }
            r.saturation.process (channels, numChannels, steps, r.satPrevParams, end, harmonicOut, energy);
            r.satPrevParams = end;
            r.satGlideLeft -= steps;
            done = steps;
        }
        if (done >= numSamples)
            return;
        float* rest[2] { channels[0] + done, channels[numChannels > 1 ? 1 : 0] + done };
        float* harmonicRest[2] {};
        for (int c = 0; c < 2 && harmonicOut != nullptr; ++c)
            harmonicRest[c] = harmonicOut[c] != nullptr ? harmonicOut[c] + done : nullptr;
        r.saturation.process (rest, numChannels, numSamples - done, r.satTarget, r.satTarget,
                              harmonicOut != nullptr ? harmonicRest : nullptr, energy);
        r.satPrevParams = r.satTarget;
    }

    /** Whether each band's on/off fade still moves as the block ends (satFadeMoved). */
    void noteBandFades (BandStageState& stage) noexcept
    {
        for (int b = 0; b < BandStageState::numBands; ++b)
            stage.satFadeMoved[(size_t) b] = stage.bandOnRamps[(size_t) b].isSmoothing();
    }
}

//==============================================================================
int soloFilterDesign (int type, double rate, double f, double q, int slopeIndex, BiquadCoeffs* sections) noexcept
{
    const double qq = juce::jmax (q, 0.025);
    int count = 0;
    auto add = [&] (bool highPass, double at, double sectionQ) { sections[count++] = passSection (highPass, rate, at, sectionQ); };

    switch (type)
    {
        case BandShape::lowShelf:
        {
            const double at = f * std::exp2 (0.9 - 0.25 * std::log2 (qq));
            add (false, at, 0.5412);
            add (false, at, 1.3066);
            break;
        }
        case BandShape::highShelf:
        {
            const double at = f / std::exp2 (0.9 - 0.25 * std::log2 (qq));
            add (true, at, 0.5412);
            add (true, at, 1.3066);
            break;
        }
        case BandShape::lowCut: case BandShape::highCut:
        {
            int order = cutSlopeOrders[(size_t) clampSlopeIndex (slopeIndex)];
            if (order < 1)
                order = 2;
            order = juce::jmin (order, 8);
            const bool highPass = type == BandShape::highCut;
            if (order == 1)
                add (highPass, f, 0.7071);
            else
                for (int i = 0; i < juce::jmin (order / 2, 4); ++i)
                    add (highPass, f, 1.0 / (2.0 * std::sin ((2 * i + 1) * juce::MathConstants<double>::pi / (2.0 * order))));
            break;
        }
        case BandShape::tiltShelf: case BandShape::flatTilt:
            break;
        case BandShape::bell: case BandShape::notch: case BandShape::bandPass: case BandShape::allPass:
        {
            const double w = juce::jlimit (0.3, 8.0, 2.6 * std::asinh (1.0 / (2.0 * qq / std::sqrt (2.0))) / std::log (2.0));
            add (true, f * std::exp2 (-w / 2.0), 0.5412);
            add (true, f * std::exp2 (-w / 2.0), 1.3066);
            add (false, f * std::exp2 (w / 2.0), 0.5412);
            add (false, f * std::exp2 (w / 2.0), 1.3066);
            break;
        }
        default:
            break;
    }
    return count;
}

void bandSoloAndRotation (const BandStageView& view, float* const* channels, const SubBlockContext& context) noexcept
{
    auto& stage = view.stage;
    const int m = context.length;
    const int numChannels = context.numChannels;
    const double fs = view.sampleRate;

    // Band solo: the first listed band with solo on is heard alone (looked for at a
    // chunk's first sub-block, like the bands' control).
    if (context.start == 0)
    {
        stage.soloWanted = -1;
        for (int i = 0; i < stage.activeBandCount && stage.soloWanted < 0; ++i)
        {
            const int b = stage.activeBands[(size_t) i];
            const auto& params = view.params.bands[(size_t) b];
            if (paramOn (params.solo) && bandIsOn (params))
                stage.soloWanted = b;
        }
    }
    const int solo = stage.soloWanted;
    if (solo < 0)
    {
        // (A solo narrowed onto a band that was still taking its shape ends as well.)
        if ((stage.soloBand >= 0 || stage.solo.narrowed()) && stage.solo.canRestart())
        {
            stage.solo.design (false, nullptr, 0, true);
            stage.soloBand = stage.soloType = stage.soloSlope = -1;
        }
    }
    else
    {
        const auto& params = view.params.bands[(size_t) solo];
        const int type = truncateToInt (paramValue (params.type));
        const int slope = truncateToInt (paramValue (params.slope, 3.0f));
        // The filter follows the band's glides, so that a frequency or Q move is heard as
        // a move; another band, shape or slope crossfades once the last fade is over. A
        // band crossfading to a new shape is soloed anew once its crossfade is done: until
        // then its old filter still passes the region the new solo would open onto, which
        // would be heard far above where it settles. So is a band whose new shape waits
        // for its running crossfade, which starts only once that one is over. Meanwhile
        // the solo passes only what both the old solo and the newest one pass: the old one
        // alone would let through all that its region holds of other bands' changes in
        // that time (a tilt's solo, the whole curve, uncovered a side cut switched off
        // 20 dB above both solos).
        const auto freq = (float) std::exp (stage.freqGlides[(size_t) solo].current);
        const auto q = (float) stage.qGlides[(size_t) solo].current;
        const bool restart
            = solo != stage.soloBand || type != stage.soloType || slope != stage.soloSlope || stage.solo.narrowed();
        const auto& record = stage.records[(size_t) solo];
        // (A silent band, its side switched off, designs nothing until it sounds again.)
        const bool bandSettling
            = record.bandXfadePos < 1.0f
              || (! record.silent && record.designedShape >= 0 && record.designedShape != bandFilterCode (params));
        const auto designFor = [&] (BiquadCoeffs* sections)
        { return soloFilterDesign (type, fs, juce::jlimit (10.0, 0.45 * fs, (double) freq), q, slope, sections); };
        if (restart && bandSettling)
        {
            const bool narrowedTo = stage.solo.narrowed() && solo == stage.soloNarrowBand && type == stage.soloNarrowType
                                    && slope == stage.soloNarrowSlope;
            if (! narrowedTo && stage.solo.canRestart())
            {
                BiquadCoeffs sections[SoloFilter::maxSections];
                stage.solo.narrow (sections, designFor (sections));
                stage.soloNarrowBand = solo;
                stage.soloNarrowType = type;
                stage.soloNarrowSlope = slope;
            }
        }
        else if ((restart && stage.solo.canRestart()) || (! restart && (freq != stage.soloFreq || q != stage.soloQ)))
        {
            BiquadCoeffs sections[SoloFilter::maxSections];
            const int count = designFor (sections);
            stage.solo.design (true, sections, count, restart);
            stage.soloBand = solo;
            stage.soloType = type;
            stage.soloSlope = slope;
            stage.soloFreq = freq;
            stage.soloQ = q;
        }
    }
    stage.solo.process (channels, numChannels, m);

    // Band phase rotation, with the angles this block's scan decided.
    if (! stage.rotationRuns)
        return;
    for (int b = 0; b < numBands; ++b)
    {
        const double angle = stage.rotationAngles[(size_t) b];
        auto& rotator = view.phaseRotators[(size_t) b];
        if (angle == 0.0 && rotator.atRest())
            continue;

        const auto coeffs = designPhaseRotator (angle, std::exp (stage.freqGlides[(size_t) b].current),
                                                stage.qGlides[(size_t) b].current, fs);
        // A placement change fades the rotation out where it ran and starts it again
        // from rest on the new channels: switched at once, a channel dropped its
        // rotation in a step and the other channel met the first one's memories.
        int& place = stage.records[(size_t) b].rotationPlace;
        const int wantedPlace = bandPlacement (view.params.bands[(size_t) b]);
        if (place != wantedPlace && rotator.atRest())
            place = wantedPlace;
        const bool on = angle != 0.0 && place == wantedPlace;
        if (isMidSidePlace (place) && numChannels == 2)
        {
            float signal[BandRecord::subBlock], rotated[BandRecord::subBlock];
            for (int j = 0; j < m; ++j)
                signal[j] = rotated[j] = place == BandPlace::mid ? (channels[0][j] + channels[1][j]) * 0.5f
                                                    : (channels[0][j] - channels[1][j]) * 0.5f;
            float* one[1] { rotated };
            rotator.process (one, 1, m, coeffs, on);
            for (int j = 0; j < m; ++j)
            {
                const float d = rotated[j] - signal[j];
                channels[0][j] += d;
                channels[1][j] += place == BandPlace::mid ? d : -d;
            }
        }
        else if (place == BandPlace::side)
        {
            continue;   // a Side band has nothing to turn on one channel
        }
        else if (place == BandPlace::right && numChannels == 2)
        {
            float* one[1] { channels[1] };
            rotator.process (one, 1, m, coeffs, on);
        }
        else if (place == BandPlace::stereo && numChannels == 2)
        {
            rotator.process (channels, 2, m, coeffs, on);
        }
        else
        {
            float* one[1] { channels[0] };
            rotator.process (one, 1, m, coeffs, on);
        }
    }
}

double phaseRotationOf (const ParameterCache& cache, const ModuleSwitches& modules, int band) noexcept
{
    const auto& params = cache.bands[(size_t) band];
    if (! paramOn (cache.phaseModuleMode) || ! isModuleActive (modules, ModuleId::phase) || ! bandIsOn (params)
        || isPlacementMuted (cache, bandPlacement (params)))
        return 0.0;
    return wrapPhaseDegrees (paramValue (params.rotation), paramOn (params.invert));
}

namespace
{
    /** In a phase-mode switch's silence the equaliser is silent, so all that the channels
        carry after the saturations is what they still play: it fades out under a
        half-cosine, and the saturations are cleared once it has. Their settings move on
        as usual meanwhile, so that they stand where they would at the fade-in. */
    void fadeOutSaturationTails (BandStageState& stage, float* const* channels, int numChannels, int numSamples) noexcept
    {
        const int length = juce::jmax (1, stage.satTailFadeLength);
        for (int i = 0; i < numSamples; ++i)
        {
            const int done = length - stage.satTailFadeLeft + i + 1;
            const float gain
                = 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) juce::jmin (done, length) / (float) length);
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= gain;
        }
        stage.satTailFadeLeft = juce::jmax (0, stage.satTailFadeLeft - numSamples);
        if (stage.satTailFadeLeft == 0)
            for (auto& r : stage.records)
                r.saturation.reset();
    }
}

/** The saturations over one stretch of the block, as the settings stand. */
static void driveSaturations (const BandStageView& view, float* const* channels, int numChannels, int numSamples,
                              float* const* harmonicOut) noexcept;

void saturationDriver (const BandStageView& view, float* const* channels, int numChannels, int numSamples,
                       float* const* harmonicOut) noexcept
{
    auto& stage = view.stage;
    if (stage.satTailFadeLeft <= 0)
    {
        driveSaturations (view, channels, numChannels, numSamples, harmonicOut);
        return;
    }
    // The fade is as long as the switch's shortest silence; what follows it in the block
    // (the fade-in, when the silence is that short) plays from the cleared saturations.
    const int numCh = juce::jlimit (1, 2, numChannels);
    const int faded = juce::jmin (numSamples, stage.satTailFadeLeft);
    driveSaturations (view, channels, numCh, faded, harmonicOut);
    fadeOutSaturationTails (stage, channels, numCh, faded);
    if (faded == numSamples)
        return;
    float* rest[2] { channels[0] + faded, channels[numCh - 1] + faded };
    float* harmonicRest[2] {};
    if (harmonicOut != nullptr)
        for (int c = 0; c < 2; ++c)
            harmonicRest[c] = harmonicOut[c] != nullptr ? harmonicOut[c] + faded : nullptr;
    driveSaturations (view, rest, numCh, numSamples - faded, harmonicOut != nullptr ? harmonicRest : nullptr);
}

static void driveSaturations (const BandStageView& view, float* const* channels, int numChannels, int numSamples,
                              float* const* harmonicOut) noexcept
{
    auto& stage = view.stage;
    // While the processing crossfades to the dry signal the saturations stay as they are,
    // and fade out (over a block, as any saturation that stops) once it has: stopped at
    // once while the equaliser still faded out, the bands' boosts that a saturation's
    // output level held down reached the output some 10 dB above both settings.
    const bool processingOff = paramOn (view.params.globals.bypass) && view.road.processFade.getCurrentValue() == 0.0f;
    bool anyActive = false;
    for (int b = 0; b < numBands && ! anyActive; ++b)
        anyActive = stage.satActive[(size_t) b];
    if (processingOff && ! anyActive)
    {
        for (int b = 0; b < numBands; ++b)
        {
            stage.satMeters[(size_t) b] = 0.0f;
            view.modulation.source (b, modsource::saturation) = 0.0f;
        }
        noteBandFades (stage);
        return;
    }

    const bool modulesOn = isModuleActive (view.modules, ModuleId::saturation) && isModuleActive (view.modules, ModuleId::processing);
    // While a phase-mode switch fades out, the equaliser still plays its old settings: the
    // saturations keep theirs as well (and none starts), taking the new ones in the switch's
    // silence, or the old bands' boosts meet the new output levels at once.
    const bool switchFadingOut = view.road.reconfigState == ReconfigState::fadingOut;
    // In the switch's silence the saturations' tails fade out on the designs they were
    // played with; a new model or band taken then stopped or jumped a tail in one sample,
    // a click the hot bays after it lift far over either setting. The new design comes
    // once the tails are cleared.
    const bool tailsFading = stage.satTailFadeLeft > 0;
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = stage.records[(size_t) b];
        const auto& params = view.params.bands[(size_t) b];
        if (switchFadingOut)
        {
            if (stage.satActive[(size_t) b])
            {
                const auto& held = r.satPrevParams;
                double energy[2] {};
                r.saturation.process (channels, juce::jlimit (1, 2, numChannels), numSamples, held, held, harmonicOut, energy);
            }
            continue;
        }
        // A saturation that starts or stops fades its mix in or out over the block: its
        // filters start from rest, and switched in or out at once at its output level the
        // difference between the band's part and the rest clicks far above the signal.
        const bool satWanted = ! processingOff && modulesOn && paramOn (params.satOn);
        // A band whose channel is switched off is not on here either: its filter leaves
        // the signal, and its saturation (its region lifted by up to 24 dB) goes with it.
        const bool wanted = satWanted && bandIsOn (params) && ! isPlacementMuted (view.params, bandPlacement (params));
        auto& satActive = stage.satActive[(size_t) b];
        if (! wanted && ! satActive)
        {
            stage.satMeters[(size_t) b] = 0.0f;
            continue;
        }

        SaturationBandParams sp;
        sp.model = paramChoice (params.satModel, 0, 9, 2);
        sp.driveDb = view.modulated (b, modtarget::saturationDrive, paramValue (params.satDrive, 10.0f));
        sp.mix = view.modulated (b, modtarget::saturationMix, paramValue (params.satMix, 100.0f)) * 0.01f;
        sp.outputDb = view.modulated (b, modtarget::saturationOutput, paramValue (params.satOut));

        // A band switched on or off fades its filter over bandFadeSeconds, and its
        // saturation works on what the filter leaves: whichever of the two lowers the level
        // goes first and the one that raises it follows, or for the fade's time the one
        // that raises it meets the other only partly there. A saturation that raises the
        // level starts once its band's filter has come in; one that lowers it stays until
        // the filter has left. In step with the filter's linear fade instead, a plain
        // 23 dB gain over a region the band takes away gives (1 - f) (1 + 13.8 f) of the
        // band-off level at fade f: four times it (12 dB) halfway.
        const auto& fade = stage.bandOnRamps[(size_t) b];
        const bool fadeMoving = fade.isSmoothing() || stage.satFadeMoved[(size_t) b];
        if (wanted && ! satActive && sp.outputDb > 0.0f && fadeMoving && fade.getTargetValue() > 0.5f)
        {
            stage.satMeters[(size_t) b] = 0.0f;
            view.modulation.source (b, modsource::saturation) = 0.0f;
            continue;
        }
        const bool heldForFilter
            = satActive && satWanted && ! wanted && sp.outputDb < 0.0f && fadeMoving && fade.getTargetValue() < 0.5f;
        const bool running = wanted || heldForFilter;

        const int shape = bandFilterCode (params);
        const int region = bandRegion (shape);
        const int model = sp.model;
        const double q = stage.qGlides[(size_t) b].current;
        if (! (tailsFading && satActive))
            r.saturation.prepare (model, view.sampleRate, region, (float) std::exp (stage.freqGlides[(size_t) b].current),
                                  (float) (q > 0.025 ? q : 0.025));
        if (! running)
            sp.mix = 0.0f;
        const int glideLength = juce::jmax (1, juce::roundToInt (BandRecord::satGlideSeconds * view.sampleRate));
        if (! satActive)
        {
            r.saturation.reset();
            r.satPrevParams = r.satTarget = sp;
            r.satPrevParams.mix = 0.0f;
            r.satGlideLeft = glideLength;
            satActive = true;
        }
        else if (! sameControls (sp, r.satTarget))
        {
            r.satGlideLeft = glideLength;
        }
        r.satTarget = sp;

        double energy[2] {};
        runSaturationGlide (r, channels, juce::jlimit (1, 2, numChannels), numSamples, harmonicOut, energy);
        if (! running && r.satGlideLeft > 0)
        {
            // Still fading out: it stops once its mix is down.
            stage.satMeters[(size_t) b] = 0.0f;
            view.modulation.source (b, modsource::saturation) = 0.0f;
            continue;
        }
        if (! running)
        {
            satActive = false;
            stage.satMeters[(size_t) b] = 0.0f;
            view.modulation.source (b, modsource::saturation) = 0.0f;
            continue;
        }
        const double harmonicEnergy = energy[0], totalEnergy = energy[1];

        const double raw = totalEnergy > 1.0e-12
            ? juce::jlimit (0.0, 1.0, (10.0 * std::log10 (harmonicEnergy / totalEnergy + 1.0e-12) + 40.0) / 40.0)
            : 0.0;
        auto& meter = stage.satMeters[(size_t) b];
        meter += (float) ((1.0 - std::exp (-numSamples / (0.03 * view.sampleRate))) * (raw - meter));
        view.modulation.source (b, modsource::saturation) = meter;
    }
    noteBandFades (stage);
}

void updateSplitGainCurves (const BandStageView& view) noexcept
{
    auto& road = view.road;
    constexpr int bins = AudioBlockState::numSplitBins;

    // 1. Only a change of a band that takes part in the split rebuilds the curves.
    std::uint64_t hash = 0x14650fb0739d0383ull;
    auto mix = [&hash] (std::uint64_t word) { hash = (hash ^ word) * 0x100000001b3ull; };
    auto mixFloat = [&mix] (float v) { std::uint32_t bits; std::memcpy (&bits, &v, sizeof bits); mix (bits); };
    mixFloat ((float) view.sampleRate);

    bool uses = false;
    int bands[numBands];
    int bandCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        const auto& params = view.params.bands[(size_t) b];
        if (! bandIsOn (params) || isPlacementMuted (view.params, bandPlacement (params)))
            continue;
        bands[bandCount++] = b;
        const int shape = bandFilterCode (params);
        mix ((std::uint64_t) b);
        for (auto* v : { params.freq, params.gain, params.q, params.slope, params.ttMode, params.ttT, params.ttN })
            mixFloat (paramValue (v));
        mix ((std::uint64_t) (std::int64_t) shape);
        if (shape >= BandShape::creativeBase)
        {
            CreativeFilterSpec spec;
            fillBandCreativeSpec (view, b, spec);
            mix (creativeSpecHash (spec));
            mix (creativeSpecKey (spec));
        }
        uses = uses || paramChoice (params.ttMode, 0, 2, 0) != 0 || paramValue (params.ttT) != 0.0f || paramValue (params.ttN) != 0.0f;
    }
    if (! uses)
        hash ^= 1515870810ull;
    if (hash == road.splitCurveHash)
        return;
    road.splitCurveHash = hash;

    // 2. No band asks for the split: both parts pass unchanged.
    if (! uses)
    {
        road.transientCurve.fill (1.0f);
        road.tonalCurve.fill (1.0f);
        return;
    }

    // 3. Each band's response with its extra transient and tonal gains, against its plain one.
    std::array<double, bins> base {}, transient {}, tonal {};
    auto addResponse = [&road] (std::array<double, bins>& sum, const BiquadCascade& cascade)
    {
        for (int k = 0; k < bins; ++k)
        {
            const auto z = road.splitBinZ[(size_t) k];
            const double v = cascadeMagnitudeDb (cascade, z, z * z);
            sum[(size_t) k] += std::isfinite (v) ? juce::jlimit (-200.0, 200.0, v) : -200.0;
        }
    };

    for (int i = 0; i < bandCount; ++i)
    {
        const int b = bands[i];
        const auto& params = view.params.bands[(size_t) b];
        const int shape = bandFilterCode (params);
        const bool gainOk = ! bandTypeIgnoresGain (shape);
        const double g = gainOk ? paramValue (params.gain) : 0.0;
        const double f = juce::jlimit (10.0, 30000.0, (double) paramValue (params.freq, 1000.0f));
        CreativeFilterSpec spec;
        fillBandCreativeSpec (view, b, spec);
        const int slope = isCutBandType (shape) ? truncateToInt (paramValue (params.slope, 3.0f)) : 1;
        const double q = juce::jmax (0.025, (double) paramValue (params.q, 1.0f));
        const int mode = paramChoice (params.ttMode, 0, 2, 0);
        const CreativeFilterSpec* specPointer = shape >= BandShape::creativeBase ? &spec : nullptr;

        const auto plain = designBandFilter (shape, view.sampleRate, f, g, q, slope, specPointer);
        addResponse (base, plain);

        auto withExtra = [&] (std::array<double, bins>& sum, float extra)
        {
            if (gainOk && extra != 0.0f)
                addResponse (sum, designBandFilter (shape, view.sampleRate, f, juce::jlimit (-36.0, 36.0, g + extra), q, slope, specPointer));
            else
                addResponse (sum, plain);
        };
        // A band that leaves one part alone keeps its plain response in that part's sum,
        // so the part's map stays at unity there.
        if (mode != 2)
            withExtra (transient, paramValue (params.ttT));
        else
            addResponse (transient, plain);
        if (mode != 1)
            withExtra (tonal, paramValue (params.ttN));
        else
            addResponse (tonal, plain);
    }

    // 4. The curves are the parts' own responses relative to the band's plain response.
    for (int k = 0; k < bins; ++k)
    {
        road.transientCurve[(size_t) k] = std::pow (10.0f, (float) juce::jlimit (-40.0, 40.0, transient[(size_t) k] - base[(size_t) k]) / 20.0f);
        road.tonalCurve[(size_t) k] = std::pow (10.0f, (float) juce::jlimit (-40.0, 40.0, tonal[(size_t) k] - base[(size_t) k]) / 20.0f);
    }
}
