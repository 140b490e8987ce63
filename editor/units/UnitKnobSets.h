#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The unit screen's vocabulary: which controls each unit kind shows, with which label,
    which bay parameter (by suffix) and which help text; a compressor-layout kind's own
    knobs come from its row (RackKindRows.h). Plain data; no components. */
namespace unitknobs
{
    inline constexpr int positionCount = 7;

    /** One position of the compressor layout for a kind, after its overrides. */
    struct KnobSlot
    {
        bool visible = false;
        juce::String suffix, label, help;
        bool bipolar = false;
    };

    /** The default label, help text and bipolar flag of a position (0..6). */
    struct PositionDefault
    {
        const char* label;
        const char* help;
        bool bipolar;
    };
    extern const PositionDefault positionDefaults[positionCount];

    /** The compressor-layout kinds (the Compressor, its variants and the hardware-style
        modules), from the kinds' rows (RackKindRows.h). */
    bool hasCompressorLayout (int kind) noexcept;

    /** The seven positions of a compressor-layout kind: defaults first, then the labels
        and help texts of the kind's row; a position the kind does not use is not visible. Any other
        kind gives seven hidden positions with the defaults. */
    std::array<KnobSlot, positionCount> compressorLayout (int kind);

    /** A control of the Saturation or Multiband layout. */
    struct FieldInfo
    {
        const char* label;
        const char* suffix;
        const char* help;
        bool bipolar;
    };

    extern const FieldInfo saturationKnobs[4];
    extern const char* const saturationCurveHelp;
    extern const char* const saturationAutoHelp;

    extern const FieldInfo multibandInput, multibandOutput;
    /** The band knobs in row order (GAIN, THR, RATIO, KNEE, BITE, ATK, REL); the suffix is
        the part after the band prefix "m<b>_". */
    extern const FieldInfo bandKnobs[7];
    extern const char* const releaseTypeHelp;
    extern const char* const phaseLeftHelp;
    extern const char* const phaseRightHelp;
    extern const char* const linkHelp;
    extern const char* const unitOnHelp;

    /** "m1_" .. "m4_" for band 0..3. */
    juce::String bandPrefix (int band);
    juce::String bandOnHelp (int band);
    juce::String bandSoloHelp (int band);
}
