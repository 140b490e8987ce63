#pragma once

#include <functional>

class TAVIAudioProcessor;
class EqDisplay;

/** Copies a change of one picked band to the other picked bands. Stand-in: holds the
    editing-in-progress predicate that the editor gives it; copies nothing yet. */
class BandGroupMirror
{
public:
    BandGroupMirror (TAVIAudioProcessor& p, EqDisplay& d) : processor (p), display (d) {}

    std::function<bool()> editingInProgress;

    TAVIAudioProcessor& processor;
    EqDisplay& display;
};
