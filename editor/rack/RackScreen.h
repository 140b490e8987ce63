#pragma once

#include "editor/rack/RackModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;
struct BackdropTint;

/** The rack's module browser overlay. Stand-in. */
class RackBrowser : public juce::Component
{
};

/** The number of bays the rack shows. */
int visibleBayCount (const TAVIAudioProcessor&);

/** The rack page. Stand-in: lays out no faceplates yet, but answers its size and badge
    as the editor needs them. */
class RackScreen : public juce::Component
{
public:
    explicit RackScreen (TAVIAudioProcessor&);

    BackdropTint* backdrop = nullptr;
    bool fillsEditor = false;
    int inset = 76;
    float referenceWidth = 0.0f;
    bool nameplateSpectrum = true;
    bool space = false;
    std::function<void()> onBack;
    std::function<void (int)> onOpenUnit;
    RackBrowser browser;
    int frameTicks = 0;
    int laidOutBays = 0;
    bool laidOutAddSlot = false;

    /** The badge square in the editor's coordinates (x, y, w, h). */
    juce::Rectangle<float> badgeBounds() const;
    void frameTick (float frameSeconds);
    /** (width, height) that the rack wants when it fills the window. */
    juce::Point<int> preferredSize() const;
    bool showsAddBaySlot() const;
    void syncBaysWithProcessor();
    RackModule* bayModule (int bay) { juce::ignoreUnused (bay); return nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TAVIAudioProcessor& processor;
};
