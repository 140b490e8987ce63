#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ModuleCardControls;

/** The card control that edits a link target kind: the four DYNAMICS knobs for 0..3 and
    so on through SPECTRAL SPEED; RESONANCE LOW and HIGH share their range bar, as do
    UNMASK LOW and HIGH. PHASE INVERT, LINK DRIVE and any other value have none. */
juce::Component* linkTargetControl (ModuleCardControls&, int kind);
