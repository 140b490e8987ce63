#include "processor/RackStage.h"

#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "parameters/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
    const int typeIndex = bayParamSuffixIndex ("type");
    const int onIndex = bayParamSuffixIndex ("on");

    double usableRate (double rate) noexcept
    {
        return rate > 0.0 ? rate : 48000.0;
    }

    /** For each kind, where its parameters stand in `bayParamSuffixes`: the kinds with no
        rows of their own run on the Compressor's. A bay's settings compare on these alone,
        not on every kind's parameters. */
    struct KindParamIndices
    {
        std::array<std::int16_t, baytable::maxRowsPerKind> index {};
        int count = 0;
    };

    const std::array<KindParamIndices, moduleKindCount>& kindParamIndices() noexcept
    {
        static const auto table = []
        {
            std::array<KindParamIndices, moduleKindCount> t {};
            for (int kind = 0; kind < moduleKindCount; ++kind)
            {
                const auto* rows = &baytable::kindTable (kind);
                if (rows->count == 0 && kind != (int) ModuleKind::empty)
                    rows = &baytable::kindTable ((int) ModuleKind::compressor);
                auto& entry = t[(size_t) kind];
                for (int r = 0; r < rows->count && entry.count < baytable::maxRowsPerKind; ++r)
                {
                    const int at = bayParamSuffixIndex (rows->rows[r].suffix);
                    if (at >= 0)
                        entry.index[(size_t) entry.count++] = (std::int16_t) at;
                }
            }
            return t;
        }();
        return table;
    }
}

void RackStage::bind (juce::AudioProcessorValueTreeState& tree)
{
    for (int bay = 0; bay < numBays; ++bay)
        for (int i = 0; i < bayParamSuffixCount; ++i)
            params.bays[(size_t) bay].values[(size_t) i] = tree.getRawParameterValue (bayParamId (bay, bayParamSuffixes[i]));

    params.bypass = tree.getRawParameterValue ("bypass");
    params.rackZero = tree.getRawParameterValue ("rack_zero");

    // The block fills find their parameters' places in the suffix table once per process;
    // let that happen here rather than in the first audio block.
    kindParamIndices();
    RackSlotParams slotBlock;
    fillSlotParams (slotBlock, 1, params.bays[0], false);
    SaturationChoiceParams saturationBlock;
    fillSaturationParams (saturationBlock, params.bays[0]);
    MultibandChoiceParams multibandBlock;
    fillMultibandParams (multibandBlock, params.bays[0]);
}

int RackStage::bayKindNow (int bay) const noexcept
{
    if (bay < 0 || bay >= numBays)
        return 0;
    return moduleKindFromValue (params.bays[(size_t) bay].get (typeIndex, 0.0f));
}

Sx1Params RackStage::readSx1Params (int bay) const noexcept
{
    Sx1Params out;
    return ::readSx1Params (params.bays[(size_t) std::clamp (bay, 0, numBays - 1)], out);
}

int RackStage::bayDelaySamples (int bay, bool zeroDelay) const noexcept
{
    const int kind = (*held)[(size_t) bay].kind;
    if (zeroDelay && isLatencyKind (kind))
        return 0;
    return rackKindLatencySamples (kind, sampleRate, kind == ModuleKind::sx1 ? readSx1Params (bay) : Sx1Params {});
}

bool RackStage::rackZeroOn() const noexcept
{
    return params.rackZero != nullptr && params.rackZero->load (std::memory_order_relaxed) > 0.5f;
}

int RackStage::engineKindFor (int kind) noexcept
{
    // The Saturation and the Multiband run on records of their own, prepared for every bay.
    return isDispatchedKind (kind) ? kind : (int) ModuleKind::empty;
}

void RackStage::prepareBayEngines (int bay, int kind)
{
    auto& state = rackSlots[(size_t) bay];
    releaseSlotEngines (state);
    prepareSlotEnginesForKind (state, kind, state.sampleRate);
}

