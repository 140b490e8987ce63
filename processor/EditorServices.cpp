/*
 * Binds a set of references to the processor's own objects, so that views read and write the
 * originals and nothing is copied or kept in step. The few calls that are more than a member
 * access are passed on to the processor, or to functions that take it.
 */
#include "processor/EditorServices.h"

#include "processor/AppearanceSettings.h"
#include "processor/PhaseModeServices.h"
#include "processor/TAVIAudioProcessor.h"

// As a base of the processor, this part is built before the processor's own members. Binding
// references to them is allowed at that point, but reading or calling through them here would
// touch objects that do not exist yet.
EditorServices::EditorServices (TAVIAudioProcessor& p) noexcept
    : audioProcessor (p),
      parameters (p.parameters),
      params (p.params),
      history (p.history),
      linkSet (p.linkSet),
      customFilters (p.customFilters),
      bayOperations (p.bayOperations),
      analysis (p.analysis),
      modulation (p.modulation),
      rack (p.rack),
      unmask (p.unmask),
      resonance (p.resonance),
      autoGainDb (p.autoGainDb),
      widthScopeRing (p.widthScopeRing),
      widthScopeWritePos (p.widthScopeWritePos),
      widthScopeReaders (p.widthScopeReaders),
      sampleRate (p.sampleRate),
      modAutoLanes (p.modAutoLanes),
      modAutoLock (p.modAutoLock),
      modAutoBands (p.modAutoBands),
      modActiveMask (p.modActiveMask),
      songPosBeats (p.songPosBeats),
      beatsPerBar (p.beatsPerBar),
      internalPosBeats (p.internalPosBeats),
      internalTempoBpm (p.internalTempoBpm),
      songPosValid (p.songPosValid),
      transportPlaying (p.transportPlaying),
      internalTransportRunning (p.internalTransportRunning),
      hostPositionValid (p.hostPositionValid),
      listenLeft (p.listenLeft),
      listenRight (p.listenRight),
      listenMid (p.listenMid),
      listenSide (p.listenSide),
      soloBay (p.soloBay),
      specColA (p.specColA),
      treeAdoptingState (p.treeAdoptingState),
      stateLoads (p.stateLoads),
      harmonicsRequest (p.harmonicsRequest),
      owner (p)
{
}

// Can be const although it changes the processor: constness covers the reference, not the object
// it refers to.
void EditorServices::setTimersResting (bool resting) const
{
    owner.setTimersResting (resting);
}

bool EditorServices::timersResting() const noexcept
{
    return owner.timersResting();
}

void EditorServices::setSpectrumColour (std::uint32_t argb) const
{
    setSpecColA (owner, argb);
}

void EditorServices::saveAppearanceSettings() const
{
    saveAppearance (owner);
}

int EditorServices::phaseModeLatencySamples() const noexcept
{
    return phaseModeLatency (owner);
}
