/*
 * Reads a bay's stored parameter values for the unit screen and works out the Saturation curve
 * from them. The curve function takes plain numbers and needs no processor; saturationUnitTransfer
 * fetches its four settings through readBayParamValue and passes them on.
 */
#include "editor/units/BayValueReaders.h"

#include "dsp/rack/BayParamValues.h"
#include "dsp/rack/SaturationBay.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

float readBayParamValue (const EditorServices& processor, int bay, const juce::String& suffix)
{
    if (bay < 0 || bay > 7)
        return 0.0f;
    const auto* value = processor.parameters.getRawParameterValue (bayParamId (bay, suffix));
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

float saturationTransferFrom (float type, float driveDb, float autoLevel, float outputDb, float x) noexcept
{
    const auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    const int shape = bayvalue::truncatedIn (type, 0, 3);
    // Held where the gains stay finite; the layout's ranges lie well inside.
    const float d = std::pow (10.0f, 0.05f * std::clamp (finite (driveDb), -200.0f, 200.0f));
    // d is the drive as a linear gain: 20 dB gives 10^(0.05 * 20) = 10. With the automatic level
    // off its factor is 1.
    const float a = bayvalue::on (finite (autoLevel)) ? saturationAutoLevel (shape, d) : 1.0f;
    const float g = std::pow (10.0f, 0.05f * std::clamp (finite (outputDb), -200.0f, 200.0f));
    // A non-finite x counts as 0 and others are held to a million either way, so the product with
    // d stays finite.
    const float y = saturationShape (shape, d * std::clamp (finite (x), -1.0e6f, 1.0e6f)) * a * g;
    return std::isfinite (y) ? y : 0.0f;
}

float saturationUnitTransfer (const EditorServices& processor, int bay, float x)
{
    return saturationTransferFrom (readBayParamValue (processor, bay, "s_type"), readBayParamValue (processor, bay, "s_drive"),
                                   readBayParamValue (processor, bay, "s_auto"), readBayParamValue (processor, bay, "s_out"), x);
}
