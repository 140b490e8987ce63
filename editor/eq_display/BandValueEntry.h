#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class DisplayModel;
struct DisplayShared;
class InteractionAnimation;
class NodeAnimation;

/** Reads a typed band value: exactly one number (optional sign, digits, at most one
    point) with the kind's optional unit: 0 frequency "hz", "khz" or "k"; 1 gain "db";
    2 Q a leading "q". Case, spaces and a decimal comma do not matter. False otherwise. */
bool parseValueEntry (int kind, const juce::String& text, float& value);

/** Typing a band value into the readout card: the field (a child of the display) opens
    over the clicked cell with the present value, follows the card while it is open, and
    on commit reads exactly one number with its unit and sets the band parameter as one
    gesture. */
class BandValueEntry
{
public:
    BandValueEntry (DisplayModel&, InteractionAnimation&, NodeAnimation&, DisplayShared&, juce::Component&);

    /** The single-line field: centred, at most 12 characters of digits, units and signs;
        Return and focus loss commit, Escape cancels. */
    juce::TextEditor valueEntry;
    std::int32_t valueEntryBand = -1, valueEntryKind = -1;

    void openValueEntry (int band, int kind);
    void placeValueEntry();
    void commitValueEntry (bool commit);

    /** Value text the field opens with: 2 decimals (3 for Q) without trailing zeros, a
        "+" before positive gains. */
    static juce::String valueEntryText (int kind, float value);

private:
    DisplayModel& model;
    InteractionAnimation& animation;
    NodeAnimation& nodeAnimation;
    DisplayShared& shared;
    juce::Component& component;
    bool valueEntryCommitting = false;

    JUCE_DECLARE_NON_COPYABLE (BandValueEntry)
};
