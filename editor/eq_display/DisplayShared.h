#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/CurveSnapshot.h"
#include "editor/look/BackgroundMedia.h"

#include <functional>

/** What the display's parts and the editor share besides the parts themselves: the repaint
    flags, the editor's callbacks, the modules placed in the strip, the backdrop and the curve
    snapshot. The display component is one (the editor reads and sets them on it); its parts
    reach them through their context. Message thread. */
struct DisplayShared
{
    // --- Callbacks set by the editor; each is called only when set -----------------------
    /** The bodies of the controls that lie over the display (the header's boxes and
        buttons), in its coordinates: the paint shows there only the backdrop and the grid,
        so that nothing of the plot (spectrum, curves, width strands, read-outs) seems drawn
        over a control, translucent as the controls are. Empty: nothing covers it. */
    std::function<juce::Path()> coveredArea;

    std::function<void (int)> onBandSelected;
    std::function<void (int)> onBandRightClick;
    std::function<void (int, int)> onRingTypeChosen;
    std::function<void (int, juce::Rectangle<int>)> onSlopeMenu;
    std::function<void (int, int)> onRingChannelChosen;
    std::function<void()> onRingOpened;
    std::function<void (int)> onToggleBandOn;
    std::function<void (int, int)> onRingPhaseChosen;
    std::function<void (int)> onRangeStep;
    std::function<void()> onCloseCard;
    std::function<void (juce::Point<float>)> onPointerOverControls;
    std::function<void (juce::Point<float>, bool)> onPointerReleasedOverControls;

    /** Some state changed and the next frame must repaint; the cached layers must be
        rebuilt, so that repaint covers the whole display. */
    bool needsRepaint = true, layersDirty = true;
    /** HARMONICS, RESONANCE CONTROL, UNMASK and STEREO WIDENER placed in the module strip,
        written by the editor every frame. */
    bool harmonicsPlaced = false, resonancePlaced = false, unmaskPlaced = false, widenerPlaced = false;
    /** How long the side chain has been silent, in seconds: it grows by the frame time, up
        to 10 s, while neither unmask instance hears side-chain signal, and is 0 while
        either does. The strip's UNMASK status waits on it. */
    float sideChainSilence = 0.0f;
    /** The background picture or video, the tint the editor lends to other panels, and the
        picture's opacity ("bgOpacity"). */
    BackgroundMedia backgroundMedia;
    BackdropTint backdrop;
    float backdropAmount = 0.6f;

    /** The curve snapshot that the home page and the INSTANCES panel draw from. */
    CurveThumb curveSnapshot;
};
