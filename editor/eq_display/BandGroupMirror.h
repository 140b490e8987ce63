#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

struct EditorServices;
class DisplayModel;

/** Spreads a user's change of one picked band's setting to the other picked bands.

    It listens to 48 settings of every band (switches, modes, shape and module values;
    frequency, gain, Q, "used" and "bview" are not among them: the display moves groups
    of nodes itself). When one changes on a band that is picked together with others,
    and the change comes from the user (the owner's isEnabled says so), the same
    normalised value is written into every other picked, used band, each write a host
    gesture of its own. The four settings that make up a band's shape travel together,
    and not at all from a band that uses its drawn filter.

    Listener calls arrive on whatever thread changed the parameter; the mirror acts only
    on the message thread and ignores changes while the parameter tree adopts a loaded
    state. */
class BandGroupMirror : private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numSuffixes = 48;
    static const char* const suffixes[numSuffixes];

    BandGroupMirror (const EditorServices&, const DisplayModel&);
    ~BandGroupMirror() override;

    /** True while changes should spread; empty (the default) disables the mirror. */
    std::function<bool()> isEnabled;

    /** Spreads the parameter's present value when it is a mirrored setting of a picked band. */
    void mirror (int parameterIndex);
    /** Copies one setting of one band to the other picked, used bands. */
    void copyToPicked (int band, int suffix);

    const EditorServices& processor;
    const DisplayModel& model;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    juce::RangedAudioParameter* find (int band, int suffix) const;

    std::map<int, std::pair<int, int>> parameterSlots;   // parameter index -> (band, suffix)
    std::vector<juce::AudioProcessorParameter*> listenedParameters;
    bool copying = false;

    JUCE_DECLARE_NON_COPYABLE (BandGroupMirror)
};
