#pragma once

#include <juce_core/juce_core.h>

/** Reads a typed band value: exactly one number (optional sign, digits, at most one
    point) with the kind's optional unit: 0 frequency "hz", "khz" or "k"; 1 gain "db";
    2 Q a leading "q". Case, spaces and a decimal comma do not matter. False otherwise. */
bool parseValueEntry (int kind, const juce::String& text, float& value);
