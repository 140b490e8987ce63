#include "processor/TAVIAudioProcessor.h"

#include "parameters/ParameterLayout.h"
#include "processor/AppearanceSettings.h"
#include "processor/ParameterTreeLock.h"
#include "processor/StateChunkText.h"

namespace
{
    // The parameter tree copies parameter values into its state on a timer of its own, a
    // private base: reached through the base-class cast the language allows for it.
    juce::Timer& treeCopyTimer (juce::AudioProcessorValueTreeState& tree) { return (juce::Timer&) tree; }
}

TAVIAudioProcessor::TAVIAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      EditorServices (*this),   // references only: nothing of the members is read yet
      gfxWarmup (acquireGraphicsWarmup()),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    // The tree's table is whole: its timer may run.
    treeBuildPause.pause.resume();
    parameters.state.addListener (&stateWatch);
    addListener (&stateWatch);
    bypassParameter = parameters.getParameter ("bypass");

    for (int id = 0; id < numModuleIds; ++id)
    {
        moduleActive[(size_t) id] = 1;
        modAutoBands[(size_t) id].store (-1);
    }

    parameters.state.setProperty ("modIdsV", 2, nullptr);
    bandModActive.fill (1);

    params.fill (parameters, [this] { history.attachToParameters(); });
    rack.bind (parameters);
    rack.bayWriteGeneration = &bayOperations.writeGeneration;
    bayOperations.setTransactionHooks ([this] { history.beginTransaction(); },
                                       [this] { history.endTransaction(); });
    // A bay operation's modules are heard from the next block, not from the next tick.
    bayOperations.setWritesDoneHook ([this] { handOverChangedSettings (*this, SettingsChange::editorChange); });
    loadAppearance (*this);

    // The band saturation's curve tables exist before audio runs.
    softClipCurve (0);
    tanhCurve();

    startTimerHz (30);
}

TAVIAudioProcessor::~TAVIAudioProcessor()
{
    // The timers go first, before any tree, parameter or engine they reach: this
    // processor's and the tree state's own (whose base is destroyed only after the tree
    // state's members). A host may destroy the instance on a thread other than the one the
    // timers run on; both callbacks run under the tree lock, so taking it waits out one
    // that is running now.
    stopTimer();
    treeCopyTimer (parameters).stopTimer();
    {
        const juce::ScopedLock lock (parameterTreeLock (parameters));
    }
    // A timer callback already taken off JUCE's queue but not yet in the tree's lock would
    // still run: the message thread is held from here until the tree is gone (the pause is
    // a member declared before the tree, so it lets go after the tree's destructor).
    treeBuildPause.pause.pause();
    kernelTables.linearWorker.stop();
    parameters.state.removeListener (&stateWatch);
    removeListener (&stateWatch);
}

bool TAVIAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto mainOut = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);
    if (mainOut != mono && mainOut != stereo)
        return false;

    const auto mainIn = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses.getReference (0);
    if (mainIn != mainOut)
        return false;

    if (layouts.inputBuses.size() < 2)
        return true;

    const auto& sideChain = layouts.inputBuses.getReference (1);
    return sideChain.isDisabled() || sideChain == mono || sideChain == stereo;
}

// createEditor lives with the editor (editor/EditorFactory.cpp), so that nothing here
// includes an editor header; getStateInformation and setStateInformation live in
// processor/StateChunk.cpp.

void TAVIAudioProcessor::timerCallback()
{
    // Under the tree lock, as a song load on a host's thread holds it: the tick never sees
    // half a song, nor builds bays and kernels while the load builds them.
    const juce::ScopedLock lock (parameterTreeLock (parameters));
    runTimerTick (*this);
}

// --- Timers while the editor rests -------------------------------------------------------

void TAVIAudioProcessor::setTimersResting (bool resting)
{
    if (resting == timersAtRest)
        return;
    timersAtRest = resting;
    if (resting)
    {
        // Nothing it services changes while the editor rests (a change wakes it first), and
        // every call wakes the program: once a second is enough to look.
        startTimer (restingTimerMs);
        treeCopyTimer (parameters).stopTimer();
    }
    else
    {
        startTimerHz (30);
        treeCopyTimer (parameters).startTimer (20);   // the tree's own pace after a change
    }
}

bool TAVIAudioProcessor::parameterTreeTimerRuns()
{
    return treeCopyTimer (parameters).isTimerRunning();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TAVIAudioProcessor();
}
