#pragma once

#include "editor/modules/DevicePanel.h"
#include "processor/ModuleSwitches.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PreciseSlider;

/** What a card control is on screen. */
enum class ModuleControlKind
{
    field,
    toggle,
    segSwitch,
    segChoice,
    rangeBar,
    combo,
    label,
    display,
    holder
};

/** Where a card control's parameter comes from: none, a global ID, the current band's
    suffix, the widener (global ID or the widener band's suffix), the TARGET card's band,
    or a parameter the control binds by its own call (the TARGET combo). */
enum class ModuleControlSource
{
    none,
    global,
    band,
    widener,
    target
};

/** One control of a card: kind, label (value field) or text (switch), parameter, whether
    its values lie on both sides of zero, whether it is drawn flat and buffered to an
    image, and its help text exactly as the user reads it. */
struct CardBinding
{
    juce::Component* control;   // nullptr: the strip's "Phase shift" switch
    ModuleControlKind kind;
    const char* label;
    ModuleControlSource source;
    const char* param;        // global ID or band suffix; for the widener its global ID
    const char* bandSuffix;   // the widener's band suffix, else nullptr
    bool bipolar;
    bool flat;
    const char* help;
};

/** An automation lane a card offers: a knob's parameter, or a global parameter by ID. */
struct CardLane
{
    const char* name;
    PreciseSlider* knob;
    const char* paramId = nullptr;
};

/** A link target kind (`modtarget::`) and the control its jack sits on. */
struct CardLinkTarget
{
    int kind;
    juce::Component* control;
};

/** What a strip card is apart from its controls, one row per `ModuleId`: title, width,
    whether the picker offers it, whether it can be removed or placed more than once, its
    description, its place in a new strip, and what its removal switches off (global
    switches, a band switch on every band, the phase view). */
struct StripCardFacts
{
    int id;
    const char* title;
    int width;
    bool offered, removable, repeatable;
    const char* description;
    int defaultPlace;             // place in a new strip's order, -1 when not there
    const char* offSwitches[3];   // global switches turned off on removal (nullptr ends)
    const char* offBandSwitch;    // band switch turned off on every band, or nullptr
    bool closesPhaseView;
};

/** A strip card's controls, one row per `ModuleId`: where each sits on the card, its
    binding, the card's automation lanes and the link targets whose jacks sit on it. */
struct StripCardRow
{
    int id;
    std::vector<ModuleSpec::Control> layout;   // a nullptr component: the "Phase shift" switch
    std::vector<CardBinding> bindings;
    std::vector<CardLane> lanes;
    std::vector<CardLinkTarget> links;
};

inline constexpr int stripCardCount = ModuleId::count;

/** The card's facts; id in 0..stripCardCount-1. */
const StripCardFacts& stripCardFacts (int id) noexcept;
