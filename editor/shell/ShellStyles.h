#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The looks the editor's parts share: the dim "ghost" text button of the header and the
    lower strip (optionally with the chevron its frame loop turns), the compact ghost
    combo box of the header, and the small spaced capitals of a settings row's title. */
void styleGhostButton (juce::TextButton&, bool chevron);
void styleHeaderBox (juce::ComboBox&, bool centred);
/** Repaints the box when the pointer comes onto it or leaves it, over its label too, so its
    hover highlight never outlasts the pointer (styleHeaderBox does this). */
void repaintBoxOnHover (juce::ComboBox&);
/** A row title: 9.5 px bold spaced capitals in the dim text colour, deaf to the mouse. */
void styleSectionLabel (juce::Label&, const juce::String& text, juce::Justification);
