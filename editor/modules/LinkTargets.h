#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ModuleCardControls;

/** The card control that edits a link target kind, as the cards' rows list it: RESONANCE
    LOW and HIGH share their range bar, as do UNMASK LOW and HIGH. PHASE INVERT, LINK
    DRIVE and any other value have none. */
juce::Component* linkTargetControl (ModuleCardControls&, int kind);
