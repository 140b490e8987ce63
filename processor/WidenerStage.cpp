#include "processor/ChunkRoad.h"

#include "processor/BandServices.h"
#include "dsp/eq/BandTypes.h"

// The stereo wideners: each band's own widener (in bands mode), then the global one, and
// the width scope and width source after them.

using namespace chunkroad;

namespace
{
    /** A band's widener settings as its parameters stand. */
    WidenerParams bandWidenerParams (const ParameterCache::Band& band) noexcept
    {
        WidenerParams wp;
        wp.width = juce::jlimit (0.0f, 3.0f, paramValue (band.width, 100.0f) * 0.01f);
        wp.rotation = juce::jlimit (-1.0f, 1.0f, paramValue (band.wRot) * 0.01f);
        wp.pan = juce::jlimit (-1.0f, 1.0f, paramValue (band.wPan) * 0.01f);
        wp.level = gainAbove (paramValue (band.wLevel), -24.0f);
        wp.fxOn = paramOn (band.wFx);
        wp.fxType = paramChoice (band.wFxType, 0, 2, 0);
        wp.fxMix = juce::jlimit (0.0f, 1.0f, paramValue (band.wMix, 100.0f) * 0.01f);
        wp.shiftCents = paramValue (band.wShift, 10.27f);
        wp.tightMs = paramValue (band.wTight, 1000.0f);
        wp.delayMs = paramValue (band.wDelay, 25.95f);
        wp.sizeMs = paramValue (band.wSize, 10.0f);
        wp.warm = paramOn (band.wWarm, true);
        return wp;
    }
}

void ChunkRoad::restartWideners (bool linesReady) noexcept
{
    // The band wideners' lines are the audio thread's only while they are ready (and it
    // holds them busy); without them no band widener runs.
    if (linesReady)
        for (auto& bandWidener : p.widenerBands)
            if (bandWidener.active)
            {
                bandWidener.reset();
                bandWidener.active = false;
            }
    road.widenerPaths.reset();
    road.bandWidenersIdle = true;
    if (road.globalWidenerActive)
        p.widener.reset();
}

void ChunkRoad::followSwitchFade (bool widenersRan) noexcept
{
    if (! widenersRan || ! road.switchFaded || (int) road.switchGains.size() < n)
        return;
    for (int c = 0; c < numCh; ++c)
        for (int i = 0; i < n; ++i)
            ch[c][i] *= road.switchGains[(size_t) i];
}

WidenerParams ChunkRoad::globalWidenerParams() const noexcept
{
    const auto& w = p.params.widener;
    WidenerParams wp;
    wp.width = juce::jlimit (0.0f, 3.0f, modulated (modtarget::widenerWidth, paramValue (w.width, 100.0f)) * 0.01f);
    wp.fxOn = paramOn (w.fx);
    wp.fxType = paramChoice (w.fxType, 0, 2, 0);
    wp.fxMix = juce::jlimit (0.0f, 1.0f, modulated (modtarget::widenerMix, paramValue (w.mix, 100.0f)) * 0.01f);
    wp.shiftCents = paramValue (w.shift, 10.27f);
    wp.tightMs = paramValue (w.tight, 1000.0f);
    wp.delayMs = paramValue (w.delay, 25.95f);
    wp.sizeMs = paramValue (w.size, 10.0f);
    wp.warm = paramOn (w.warm, true);
    wp.rotation = juce::jlimit (-1.0f, 1.0f, modulated (modtarget::widenerRotate, paramValue (w.rotation)) * 0.01f);
    wp.pan = juce::jlimit (-1.0f, 1.0f, modulated (modtarget::widenerPan, paramValue (w.pan)) * 0.01f);
    wp.bassBypass = paramOn (w.bass);
    wp.bassHz = paramValue (w.bassFreq, 150.0f);
    wp.bassGain = gainAbove (paramValue (w.bassGain), -24.0f);
    wp.level = gainAbove (modulated (modtarget::widenerLevel, paramValue (w.level)), -24.0f);
    return wp;
}