void RackStage::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    const double rate = usableRate (newSampleRate);
    rampBuffer.assign ((size_t) std::max (minRampBufferSize, maxBlockSize), 0.0f);
    handOverBuffer.assign (rampBuffer.size(), 1.0f);
    warmBuffer.assign (2 * rampBuffer.size(), 0.0f);

    const int fadeSteps = (int) std::floor (inFadeSeconds * rate);

    kindHoldSamples = 0;
    settingsHeld = false;
    dipping = false;
    dipLeft = 0;
    dipBottomLeft = 0;
    dipBottomHeld = false;
    waitMute.reset (std::max (1, (int) std::floor (dipSeconds * rate)));
    waitMute.setCurrentAndTargetValue (1.0f);
    waitMuteLeft = 0;
    silentForArrivals = false;
    arrivalSamples.fill (0);
    arrivalTimed.fill (false);
    for (int bay = 0; bay < numBays; ++bay)
    {
        const auto b = (size_t) bay;
        const int kind = bayKindNow (bay);

        // Every bay's record is at this rate, so its stand-in delay covers whatever kind
        // arrives later; only the kind it holds now has its engines prepared (the others
        // give their buffers back), so an occupied bay sounds from the first block.
        rackSlots[b].sampleRate = rate;
        prepareSlotDelay (rackSlots[b], rate);
        const int engines = engineKindFor (kind);
        prepareBayEngines (bay, engines);
        resetSlotEngines (rackSlots[b]);
        engineKind[b].store (engines, std::memory_order_seq_cst);
        engineRestart[b] = false;
        bayKinds[b] = kind;
        bayPrepared[b] = true;
        oldSoundAhead[b] = 0;
        riseCarry[b] = 0;
        memoryStale[b] = false;
        waitsForSilence[b] = false;
        kindArriving[b] = false;
        changeWaits[b] = false;
        inSwitchAtSilence[b] = false;
        inFadeSteps[b] = false;
        stepOnArrival[b] = false;
        arrivalHeld[b] = false;
        settingsWaitAhead[b] = 0;
        warmSamples[b] = 0;
        fadingIn[b] = false;
        arrivalDips[b].reset (std::max (1, (int) std::floor (dipSeconds * rate)));
        arrivalDips[b].setCurrentAndTargetValue (1.0f);
        readBay (bay, (*held)[b], rackZeroOn());   // what the first block runs on

        const bool switchedIn = kind != ModuleKind::empty && params.bays[b].get (onIndex, 1.0f) > 0.5f;
        bayInRamps[b].reset (fadeSteps);
        bayInRamps[b].setCurrentAndTargetValue (switchedIn ? 1.0f : 0.0f);
        bayGains[b] = 1.0f;
        handOvers[b].reset (fadeSteps);
        handOvers[b].setCurrentAndTargetValue (1.0f);
        lastAllOut = params.bypass != nullptr && params.bypass->load (std::memory_order_relaxed) > 0.5f;
        staggered = lastAllOut;   // bays switched in at preparation leave in turn

        prepareSaturationSlot (saturationSlots[b], rate);
        prepareMultibandSlot (bayUnits[b], rate);
    }
}

bool RackStage::serviceBays()
{
    bool allReady = true;
    for (int bay = 0; bay < numBays; ++bay)
    {
        const auto b = (size_t) bay;
        if (! bayPrepared[b])
            continue;
        const int wanted = engineKindFor (bayKindNow (bay));
        if (engineKind[b].load (std::memory_order_seq_cst) == wanted)
            continue;

        // Withdraw the engines first, then look whether the audio thread is inside them:
        // a block that starts after the withdrawal passes its input and leaves them alone.
        engineKind[b].store (-1, std::memory_order_seq_cst);
        if (engineBusy[b].load (std::memory_order_seq_cst))
        {
            allReady = false;   // still playing the old engines: the next call exchanges them
            continue;
        }
        prepareBayEngines (bay, wanted);
        engineKind[b].store (wanted, std::memory_order_seq_cst);
    }
    return allReady;
}

bool RackStage::bayEnginesReady (int bay) const noexcept
{
    if (bay < 0 || bay >= numBays)
        return true;
    return engineKind[(size_t) bay].load (std::memory_order_acquire) == engineKindFor (bayKindNow (bay));
}

void RackStage::resetBayForNewKind (int bay) noexcept
{
    const auto b = (size_t) bay;
    // The engines restart from silence when the audio thread next holds them: they may be
    // the message thread's now, being exchanged for the new kind's.
    engineRestart[b] = true;
    // A stand-in for the new kind starts from silence, not from what an earlier one left
    // in its line (the message thread never touches the stand-in delay).
    rackSlots[b].standInDelay.delay = -1;
    resetSaturationSlot (saturationSlots[b]);
    resetMultibandState (bayUnits[b]);
    warmSamples[b] = 0;
    fadingIn[b] = false;
    bayInRamps[b].setCurrentAndTargetValue (0.0f);   // the new module fades in from silence
    // ... at the level the old kind held the program at, not at the input's.
    handOvers[b].setCurrentAndTargetValue (std::clamp (bayGains[b], minHandOverGain, 1.0f));
}

