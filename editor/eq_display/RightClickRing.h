#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

class DisplayInput;
class DisplayModel;
struct DisplayShared;
class FrameUpdate;

/** The right-click ring around a band's node: ten shapes around the centre, a CHANNEL and
    a PHASE row below it, an on/off and a DELETE button beside the centre, the centre
    itself cancelling. Held (the right button down on a node) it chooses on release;
    sticky (after a right click) it follows the pointer and chooses on the next press.
    It opens after a 260 ms hold or a move of more than 9 px.

    The ring changes only display state; parameter changes go through the editor's
    callbacks or the display's delete operations. */
class RightClickRing
{
public:
    RightClickRing (const DisplayModel&, DisplayInput&, const FrameUpdate&, DisplayShared&);

    void openRing();
    /** Opens the ring for ringBand in its sticky form, at the band's node: it follows the
        pointer and takes the next press. This is what a right click on a band ends in when
        the band has no card to show. A band that is not (or no longer) used only drops
        the pending right-click. */
    void openSticky();
    void closeRing() noexcept;
    /** Which element lies under the point (ringHover* fields). */
    void ringHover (juce::Point<float>);
    /** Chooses what lies under the point, or opens a row. */
    void ringClick (juce::Point<float>);

    /** One frame: opens a held ring after 260 ms and fades the ring and its elements;
        true when something moved. */
    bool animate (float step, double nowMs);

    /** The ring, whenever ringFade is above 0. */
    void drawRing (juce::Graphics&) const;
    void drawRightClickRing (juce::Graphics& g) const { drawRing (g); }
    static float ringPulse (float amount, float seconds) noexcept;

    bool isRingShown() const noexcept { return ringOpen || ringFade > 0.0f; }

    bool ringArmed = false, ringOpen = false, ringSticky = false;
    double ringPressTime = 0.0;
    std::int32_t ringBand = -1;
    juce::Point<float> ringPressAt, ringCentre;
    std::int32_t ringHoverType = -1, ringHoverButton = -1, ringHoverLabel = -1, ringHoverChannel = -1, ringHoverPhase = -1;
    bool ringChannelRowOpen = false, ringPhaseRowOpen = false;
    float ringFade = 0.0f;

private:
    /** Hover fades of one group of the ring's elements. */
    struct RingGroup
    {
        std::int32_t lastHovered = -1;
        std::array<double, 10> hoverSince {};
        std::array<float, 10> fade {};
        float rowFade = 0.0f;
    };
    std::array<RingGroup, 5> ringGroups {};       // items, buttons, pills, channel chips, phase chips

    /** Seconds since the element k of a group was last hovered. */
    float ringSince (const RingGroup&, int k) const;
    /** Centre of the item k on the ring at the opening scale e. */
    juce::Point<float> ringItemCentre (int k, float e) const;
    // The ring's layers after the backdrop and centre, in drawing order.
    void drawRingShapes (juce::Graphics&, float o, float e, int presentShape) const;
    void drawRingRows (juce::Graphics&, float o, float e, int presentPlace, int presentPhase) const;
    void drawRingButtons (juce::Graphics&, float o, int band) const;

    const DisplayModel& model;
    DisplayInput& input;
    const FrameUpdate& frame;
    DisplayShared& shared;

    JUCE_DECLARE_NON_COPYABLE (RightClickRing)
};
