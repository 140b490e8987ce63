/*
 * Turns an ID, a name, a range and a default into a JUCE parameter and appends it to the caller's
 * list, which then owns it. The range helpers supply the mapping between the host's 0..1 value and
 * the plain value, and the add functions hand that range to the matching JUCE parameter class.
 * Nothing here keeps state, so the order of the add calls alone decides the order in the list.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/LogRange.h"

#include <functional>
#include <memory>
#include <vector>

/** Building blocks of the parameter layout. Every creation step appends one parameter
    to a ParamList; the list order is the host's parameter order. */
namespace layout
{
    using ParamList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
    using ValueToText = std::function<juce::String (float value, int maximumStringLength)>;
    using TextToValue = std::function<float (const juce::String& text)>;

    // Gives each parameter made by the add functions the version hint 1; the ID text itself is
    // passed on unchanged.
    inline juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

    /** Linear range with skew 1. */
    inline juce::NormalisableRange<float> linearRange (float min, float max, float step)
    {
        return { min, max, step };
    }

    /** Linear range whose centre position sits at the given value. */
    inline juce::NormalisableRange<float> centredRange (float min, float max, float step, float centre)
    {
        juce::NormalisableRange<float> r (min, max, step);
        // JUCE derives the skew from this value, so it must lie strictly between min and max; a
        // centre equal to either end gives no usable skew.
        r.setSkewForCentre (centre);
        return r;
    }

    /** Continuous range (no step) with an explicit skew factor. */
    inline juce::NormalisableRange<float> skewRange (float min, float max, float skew)
    {
        // A skew below 1 gives the low end more travel: for 0..100 with skew 0.3, position 0.5
        // becomes 0.5^(1/0.3) = 0.099, or a value of about 9.9.
        return { min, max, 0.0f, skew };
    }

    /** Knob positions 0..1 in steps of 0.0001. */
    inline juce::NormalisableRange<float> knobRange() { return { 0.0f, 1.0f, 0.0001f }; }

    inline juce::NormalisableRange<float> logRange (float min, float max, float step)
    {
        // The mapping takes the logarithm of value / min, so min must be above 0, unlike in the
        // linear helpers.
        return makeLogRange (min, max, step);
    }

    struct FloatOptions
    {
        ValueToText text;           // null: JUCE's default text
        TextToValue parse;          // null: JUCE's default text-to-value
        bool automatable = true;
    };

    inline void addFloat (ParamList& list, const juce::String& id, const juce::String& name,
                          juce::NormalisableRange<float> range, float defaultValue, FloatOptions options = {})
    {
        // The with... calls return a changed copy, so each result has to be assigned back or the
        // setting is lost.
        auto attributes = juce::AudioParameterFloatAttributes();
        if (options.text)
            attributes = attributes.withStringFromValueFunction (options.text);
        if (options.parse)
            attributes = attributes.withValueFromStringFunction (options.parse);
        if (! options.automatable)
            attributes = attributes.withAutomatable (false);
        list.push_back (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue, attributes));
    }

    inline void addBool (ParamList& list, const juce::String& id, const juce::String& name,
                         bool defaultValue, bool automatable = true)
    {
        auto attributes = juce::AudioParameterBoolAttributes();
        if (! automatable)
            attributes = attributes.withAutomatable (false);
        list.push_back (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue, attributes));
    }

    inline void addChoice (ParamList& list, const juce::String& id, const juce::String& name,
                           const juce::StringArray& choices, int defaultIndex, bool automatable = true)
    {
        auto attributes = juce::AudioParameterChoiceAttributes();
        if (! automatable)
            attributes = attributes.withAutomatable (false);
        // The parameter's value is the zero-based index, not the text, so reordering choices
        // changes what a stored value means.
        list.push_back (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex, attributes));
    }

    inline void addInt (ParamList& list, const juce::String& id, const juce::String& name,
                        int min, int max, int defaultValue, bool automatable = true)
    {
        auto attributes = juce::AudioParameterIntAttributes();
        if (! automatable)
            attributes = attributes.withAutomatable (false);
        list.push_back (std::make_unique<juce::AudioParameterInt> (pid (id), name, min, max, defaultValue, attributes));
    }
}