void RackStage::process (float* const* channels, int numChannels, int numSamples, int soloBay, bool keepSettings, int heldSamples,
                         int risingEnd, int silentSamples) noexcept
{
    if (rampBuffer.empty() || channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    // A host may send a block longer than it announced: run it in pieces the ramp buffer
    // can hold rather than letting the bays fall silent for that block. The held samples
    // (the switch's silence and its fade-in apart) and each bay's rising samples end a
    // piece, so that the detectors change with the sample.
    const int count = std::min (numChannels, 2);
    const int pieceLength = (int) rampBuffer.size();
    const int heldEnd = std::clamp (heldSamples, 0, numSamples);
    const int silentEnd = silentSamples < 0 ? heldEnd : std::clamp (silentSamples, 0, heldEnd);
    const int riseEnd = std::clamp (risingEnd, heldEnd, numSamples);
    if (heldEnd == 0)
        memoryStale.fill (false);

    // The program reaches a bay later than the rack's input by the delays of the bays
    // before it: its detector rises until the program arrives at its own input at its
    // level, into the next blocks if need be. A bay whose held memory does not fit rises
    // until the switch's fade-in has reached it.
    std::array<int, numBays> bayRiseEnds {}, bayAhead {};
    {
        const bool zeroDelay = rackZeroOn();
        int ahead = 0;
        for (int bay = 0; bay < numBays; ++bay)
        {
            const auto b = (size_t) bay;
            bayAhead[b] = ahead;
            int end = riseEnd > heldEnd ? std::max (riseEnd + ahead, riseCarry[b]) : riseCarry[b];
            if (memoryStale[b] && heldEnd > silentEnd)
                end = std::max (end, heldEnd + ahead);
            riseCarry[b] = std::max (0, end - numSamples);
            bayRiseEnds[b] = std::clamp (end, heldEnd, numSamples);
            if (bayPrepared[b])
                ahead += bayDelaySamples (bay, zeroDelay);
        }
    }

    for (int start = 0; start < numSamples;)
    {
        int boundary = numSamples;
        if (start < silentEnd)
            boundary = silentEnd;
        else if (start < heldEnd)
            boundary = heldEnd;
        else
            for (const int end : bayRiseEnds)
                if (end > start)
                    boundary = std::min (boundary, end);
        const auto staleBefore = memoryStale;
        takingInSwitch = start < heldEnd;
        takeSettings (keepSettings);
        takingInSwitch = false;
        // A bay that takes new settings in the switch's fade-in rises from here.
        for (size_t b = 0; b < (size_t) numBays; ++b)
            if (memoryStale[b] && ! staleBefore[b] && start >= silentEnd && start < heldEnd)
            {
                const int end = heldEnd + bayAhead[b];
                riseCarry[b] = std::max (riseCarry[b], end - numSamples);
                bayRiseEnds[b] = std::max (bayRiseEnds[b], std::clamp (end, heldEnd, numSamples));
            }
        // A bay whose change waited with a kind change takes it at its sample.
        for (const int wait : settingsWaitAhead)
            if (wait > 0)
                boundary = std::min (boundary, start + wait);
        if (dipLeft > 0)
            boundary = std::min (boundary, start + dipLeft);   // the bottom of an arriving bay's dip
        if (dipBottomLeft > 0)
            boundary = std::min (boundary, start + dipBottomLeft);   // ... and its end
        if (waitMuteLeft > 0)
            boundary = std::min (boundary, start + waitMuteLeft);   // the rack heard again after a wait
        // A bay that waits for the switch's silence (or takes a new kind now, and so will)
        // starts its new kind at the sample the old road's sound has passed its output.
        if (! keepSettings)
            for (size_t b = 0; b < (size_t) numBays; ++b)
                if (oldSoundAhead[b] > 0 && (waitsForSilence[b] || (*held)[b].kind != bayKinds[b]))
                    boundary = std::min (boundary, start + oldSoundAhead[b]);
        const int end = std::min ({ start + pieceLength, numSamples, boundary });
        std::array<bool, numBays> rising {};
        for (size_t b = 0; b < rising.size(); ++b)
            rising[b] = start >= heldEnd ? start < bayRiseEnds[b] : start >= silentEnd && memoryStale[b];
        float* piece[2] { channels[0] + start, channels[count - 1] + start };
        processPiece (piece, count, end - start, soloBay, keepSettings, start < heldEnd, rising);
        start = end;
    }
}

void RackStage::readBay (int bay, HeldBay& into, bool zeroDelay) const noexcept
{
    const auto& values = params.bays[(size_t) bay];
    into.kind = bayKindNow (bay);
    const auto& own = kindParamIndices()[(size_t) juce::jlimit (0, moduleKindCount - 1, into.kind)];
    for (int i = 0; i < own.count; ++i)
        into.values[(size_t) own.index[(size_t) i]] = values.get (own.index[(size_t) i], 0.0f);
    into.on = values.get (onIndex, 1.0f) > 0.5f;
    if (into.kind == ModuleKind::multiband)
        fillMultibandParams (into.multiband, values);
    else if (into.kind == ModuleKind::saturation)
        fillSaturationParams (into.saturation, values);
    else if (into.kind != ModuleKind::empty)
        fillSlotParams (into.slot, into.kind, values, zeroDelay);
}

bool RackStage::sameOwnValues (const HeldBay& a, const HeldBay& b) noexcept
{
    // (Called for bays of one kind: a kind change differs anyway.)
    const auto& own = kindParamIndices()[(size_t) juce::jlimit (0, moduleKindCount - 1, a.kind)];
    for (int i = 0; i < own.count; ++i)
        if (a.values[(size_t) own.index[(size_t) i]] != b.values[(size_t) own.index[(size_t) i]])
            return false;
    return true;
}

void RackStage::copyOwnValues (const HeldBay& from, HeldBay& to) noexcept
{
    const auto& own = kindParamIndices()[(size_t) juce::jlimit (0, moduleKindCount - 1, from.kind)];
    for (int i = 0; i < own.count; ++i)
        to.values[(size_t) own.index[(size_t) i]] = from.values[(size_t) own.index[(size_t) i]];
}

void RackStage::takeSettings (bool keepSettings) noexcept
{
    const bool zeroDelay = rackZeroOn();

    // While the road fades out, how long its sound then takes through each bay's output.
    if (keepSettings)
    {
        int through = 0;
        for (int bay = 0; bay < numBays; ++bay)
        {
            through += bayDelaySamples (bay, zeroDelay);
            oldSoundAhead[(size_t) bay] = through;
        }
    }

    // Every bay's kind, IN switch and block, read whole; while a bay operation writes (or
    // began or ended writing during the read) the bays keep what they last ran on.
    const unsigned before = bayWriteGeneration != nullptr ? bayWriteGeneration->load (std::memory_order_acquire) : 0u;
    if ((before & 1u) != 0)
        return;
    for (int bay = 0; bay < numBays; ++bay)
        readBay (bay, (*reading)[(size_t) bay], zeroDelay);
    const unsigned after = bayWriteGeneration != nullptr ? bayWriteGeneration->load (std::memory_order_acquire) : 0u;
    if (after != before)
        return;

    // While a phase-mode switch fades the road out, the stages before the rack play their
    // old settings out and take the new ones in the switch's silence: the bays do so too,
    // or a bay that goes out at once lets the old road's sound through the fade at the new
    // setting's level (bands lifting the program 70 dB into a compressor switched off: 40
    // dB over both steady levels). A bay whose engines have already been exchanged for its
    // new kind takes the new settings, and if the road is fading out it waits for the
    // silence (waitsForSilence).
    std::array<bool, numBays> takes {}, arrives {}, ready {}, enginesHere {};
    int firstArriving = -1;
    bool notReady = false;   // an arriving bay waits for its engines, or for them to warm
    const int warmUpSamples = (int) std::floor (inFadeSeconds * usableRate (sampleRate));
    const bool allOut = params.bypass != nullptr && params.bypass->load (std::memory_order_relaxed) > 0.5f;
    for (size_t b = 0; b < (size_t) numBays; ++b)
    {
        const auto& h = (*held)[b];
        const auto& r = (*reading)[b];
        const bool oldSoundComing = keepSettings || oldSoundAhead[b] > 0;
        takes[b] = ! (oldSoundComing && engineKind[b].load (std::memory_order_acquire) == engineKindFor (h.kind));
        const int kind = takes[b] ? r.kind : h.kind;
        // A bay that is out and stays out is not heard in its new kind: nothing waits for it.
        const auto& fade = bayInRamps[b];
        const bool heard = ! allOut && ((takes[b] ? r.on : h.on) || fade.isSmoothing() || fade.getCurrentValue() > 0.0f);
        // A bay taking a new kind while the old road's sound still reaches it waits for the
        // switch's silence (waitsForSilence) rather than arriving.
        arrives[b] = bayPrepared[b] && ! keepSettings && kind != ModuleKind::empty && heard
                     && (kindArriving[b] || (takes[b] && r.kind != h.kind && ! oldSoundComing));
        ready[b] = false;
        if (! arrives[b])
            continue;
        if (firstArriving < 0)
            firstArriving = (int) b;
        enginesHere[b] = engineKind[b].load (std::memory_order_acquire) == engineKindFor (kind);
        const bool newNow = takes[b] && r.kind != h.kind;
        ready[b] = enginesHere[b] && ! newNow
                   && (fadingIn[b] || warmSamples[b] >= warmUpSamples + bayDelaySamples ((int) b, zeroDelay));
        notReady = notReady || ! ready[b];
    }

    // A bay arriving in a new kind is heard in it together with the changes the other bays
    // make meanwhile: they keep the settings they ran on while its engines are being
    // prepared and warm up on a copy of its input, then the arriving bay's output dips
    // through silence (its old sound out, its new kind in) and each other bay takes its
    // settings as that silence reaches it, through the delays of the bays between. Heard
    // apart, a bay raised in the same block as a limiter arrives before it would lift the
    // program the limiter does not yet hold down, or a new kind's makeup would meet a later
    // bay's old gain, some 40 dB over both settings; switched at once without the silence,
    // a bay raised as its input falls would play the louder program still in its filters
    // at its new gain.
    if (firstArriving < 0)
        kindHoldSamples = 0;
    bool anyWaits = false;
    for (size_t b = 0; b < (size_t) numBays; ++b)
    {
        const auto& h = (*held)[b];
        const auto& r = (*reading)[b];
        if (takes[b] && ! arrives[b] && firstArriving >= 0 && (r.kind != h.kind || r.on != h.on || ! sameOwnValues (r, h)))
            changeWaits[b] = true;
        anyWaits = anyWaits || (takes[b] && ! arrives[b] && changeWaits[b]);
    }
    const int boundSamples = (int) std::lround (kindHoldSeconds * usableRate (sampleRate));
    const bool withinBound = kindHoldSamples < boundSamples;
    bool holding = false, switching = false;
    // Past the bound the waiting changes go through, and a rack silent for the wait stays
    // silent while a bay arriving in a new kind is not yet ready and has itself waited
    // less than the bound (its engines on their way, or warming on a copy of its input):
    // heard at once, such a bay would pass the program at its old kind's level, or fade in
    // from it, when its new kind cuts a program the old one left alone. Each bay waits at
    // most the bound from its own kind change, so a host changing kinds block after block
    // still hears the rack; a bay whose engines have not come by then passes its input.
    if (! silentForArrivals && anyWaits && notReady && ! withinBound && waitMuteLeft == 0 && waitMute.getTargetValue() <= 0.0f
        && ! waitMute.isSmoothing())
    {
        silentForArrivals = true;
        dipping = false;
        dipLeft = 0;
        for (auto& dip : arrivalDips)
            dip.setTargetValue (1.0f);
    }
    if (silentForArrivals)
    {
        bool pending = false;
        for (size_t b = 0; b < (size_t) numBays; ++b)
            pending = pending || (arrives[b] && ! ready[b] && arrivalSamples[b] < boundSamples);
        if (pending)
            waitMute.setTargetValue (0.0f);
        else
        {
            // The arriving bays whose engines are here come in at once, on what those have
            // warmed, and the rack is heard again once the silence has passed the bays after
            // the first of them and those have settled for a fade's time on what the new
            // kinds give them (they took in the stand-ins' sound meanwhile).
            silentForArrivals = false;
            bool stepping = false;
            for (size_t b = 0; b < (size_t) numBays; ++b)
            {
                stepOnArrival[b] = arrives[b] && enginesHere[b];
                stepping = stepping || stepOnArrival[b];
            }
            int toOutput = stepping ? warmUpSamples : 0;
            for (int bay = firstArriving + 1; bay < numBays && firstArriving >= 0; ++bay)
                if (bayPrepared[(size_t) bay])
                    toOutput += bayDelaySamples (bay, zeroDelay);
            waitMuteLeft = std::max (1, toOutput);
        }
    }
    else if (anyWaits && notReady)
    {
        // While the others wait the rack is silent. The program before it moves on, and the
        // bays would play it at settings that stood over another program, through a bay
        // standing in for a kind no one hears yet (a raise kept over a silence, or beside
        // the cut of a kind still to come, meeting the program as it comes back). The bays
        // themselves run on, so that every kind arriving warms on the program it will meet.
        // Past the bound the waiting changes go through and the rack is heard again.
        holding = withinBound;
        waitMute.setTargetValue (holding ? 0.0f : 1.0f);
        if (! holding)
            waitMuteLeft = 0;
        if (dipping)
        {
            // Another kind arrived during the dip: the old sound comes back while it warms.
            dipping = false;
            dipLeft = 0;
            for (auto& dip : arrivalDips)
                dip.setTargetValue (1.0f);
        }
    }
    else if (anyWaits && ! dipping)
    {
        dipping = true;   // the arriving bays' old sound goes out first
        dipLeft = (int) std::floor (dipSeconds * usableRate (sampleRate));
        for (size_t b = 0; b < (size_t) numBays; ++b)
            if (arrives[b])
                arrivalDips[b].setTargetValue (0.0f);
        holding = true;
    }
    else if (anyWaits)
    {
        holding = dipLeft > 0;
        switching = ! holding;
    }

    bool othersWait = false;
    std::array<bool, numBays> justTaken {};   // the bays whose waiting change goes through now
    for (size_t b = 0; b < (size_t) numBays; ++b)
    {
        auto& h = (*held)[b];
        const auto& r = (*reading)[b];
        if (! takes[b])
            continue;
        if (! arrives[b] && changeWaits[b])
        {
            if (holding)
            {
                othersWait = true;
                continue;
            }
            changeWaits[b] = false;
            justTaken[b] = true;
            inSwitchAtSilence[b] = switching && (int) b > firstArriving;
            int between = 0;
            if (switching)
                for (int bay = firstArriving + 1; bay < (int) b; ++bay)
                    if (bayPrepared[(size_t) bay])
                        between += bayDelaySamples (bay, zeroDelay);
            settingsWaitAhead[b] = std::max (settingsWaitAhead[b], between);
        }
        if (! arrives[b] && settingsWaitAhead[b] > 0)
            continue;
        if (inSwitchAtSilence[b])
        {
            inSwitchAtSilence[b] = false;
            inFadeSteps[b] = r.on != h.on;
        }
        if (takingInSwitch && (r.kind != h.kind || r.on != h.on || ! sameOwnValues (r, h)))
            memoryStale[b] = true;
        h.kind = r.kind;
        h.on = r.on;
        copyOwnValues (r, h);
        if (r.kind == ModuleKind::multiband)
            h.multiband = r.multiband;
        else if (r.kind == ModuleKind::saturation)
            h.saturation = r.saturation;
        else if (r.kind != ModuleKind::empty)
            h.slot = r.slot;
    }
    if (switching)
    {
        // At the bottom of the dip: the arriving bays come in in their new kinds, warm. A
        // bay before one of them changes what it meets: it stays silent a while longer, its
        // detectors taking the new program's level.
        dipping = false;
        bool changeBefore = false;
        for (size_t b = 0; b < (size_t) numBays; ++b)
        {
            stepOnArrival[b] = arrives[b] && ready[b];
            if (arrives[b] && ! changeBefore)
                for (size_t j = 0; j < b; ++j)
                    changeBefore = changeBefore || (! arrives[j] && justTaken[j]);
        }
        dipBottomLeft = changeBefore ? (int) std::floor (dipSeconds * usableRate (sampleRate)) : 0;
        dipBottomHeld = dipBottomLeft > 0;
        if (! dipBottomHeld)
            for (auto& dip : arrivalDips)
                dip.setTargetValue (1.0f);
        // A rack silent for the wait is heard again once the silence has passed the bays
        // after the first arriving one: what they played before it goes out unheard.
        if (waitMute.getTargetValue() < 1.0f)
        {
            int toOutput = dipBottomLeft;
            for (int bay = firstArriving + 1; bay < numBays; ++bay)
                if (bayPrepared[(size_t) bay])
                    toOutput += bayDelaySamples (bay, zeroDelay);
            waitMuteLeft = std::max (1, toOutput);
        }
    }
    settingsHeld = othersWait;
    for (size_t b = 0; b < (size_t) numBays; ++b)
    {
        arrivalHeld[b] = (othersWait || silentForArrivals) && arrives[b];
        arrivalTimed[b] = arrives[b];
    }
    if (! anyWaits && dipping)
    {
        dipping = false;   // nothing waits any more: the old sound comes back
        dipLeft = 0;
        for (auto& dip : arrivalDips)
            dip.setTargetValue (1.0f);
    }
    if (! anyWaits && waitMuteLeft == 0 && ! silentForArrivals)
        waitMute.setTargetValue (1.0f);
}

void RackStage::processPiece (float* const* channels, int numChannels, int numSamples, int soloBay, bool keepSettings,
                              bool holdDetectors, const std::array<bool, numBays>& detectorsRise) noexcept
{
    const bool allOut = params.bypass != nullptr && params.bypass->load (std::memory_order_relaxed) > 0.5f;

    // A bay waiting for the switch's silence waits through the pieces that still carry the
    // old road's sound to its output (process ends a piece where it has passed); the
    // samples ahead count down once the piece is through.
    if (! keepSettings)
        for (size_t b = 0; b < (size_t) numBays; ++b)
            waitsForSilence[b] = waitsForSilence[b] && oldSoundAhead[b] > 0;
    for (auto& wait : settingsWaitAhead)
        wait = std::max (0, wait - numSamples);
    dipLeft = std::max (0, dipLeft - numSamples);
    if (dipBottomHeld && dipBottomLeft == 0)
    {
        dipBottomHeld = false;   // the silence has lasted: the new kinds fade in
        for (auto& dip : arrivalDips)
            dip.setTargetValue (1.0f);
    }
    dipBottomLeft = std::max (0, dipBottomLeft - numSamples);
    if (settingsHeld)
        kindHoldSamples += numSamples;
    for (size_t b = 0; b < (size_t) numBays; ++b)
        arrivalSamples[b] = arrivalTimed[b] ? arrivalSamples[b] + numSamples : 0;

    int solo = soloBay;
    if (solo < 0 || solo >= numBays || (*held)[(size_t) solo].kind == ModuleKind::empty)
        solo = -1;

    // Under the global bypass the bays go out one after another, first to last, and come
    // back last to first. Faded all at once, a boost that a later bay holds down would pass
    // that bay while it is half out, and the chain would make a level none of its settings
    // make; one at a time it only passes through levels of settings it has.
    if (allOut != lastAllOut)
    {
        lastAllOut = allOut;
        staggered = true;
    }
    std::array<bool, numBays> eligible {}, sounding {}, fullyIn {};
    for (int bay = 0; bay < numBays; ++bay)
    {
        const auto b = (size_t) bay;
        const int kind = (*held)[b].kind;
        eligible[b] = bayPrepared[b] && kind != ModuleKind::empty && (*held)[b].on
                      && (solo < 0 || solo == bay);
        const auto& fade = bayInRamps[b];
        sounding[b] = bayPrepared[b] && kind != ModuleKind::empty && (fade.isSmoothing() || fade.getCurrentValue() > 0.0f);
        fullyIn[b] = ! fade.isSmoothing() && fade.getCurrentValue() >= 1.0f;
    }

    float knownPeak = -1.0f;   // the piece's peak as the bays so far left it; < 0 until measured
    for (int bay = 0; bay < numBays; ++bay)
    {
        const auto b = (size_t) bay;
        if (! bayPrepared[b])
            continue;

        const int kind = (*held)[b].kind;
        if (kind != bayKinds[b])
        {
            bayKinds[b] = kind;
            resetBayForNewKind (bay);
            // The old road's sound still on its way through this bay (the fade-out, then
            // the delays of the bays up to its output) is not the new kind's to play.
            waitsForSilence[b] = keepSettings || oldSoundAhead[b] > 0;
            kindArriving[b] = ! waitsForSilence[b] && kind != ModuleKind::empty;
        }

        if (waitsForSilence[b])
        {
            // The old road's sound at the old kind's level; the new kind keeps its place,
            // faded out, until the silence.
            const float h = handOvers[b].getCurrentValue();
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (channels[c], h, numSamples);
            if (isDispatchedKind (kind))
                rackSlots[b].gainReduction.store (0.0f, std::memory_order_relaxed);
            if (h != 1.0f)
                knownPeak = knownPeak >= 0.0f ? knownPeak * h : -1.0f;
            continue;
        }

        auto& fade = bayInRamps[b];
        bool wanted = eligible[b] && ! allOut;
        if (staggered)
        {
            bool wait = false;
            if (allOut)
                for (size_t j = 0; j < b; ++j)
                    wait = wait || sounding[j];
            else if (wanted)
                for (size_t j = b + 1; j < (size_t) numBays; ++j)
                    wait = wait || (eligible[j] && ! fullyIn[j]);
            if (wait)
                wanted = fade.getTargetValue() > 0.5f;   // keeps its place until its turn
        }
        const float target = wanted ? 1.0f : 0.0f;
        if (std::abs (target - fade.getTargetValue()) > 1.0e-6f)
            fade.setTargetValue (target);
        if (inFadeSteps[b])
        {
            // Switched in the silence of an arriving bay's dip: at once, unheard.
            fade.setCurrentAndTargetValue (target);
            inFadeSteps[b] = false;
        }
        if (stepOnArrival[b] && ! arrivalHeld[b] && engineKind[b].load (std::memory_order_acquire) == engineKindFor (kind))
        {
            // Other bays' changes come in with the new kind: it is heard at once, as they are.
            fade.setCurrentAndTargetValue (target);
            handOvers[b].setCurrentAndTargetValue (1.0f);
            stepOnArrival[b] = false;
        }

        // A bay that leaves the audio as it is has unity gain, and the peak known from the
        // bays before it still holds: the chain measures a peak only around bays that play.
        const bool leavesAudio = engineRests (bay) && ! handOvers[b].isSmoothing() && handOvers[b].getCurrentValue() == 1.0f;
        const float inPeak = leavesAudio         ? 0.0f
                             : knownPeak >= 0.0f ? knownPeak
                                                 : rackBlockPeak (channels, numChannels, numSamples);
        const float* outputGains = nullptr;
        // A bay that rises in the switch's fade-in does not stand still there.
        const bool detectorHeld = holdDetectors && ! detectorsRise[b];
        holdSlotDetectors (rackSlots[b], detectorHeld, detectorsRise[b]);
        bayUnits[b].detectorHeld = detectorHeld;
        bayUnits[b].detectorRising = detectorsRise[b];
        const bool engineSounds = runBay (bay, channels, numChannels, numSamples, target, outputGains);
        handOver (bay, channels, numChannels, numSamples, engineSounds, outputGains);
        auto& dip = arrivalDips[b];
        if (dip.isSmoothing() || dip.getCurrentValue() < 1.0f)
            for (int i = 0; i < numSamples; ++i)
            {
                const float g = dip.getNextValue();
                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] *= g;
            }
        if (engineSounds && ! fade.isSmoothing() && ! handOvers[b].isSmoothing() && handOvers[b].getCurrentValue() == 1.0f)
            kindArriving[b] = false;   // heard in its new kind alone from here
        if (leavesAudio)
        {
            bayGains[b] = 1.0f;
            continue;
        }
        const float outPeak = rackBlockPeak (channels, numChannels, numSamples);
        knownPeak = outPeak;
        // A bay waiting for its engines keeps the gain its old kind left.
        if (engineSounds)
            bayGains[b] = inPeak > 1.0e-6f && std::isfinite (outPeak) ? std::min (outPeak / inPeak, 1.0f) : 1.0f;
    }
    if (! keepSettings)
        for (auto& ahead : oldSoundAhead)
            ahead = std::max (0, ahead - numSamples);
    if (waitMute.isSmoothing() || waitMute.getCurrentValue() < 1.0f)
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = waitMute.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= g;
        }
    if (waitMuteLeft > 0)
    {
        waitMuteLeft = std::max (0, waitMuteLeft - numSamples);
        if (waitMuteLeft == 0)
            waitMute.setTargetValue (1.0f);
    }

    if (staggered)
    {
        bool settled = true;
        for (int bay = 0; bay < numBays; ++bay)
        {
            const auto& fade = bayInRamps[(size_t) bay];
            const float goal = eligible[(size_t) bay] && ! allOut ? 1.0f : 0.0f;
            settled = settled && ! fade.isSmoothing() && fade.getCurrentValue() == goal;
        }
        staggered = ! settled;
    }
}

