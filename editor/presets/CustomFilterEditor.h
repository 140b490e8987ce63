#pragma once

#include "editor/presets/CustomFilterPanel.h"
#include "processor/EditorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The drawn-filter editor as the window shows it: the custom filter panel opened over
    the display on one used band, faded in and out by the frame, closed by DONE, Escape,
    a press elsewhere (once it has shown for 250 ms) or its band going away.
    Message thread only. */
class CustomFilterEditor
{
public:
    struct Services
    {
        const EditorServices& processor;
        /** The display: the panel opens centred on it (left of the meter) and blurs it. */
        juce::Component& componentBehind;
        /** Makes a band the selected one (nothing when it is already). */
        std::function<void (int band)> selectBand;
    };

    explicit CustomFilterEditor (Services);

    /** The hidden panel on top of the host's children. */
    void addTo (juce::Component& host);

    /** The band's drawing was published (the band's shape shows it now). */
    std::function<void()> onApplied;
    /** A drawing was saved to the library. */
    std::function<void()> onLibraryChanged;

    /** Opens the editor on a used band 0..99, selecting it first; nothing for another band. */
    void openCustomFilterEditor (int band);
    /** DONE and Escape: the panel fades out. */
    void close() noexcept { open = false; }
    /** Another drawing was put into the band: the panel reloads it when it shows that band. */
    void bandDrawingReplaced (int band);
    /** A press outside the panel and its own popup menus closes it after its first 250 ms. */
    void pressAt (const juce::Component* pressed, double nowMs);
    /** The frame: closes when the band goes, publishes what the frame gathered, fades.
        The card shows the display behind it frosted: that picture is made again only
        after the display changed, so that the card's light band costs one picture a
        frame and the window stays quick to answer the keys and the mouse. */
    void frame (float frameSeconds, int frameCounter, bool behindChanged);

    bool isOpen() const noexcept { return open; }
    double openedAtMs() const noexcept { return openedMs; }

    CustomFilterPanel customFilterPanel;

private:
    Services services;
    bool open = false;
    double openedMs = 0.0;
    float alpha = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (CustomFilterEditor)
};