bool ChunkRoad::bandChainAsked() const noexcept
{
    const auto& w = p.params.widener;
    return paramOn (w.on) && paramOn (w.mode) && ! bypassed && active[ModuleId::processing] && active[ModuleId::widener];
}

bool ChunkRoad::bandChainAwaited() const noexcept
{
    // As the stage left it in its last block, or asked for since while its lines are still
    // with the message thread.
    return road.bandChainAwaited || (numCh >= 2 && bandChainAsked() && ! p.bandWidenersReady.load (std::memory_order_seq_cst));
}

void ChunkRoad::widenerStage() noexcept
{
    auto& held = road.heldWidener;
    if (numCh < 2)
    {
        road.widenersRestart = false;
        road.bandChainAwaited = false;
        held.valid = false;
        globalSource (modsource::stereoWidener) = 0.0f;
        return;
    }

    // While a phase-mode switch fades out, the bands and their saturations play their old
    // settings out and take the new ones in the switch's silence: the wideners keep what
    // they played in the block before as well (their switch, the mode, every widener's
    // settings), or the old bands meet the new wideners. A band chain switched off at once
    // fades out over its own 20 ms, longer than the switch's, and lets the old hot
    // saturations it cut through the fade-out uncut.
    const bool switchFadesOut = road.reconfigState == ReconfigState::fadingOut;
    const bool scratchFits = (int) road.bandScratch.size() >= 4 * n;

    // The band wideners run as one chain that fades as a whole, side by side with
    // the global widener while both sound (WidenerPaths). While the chain is
    // silent, the band records (a cache line each) are not visited at all.
    auto& paths = road.widenerPaths;
    // The band wideners' lines come from the message thread when bands mode is switched
    // on. Until they are here the wideners play on as they did in the block before (the
    // global one at its settings then, or none), as through a switch's fade-out: the block
    // the lines arrive in, which the message thread's pace decides, then decides only when
    // the chain fades in. Passing the bands unwidened meanwhile played a setting no one
    // held, without the chain's cuts or the global widener's, for as long as the lines took.
    p.bandWidenersBusy.store (true, std::memory_order_seq_cst);
    const bool linesReady = p.bandWidenersReady.load (std::memory_order_seq_cst);
    const bool linesAwaited = held.valid && ! linesReady && bandChainAsked() && scratchFits;
    const bool hold = held.valid && (switchFadesOut || linesAwaited);
    // A phase-mode switch has just changed the engines in its silence: what the wideners'
    // lines hold is the old mode's signal, which they would play into the switch's silence
    // and on into its fade-in (a chain the switch's fade no longer covers there, into a
    // rack that takes its new settings at once). They start again from silence, as the
    // bands do; the switch's fade has taken their output to nothing before.
    if (road.widenersRestart)
    {
        road.widenersRestart = false;
        restartWideners (linesReady);
    }
    bool chainWanted = held.chainWanted && linesReady, globalWanted = held.globalWanted;
    // Held through a switch's fade-out as it stood; asked while its lines are awaited.
    bool chainAsked = switchFadesOut ? road.bandChainAwaited : linesAwaited;
    if (! hold)
    {
        const auto& w = p.params.widener;
        const bool globalOn = paramOn (w.on) && ! bypassed && active[ModuleId::processing] && active[ModuleId::widener];
        chainAsked = bandChainAsked() && scratchFits;
        chainWanted = chainAsked && linesReady;
        globalWanted = globalOn && ! paramOn (w.mode);
    }
    const bool chainRuns = paths.beginChain (chainWanted) && scratchFits && linesReady;
    // Held, the bands' entries stand for what the chain played; a chain that did not run
    // read none, and none of its band wideners is active.
    const bool bandsHeld = hold && held.bandsRead;
    if (! hold)
    {
        held.chainWanted = chainWanted && chainRuns;
        held.globalWanted = globalWanted;
        held.bandsRead = chainRuns;
    }
    if (globalWanted && ! road.globalWidenerActive)
    {
        p.widener.reset();
        road.globalWidenerActive = true;
    }
    paths.keepInput (ch[0], ch[1], n, road.globalWidenerActive);

    const bool bandsLook = chainRuns || ! road.bandWidenersIdle;
    bool anyBandWidener = false;
    for (int b = 0; b < (bandsLook ? TAVIAudioProcessor::numBands : 0); ++b)
    {
        auto& bandWidener = p.widenerBands[(size_t) b];
        if (! chainRuns)
        {
            bandWidener.active = false;
            continue;
        }
        auto& heldWanted = held.bandWanted[(size_t) b];
        if (! hold)
        {
            const auto& band = p.params.bands[(size_t) b];
            heldWanted = paramOn (band.used) && paramOn (band.on, true);
        }
        const bool wanted = hold ? bandsHeld && heldWanted : heldWanted;
        if (! wanted && ! bandWidener.active)
            continue;

        auto& wp = held.bands[(size_t) b];
        auto& region = held.bandRegion[(size_t) b];
        if (! hold)
        {
            wp = bandWidenerParams (p.params.bands[(size_t) b]);
            region = bandRegion (bandFilterCode (p, b));
        }
        const bool neutral = wp.width == 1.0f && wp.rotation == 0.0f && wp.pan == 0.0f && wp.level == 1.0f
                             && (! wp.fxOn || wp.fxMix == 0.0f);
        const bool needed = wanted && ! neutral;

        if (! bandWidener.active && needed)
        {
            bandWidener.start (! paths.chainAtFull());
            bandWidener.active = true;
            paths.bandStarted (wp);
        }
        if (! bandWidener.active)
            continue;
        paths.bandRuns (wp);

        bandWidener.setFilter (region, (float) bandCurrentFrequency (p.bandStage, b),
                               (float) juce::jmax (bandCurrentQ (p.bandStage, b), 0.025));
        bandWidener.process (ch[0], ch[1], n, wp, needed ? 1.0f : 0.0f, road.bandScratch.data());
        if (! needed && bandWidener.widener.tailLength() == 0)
            bandWidener.active = false;
        anyBandWidener = anyBandWidener || bandWidener.active;
    }
    if (chainRuns)
        paths.endChain (ch[0], ch[1], n);
    if (chainRuns && paths.chainSilent())
    {
        for (auto& bandWidener : p.widenerBands)
            bandWidener.active = false;
        anyBandWidener = false;
    }
    if (bandsLook)
        road.bandWidenersIdle = ! anyBandWidener;
    // Awaited while its lines are missing or its fade rises; a chain still filling its lines
    // unheard plays its input meanwhile, as it does outside a switch.
    road.bandChainAwaited = chainAsked && (! chainRuns || (paths.chainLevel() > 0.0 && ! paths.chainAtFull()));
    p.bandWidenersBusy.store (false, std::memory_order_release);

    const bool globalRuns = road.globalWidenerActive;
    if (globalRuns)
    {
        // A global widener that plays while a switch fades out played in the block before
        // as well (it was wanted then, or still sounding), so its held settings were read.
        if (! hold)
            held.global = globalWidenerParams();
        const auto& wp = held.global;
        const bool globalSounds = globalWanted || paths.holdsGlobal();
        paths.runGlobal (p.widener, ch[0], ch[1], n, wp, globalSounds ? 1.0f : 0.0f);
        if (! globalSounds && p.widener.tailLength() == 0)
            road.globalWidenerActive = false;
    }

    held.valid = true;
    // The wideners run after the point where the switch fades the road: their effects'
    // lines play on as the road fades out. Their output follows the switch's fade too, so
    // that they fall silent with it (the direct part then fades with its square).
    followSwitchFade (chainRuns || globalRuns);

    if (p.widthScopeReaders.anyone())
        writeWidthScope (p.widthScopeRing, p.widthScopeWritePos, ch[0], ch[1], n);
    // The width meter runs while a link reads it; without one it rests at 0.
    if (linkReads (modsource::stereoWidener))
        p.modulation.width.process (ch[0], ch[1], n, fs);
    else
        p.modulation.width.reset();
    globalSource (modsource::stereoWidener) = p.modulation.width.widthRatio;
}