bool RackStage::engineRests (int bay) const noexcept
{
    const auto b = (size_t) bay;
    const int kind = (*held)[b].kind;
    const auto& fade = bayInRamps[b];
    return kind == ModuleKind::empty || (! keepsRunningWhileOut (kind) && ! fade.isSmoothing() && fade.getCurrentValue() <= 0.0f);
}

bool RackStage::runBay (int bay, float* const* channels, int numChannels, int numSamples, float target,
                        const float*& outputGains) noexcept
{
    const auto b = (size_t) bay;
    const int kind = (*held)[b].kind;
    auto& fade = bayInRamps[b];
    float* const ramp = rampBuffer.data();

    if (arrivalHeld[b])
    {
        // Other bays' changes wait with this bay's new kind: it passes its input at its
        // hand-over level, as while its engines are prepared, and once they are here they
        // run on a copy of the input, so that the kind is heard warm when they all come in.
        std::fill (ramp, ramp + numSamples, target);
        float* copy[2] { warmBuffer.data(), warmBuffer.data() + rampBuffer.size() };
        for (int c = 0; c < numChannels; ++c)
            std::copy (channels[c], channels[c] + numSamples, copy[c]);
        if (kind == ModuleKind::multiband)
            processMultibandChoice (bayUnits[b], copy, numChannels, numSamples, (*held)[b].multiband, ramp);
        else if (kind == ModuleKind::saturation)
            processSaturationChoice (saturationSlots[b], copy, numChannels, numSamples, (*held)[b].saturation, ramp);
        else
        {
            auto& state = rackSlots[b];
            engineBusy[b].store (true, std::memory_order_seq_cst);
            if (engineKind[b].load (std::memory_order_seq_cst) == kind)
            {
                if (engineRestart[b])
                {
                    resetSlotEngines (state);
                    settleSlotEnginesOnStart (state);
                    engineRestart[b] = false;
                }
                runSlotEngine (state, copy, numChannels, numSamples, (*held)[b].slot, ramp);
                warmSamples[b] += numSamples;
            }
            engineBusy[b].store (false, std::memory_order_release);
            runSlotStandIn (state, channels, numChannels, numSamples, (*held)[b].slot);
        }
        if (! isDispatchedKind (kind))
            warmSamples[b] += numSamples;
        fade.setCurrentAndTargetValue (0.0f);
        fade.setTargetValue (target);
        return false;
    }
    if (engineRests (bay))
    {
        if (isDispatchedKind (kind))
            rackSlots[b].gainReduction.store (0.0f, std::memory_order_relaxed);
        return true;
    }

    for (int i = 0; i < numSamples; ++i)
        ramp[i] = fade.getNextValue();

    // Coming in after a kind change, the bay's output is h x dry x (1 - s) + wet x s for the
    // IN fade s and the hand-over h: the unit runs on the fade s / g and its output is
    // scaled by g = s + h (1 - s). (A gain on the whole output gliding to unity under the
    // fade would weigh the dry, unreduced input by up to a quarter halfway through.)
    const auto& hand = handOvers[b];
    const float h = hand.getCurrentValue();
    if (h < 1.0f && ! hand.isSmoothing() && target > 0.5f)
    {
        float* const gains = handOverBuffer.data();
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = ramp[i] + h * (1.0f - ramp[i]);
            gains[i] = g;
            ramp[i] /= g;
        }
        outputGains = gains;
    }

    if (kind == ModuleKind::multiband)
    {
        processMultibandChoice (bayUnits[b], channels, numChannels, numSamples, (*held)[b].multiband, ramp);
        fadingIn[b] = true;
        return true;
    }
    if (kind == ModuleKind::saturation)
    {
        processSaturationChoice (saturationSlots[b], channels, numChannels, numSamples, (*held)[b].saturation, ramp);
        fadingIn[b] = true;
        return true;
    }

    const auto& block = (*held)[b].slot;
    auto& state = rackSlots[b];
    bool sounds = true;
    engineBusy[b].store (true, std::memory_order_seq_cst);
    if (engineKind[b].load (std::memory_order_seq_cst) == kind)
    {
        if (engineRestart[b])
        {
            resetSlotEngines (state);
            settleSlotEnginesOnStart (state);   // a new kind inside playing program
            engineRestart[b] = false;
        }
        runSlotEngine (state, channels, numChannels, numSamples, block, ramp);
        fadingIn[b] = true;
    }
    else
    {
        // The kind's engines are still being prepared: the input passes, on the kind's
        // latency and at the hand-over's level, and the unit fades in once they are here.
        runSlotStandIn (state, channels, numChannels, numSamples, block);
        if (outputGains != nullptr)
            std::fill (handOverBuffer.begin(), handOverBuffer.begin() + numSamples, h);   // the fade starts later
        fade.setCurrentAndTargetValue (0.0f);
        fade.setTargetValue (target);
        sounds = false;
    }
    engineBusy[b].store (false, std::memory_order_release);
    return sounds;
}

