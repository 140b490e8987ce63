/*
 * Supplies the wording of the unit screen's knobs, and the parameter suffixes that tie them to bay
 * settings. Compressor-style kinds are assembled on demand by laying the kind's row over shared
 * defaults, while the Saturation and Multiband controls are fixed tables. For a Multiband band
 * knob, the band prefix and the table's suffix are joined to name the parameter. The tables are
 * constant and a layout is returned by value, so a caller may alter its copy.
 */
#include "editor/units/UnitKnobSets.h"

#include "editor/units/RackKindRows.h"

namespace unitknobs
{
    // Entries are matched to knob positions by index, so reordering them would put these texts on
    // the wrong knobs. Namespace-scope constants have internal linkage unless first declared
    // extern, so the included header is what lets other sources link to them.
    const PositionDefault positionDefaults[positionCount] {
        { "THRESH", "Threshold: the level where the compression starts", false },
        { "RATIO", "How strongly it compresses above the threshold (4 : 1 = 4 dB in -> 1 dB out)", false },
        { "ATTACK", "How fast it turns down once the level goes over the threshold", false },
        { "RELEASE", "How fast it comes back once the level drops", false },
        { "KNEE", "How gently it starts around the threshold (0 = hard, 24 dB = very soft)", false },
        { "MAKEUP", "Gain after the compression", true },
        { "MIX", "Dry / compressed blend (parallel compression below 100 %)", false },
    };

    // compressorLayout indexes the row's arrays with the same counter as the defaults; a larger
    // positionCount would read past their end, a smaller one would drop knobs.
    static_assert (positionCount == rackkinds::knobPositions, "the rows hold one entry per knob position");

    bool hasCompressorLayout (int kind) noexcept
    {
        // The range test comes first, so the row is looked up only for a kind within range; empty
        // itself gives false.
        return kind > ModuleKind::empty && kind <= lastModuleKind
               && rackkinds::row (kind).unit.layout == rackkinds::UnitLayout::compressor;
    }

    std::array<KnobSlot, positionCount> compressorLayout (int kind)
    {
        std::array<KnobSlot, positionCount> slots;
        for (int i = 0; i < positionCount; ++i)
        {
            slots[(size_t) i].label = positionDefaults[i].label;
            slots[(size_t) i].help = positionDefaults[i].help;
            slots[(size_t) i].bipolar = positionDefaults[i].bipolar;
        }
        if (! hasCompressorLayout (kind))
            return slots;

        // The kind's row: its suffixes, then the labels and help texts it gives its own.
        const auto& knobs = rackkinds::row (kind).knobs;
        // A null entry keeps the default. Only the suffix decides visibility, so a position with
        // its own label but no suffix stays hidden. The tb252 help below is built from the final
        // labels and replaces any help set here, so it has to run after this loop.
        for (int i = 0; i < positionCount; ++i)
        {
            auto& s = slots[(size_t) i];
            if (knobs.label[i] != nullptr)
                s.label = knobs.label[i];
            if (knobs.help[i] != nullptr)
                s.help = knobs.help[i];
            if (knobs.suffix[i] != nullptr)
            {
                s.visible = true;
                s.suffix = knobs.suffix[i];
            }
        }

        // Each band of the graphic equaliser explains itself from its own label.
        if (kind == ModuleKind::tb252)
            for (auto& s : slots)
                s.help = s.label + " band -8 .. +8 dB (0.1 dB steps; the curve tightens as it is turned up; the output follows the bands' average)";

        return slots;
    }

    // Label, suffix and help are all plain character pointers, so two swapped by mistake still
    // compile. These suffixes are complete, unlike those in bandKnobs.
    const FieldInfo saturationKnobs[4] {
        { "DRIVE", "s_drive", "How hard the signal is pushed into the curve", false },
        { "TONE", "s_tone", "Tilt after the saturation: darker to brighter", true },
        { "OUTPUT", "s_out", "Output level", true },
        { "MIX", "s_mix", "Dry / saturated blend", false },
    };
    const char* const saturationCurveHelp =
        "The saturation curve: SILK (smooth, symmetric), GLOW (warm, adds even harmonics), BITE (hard clipping), VELVET (gentle)";
    const char* const saturationAutoHelp =
        "AUTO: the output level is kept about the same while you change DRIVE, so you hear the colour, not just louder";

    const FieldInfo multibandInput { "INPUT", "m_in", "Input level into the multiband compressor", true };
    const FieldInfo multibandOutput { "OUTPUT", "m_out", "Output level of the multiband compressor", true };
    const FieldInfo bandKnobs[7] {
        { "GAIN", "gain", "Gain of this band (after its compression)", true },
        { "THR", "thr", "Level where this band starts to compress", false },
        { "RATIO", "ratio", "How strongly it compresses above the threshold", false },
        { "KNEE", "knee", "Knee: negative = softer and earlier, positive = gentler towards 0 dBFS", false },
        { "BITE", "bite", "BITE: how hard the attack grabs (1 = instant, 10 = a soft, rounded bite)", false },
        { "ATK", "att", "Attack time (R1 / R2)", false },
        { "REL", "rel", "Release time (R1 / R2)", false },
    };
    const char* const releaseTypeHelp =
        "Release type: R1 and R2 (two release characters that follow ATTACK / RELEASE), or AUTO (program dependent: the knobs are ignored)";
    const char* const phaseLeftHelp = "Invert the polarity of the left channel";
    const char* const phaseRightHelp = "Invert the polarity of the right channel";
    const char* const linkHelp = "LINK: moving a band's knob moves the same knob on every band by the same amount";
    const char* const unitOnHelp = "Switch this instance on / off (it is skipped while off)";

    // Bands count from 0 but are named from 1: band 2 gives "m3_", which with the knob suffix
    // "thr" makes "m3_thr".
    juce::String bandPrefix (int band) { return "m" + juce::String (band + 1) + "_"; }

    juce::String bandOnHelp (int band)
    {
        return "Band " + juce::String (band + 1) + " compression on / off (off: the band passes untouched)";
    }

    juce::String bandSoloHelp (int band)
    {
        return "Solo band " + juce::String (band + 1) + " (hear only the soloed bands)";
    }
}