void RackStage::handOver (int bay, float* const* channels, int numChannels, int numSamples, bool engineSounds,
                          const float* outputGains) noexcept
{
    auto& gain = handOvers[(size_t) bay];
    if (! gain.isSmoothing() && gain.getCurrentValue() == 1.0f)
        return;
    if (outputGains != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= outputGains[i];
        const auto& fade = bayInRamps[(size_t) bay];
        if (engineSounds && ! fade.isSmoothing() && fade.getCurrentValue() >= 1.0f)
            gain.setCurrentAndTargetValue (1.0f);   // faded in: the hand-over is done
        return;
    }
    // Otherwise (the bay going out, or an empty bay) the gain glides to unity over the
    // fade's time.
    if (engineSounds && gain.getTargetValue() != 1.0f)
        gain.setTargetValue (1.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= g;
    }
}

int RackStage::latencySamples() const noexcept
{
    int kinds[numBays];
    Sx1Params sx1[numBays];
    for (int bay = 0; bay < numBays; ++bay)
    {
        kinds[bay] = bayKindNow (bay);
        if (kinds[bay] == ModuleKind::sx1)
            sx1[bay] = readSx1Params (bay);
    }
    return rackLatencySamples (kinds, sampleRate, rackZeroOn(), sx1);
}
