/*
 * Builds the ordered parameter list and hands it to JUCE as a ParameterLayout. buildParameterList
 * calls one function per group of globals and per block of band parameters, with the two bay
 * functions in between, and the order of those calls is the parameter order. A band block walks
 * all 100 bands before the next block starts, so one band's parameters lie scattered over the list
 * and are best found by ID. Scope adds the ID and name prefixes, and the layout helpers create the
 * parameters. The edition number decides whether two of the band blocks are present.
 */
#include "parameters/ParameterLayout.h"

#include "parameters/BayModuleGroups.h"
#include "parameters/LayoutHelpers.h"
#include "parameters/ValueTexts.h"
#include "platform/Edition.h"
#include "dsp/eq/CreativeModelNames.h"

#include <cmath>

juce::String bandParamId (int bandIndex, const juce::String& suffix)
{
    // Indices count from 0 but IDs from 1: index 0 with "freq" gives "b1_freq", index 99 gives
    // "b100_freq". Code that looks a parameter up must pass the zero-based index.
    return "b" + juce::String (bandIndex + 1) + "_" + suffix;
}

juce::String bayParamId (int bayIndex, const juce::String& suffix)
{
    // Same shift from 0 to 1 as for bands: bay index 7 with "type" gives "ins8_type".
    return "ins" + juce::String (bayIndex + 1) + "_" + suffix;
}

float defaultBandFrequency (int bandIndex)
{
    // The first five bands start at fixed points spread across the spectrum; the rest sit
    // on a log grid from 20 Hz to 20 kHz, computed in single precision (so index 5 lands
    // just above band 1, and index 99 is exactly 20 kHz).
    static constexpr float firstFive[] { 28.0f, 180.0f, 1000.0f, 3800.0f, 9500.0f };
    // The bounds check keeps the table access inside its five entries; an index outside 0..4 falls
    // through to the formula instead.
    if (bandIndex >= 0 && bandIndex < 5)
        return firstFive[bandIndex];
    // Index 5 gives 20 * 1000^(5/99), about 28.35 Hz. The divisor 99 is the last band index, so it
    // has to follow numBands if that changes, or the last band no longer lands on 20 kHz.
    return 20.0f * std::pow (1000.0f, (float) bandIndex / 99.0f);
}

namespace
{
    using layout::FloatOptions;
    using layout::linearRange;
    using layout::logRange;
    using layout::skewRange;
    using layout::centredRange;

    // Fixes how many copies of each band block are created and so which "b<N>_" IDs exist. The
    // range of "tgt_band" and the divisor in defaultBandFrequency repeat this size as literals.
    constexpr int numBands = 100;
    constexpr int numBays = 8;

    FloatOptions shows (const layout::ValueToText& text, const layout::TextToValue& parse = {})
    {
        // With no parser given, parse stays an empty function, which addFloat skips, so JUCE's
        // default text-to-value applies. Parameters built with these options are always
        // automatable.
        return { text, parse, true };
    }

    /** Appends parameters whose IDs and names share one scope: the globals (plain IDs and
        names), one band ("b<N>_", "Band <N> ...") or one bay ("ins<N>_", "Instance <N> ..."). */
    class Scope
    {
    public:
        enum class Kind { global, band, bay };

        // Keeps a reference to the list, not a copy, so a Scope must not outlive the list it
        // appends to. The index is zero-based; the factories below turn it into the number shown
        // in names.
        Scope (layout::ParamList& l, Kind k, int i, juce::String prefix)
            : list (l), kind (k), index (i), namePrefix (std::move (prefix)) {}

        static Scope globals (layout::ParamList& l) { return { l, Kind::global, 0, {} }; }

        static Scope band (layout::ParamList& l, int bandIndex, const juce::String& group = {})
        {
            // The group text is joined as it stands and has to bring its own trailing space: band
            // index 2 with "Saturation " and the word "Drive" reads "Band 3 Saturation Drive". An
            // empty group gives "Band 3 Drive".
            return { l, Kind::band, bandIndex, "Band " + juce::String (bandIndex + 1) + " " + group };
        }

        static Scope bay (layout::ParamList& l, int bayIndex, const juce::String& group = {})
        {
            return { l, Kind::bay, bayIndex, "Instance " + juce::String (bayIndex + 1) + " " + group };
        }

        juce::String id (const juce::String& suffix) const
        {
            switch (kind)
            {
                case Kind::band: return bandParamId (index, suffix);
                case Kind::bay:  return bayParamId (index, suffix);
                case Kind::global: break;
            }
            // Reached only for globals, whose suffix already is the complete ID; index plays no
            // part there.
            return suffix;
        }

        void addFloat (const juce::String& suffix, const juce::String& words,
                       juce::NormalisableRange<float> range, float defaultValue, FloatOptions options = {})
        {
            // ID and name are built from separate inputs: the suffix gets the ID prefix and the
            // words get the name prefix. Rewording a name therefore leaves the ID, by which state
            // is stored, untouched.
            layout::addFloat (list, id (suffix), namePrefix + words, std::move (range), defaultValue, std::move (options));
        }

        void addBool (const juce::String& suffix, const juce::String& words, bool defaultValue, bool automatable = true)
        {
            layout::addBool (list, id (suffix), namePrefix + words, defaultValue, automatable);
        }

        void addChoice (const juce::String& suffix, const juce::String& words, const juce::StringArray& choices,
                        int defaultIndex, bool automatable = true)
        {
            layout::addChoice (list, id (suffix), namePrefix + words, choices, defaultIndex, automatable);
        }

        void addInt (const juce::String& suffix, const juce::String& words, int min, int max, int defaultValue,
                     bool automatable = true)
        {
            layout::addInt (list, id (suffix), namePrefix + words, min, max, defaultValue, automatable);
        }

    private:
        layout::ParamList& list;
        Kind kind;
        int index;
        juce::String namePrefix;
    };

    // Runs the callable at once, band by band, before returning, which is why the blocks can
    // capture local choice lists by reference. The whole block for band 1 is appended before that
    // of band 2.
    template <typename AddOneBand>
    void forEachBand (AddOneBand&& addOneBand)
    {
        for (int band = 0; band < numBands; ++band)
            addOneBand (band);
    }

    template <typename AddOneBay>
    void forEachBay (AddOneBay&& addOneBay)
    {
        for (int bay = 0; bay < numBays; ++bay)
            addOneBay (bay);
    }

    // Asks nameOf for indices 0..count - 1 in turn, so the choice index equals the index in the
    // name table. Reordering that table would change the meaning of stored choices; a count of 0
    // gives an empty list.
    juce::StringArray choicesFrom (const char* (*nameOf) (int) noexcept, int count)
    {
        juce::StringArray texts;
        for (int i = 0; i < count; ++i)
            texts.add (nameOf (i));
        return texts;
    }

    // Shared by "mask_mode" and "res_mode", so an edit here changes both parameters.
    const juce::StringArray stereoModeChoices { "Stereo", "Mid / Side", "Left / Right" };
    // Used by the global "wd_fxtype" and by each band's "wfxtype"; sharing one list keeps an index
    // meaning the same effect in both.
    const juce::StringArray widenerFxChoices { "Shift", "Delay", "Expander" };
    const juce::StringArray globalOrBandsChoices { "Global", "Bands" };

    //==============================================================================
    // Global groups

    void addGlobalGroup1 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        // Passing a parser next to the text function lets typed text be read by numberValue rather
        // than by JUCE's default conversion.
        g.addFloat ("out_gain", "Output", linearRange (-12.0f, 12.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
        g.addBool ("bypass", "Bypass", false);
        g.addBool ("auto_gain", "Auto Gain", false);
        g.addBool ("ms_mid_off", "Mid Bypass", false);
        g.addBool ("ms_side_off", "Side Bypass", false);
        g.addBool ("lr_left_off", "Left Bypass", false);
        g.addBool ("lr_right_off", "Right Bypass", false);
        // The default 0 selects "Zero latency". The per-band "bphase" list has an extra first
        // entry, so its indices for the same modes are one higher.
        g.addChoice ("phase_mode", "Phase Mode", { "Zero latency", "Natural phase", "Linear phase" }, 0);
    }

    void addGlobalGroup2 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        // The first false is the default, the second turns host automation off; "res_on" below
        // leaves the second out and stays automatable.
        g.addBool ("harm_on", "Harmonics", false, false);
        g.addBool ("res_on", "Resonance Control", false);
    }

    void addGlobalGroup3 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        g.addBool ("mask_on", "Unmask", false);
        g.addFloat ("mask_amount", "Unmask Amount", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
        g.addBool ("phase_inv", "Phase Invert", false);
        g.addBool ("mask_auto", "Unmask Auto", true);
        // The log taper puts the default in the middle of the travel: log(10 / 0.5) / log(200 /
        // 0.5) = 0.5. The lower end is 0.5 rather than 0 because the taper cannot start at zero.
        g.addFloat ("mask_att", "Unmask Attack", logRange (0.5f, 200.0f, 0.1f), 10.0f, shows (msText));
        g.addFloat ("mask_rel", "Unmask Release", logRange (10.0f, 2000.0f, 1.0f), 150.0f, shows (msText));
        g.addChoice ("mask_mode", "Unmask Mode", stereoModeChoices, 0);
        g.addFloat ("res_amount", "Resonance Amount", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
        g.addBool ("res_auto", "Resonance Auto", true);
        g.addFloat ("res_att", "Resonance Attack", logRange (0.5f, 200.0f, 0.1f), 5.0f, shows (msText));
        g.addFloat ("res_rel", "Resonance Release", logRange (10.0f, 2000.0f, 1.0f), 80.0f, shows (msText));
        g.addChoice ("res_mode", "Resonance Mode", stereoModeChoices, 0);
        // The low and high defaults sit at the two ends of the range, so the initial span is the
        // full 20 Hz to 20 kHz. Nothing in the layout keeps low below high; the two are
        // independent parameters.
        g.addFloat ("res_lo", "Resonance Low", logRange (20.0f, 20000.0f, 0.1f), 20.0f, shows (freqKhzAutoText));
        g.addFloat ("res_hi", "Resonance High", logRange (20.0f, 20000.0f, 0.1f), 20000.0f, shows (freqKhzAutoText));
        // The unmask limits come after the resonance parameters instead of beside the other
        // "mask_" entries. Moving them up would shift the list position of everything in between.
        g.addFloat ("mask_lo", "Unmask Low", logRange (20.0f, 20000.0f, 0.1f), 20.0f, shows (freqKhzAutoText));
        g.addFloat ("mask_hi", "Unmask High", logRange (20.0f, 20000.0f, 0.1f), 20000.0f, shows (freqKhzAutoText));
    }

    void addGlobalGroup4 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        g.addBool ("tt_on", "Tonal Transient Split", false);
        g.addFloat ("tt_sep", "Transient Separation", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
        g.addFloat ("tt_decay", "Transient Decay", linearRange (0.0f, 100.0f, 0.1f), 30.0f, shows (percentText));
        // The range is lopsided, 24 dB down but 12 dB up, so the default 0 dB sits at 24 / 36 =
        // 0.667 of the travel, not at the centre.
        g.addFloat ("tt_out_t", "Transient Output", linearRange (-24.0f, 12.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
        g.addFloat ("tt_out_n", "Tonal Output", linearRange (-24.0f, 12.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
        // Both solo switches are closed to host automation, unlike the rest of this group.
        g.addBool ("tt_solo_t", "Transient Solo", false, false);
        g.addBool ("tt_solo_n", "Tonal Solo", false, false);
    }

    void addGlobalGroup5 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        g.addFloat ("env_lo", "Envelope Low", logRange (20.0f, 20000.0f, 0.1f), 20.0f, shows (freqKhzAutoText));
        g.addFloat ("env_hi", "Envelope High", logRange (20.0f, 20000.0f, 0.1f), 20000.0f, shows (freqKhzAutoText));
        g.addFloat ("env_att", "Envelope Attack", logRange (0.5f, 500.0f, 0.1f), 10.0f, shows (msText));
        g.addFloat ("env_rel", "Envelope Release", logRange (5.0f, 3000.0f, 1.0f), 150.0f, shows (msText));
        g.addFloat ("env_sens", "Envelope Sensitivity", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
        // Holds a band number counted from 1, matching the N in "b<N>_" IDs; subtract 1 before
        // passing it to bandParamId. It is not automatable.
        g.addInt ("tgt_band", "Target Band", 1, 100, 1, false);
        g.addFloat ("link_macro", "Link Macro", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
    }

    void addGlobalGroup6 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        g.addFloat ("in_gain", "Input", linearRange (-12.0f, 12.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
    }

    void addGlobalGroup7 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        g.addBool ("wd_on", "Stereo Widener On", false);
        // 100 is the default and lies at one third of the linear travel, leaving the upper two
        // thirds for values up to 300.
        g.addFloat ("wd_width", "Stereo Widener Width Amount", linearRange (0.0f, 300.0f, 0.1f), 100.0f, shows (percentText));
        g.addBool ("wd_fx", "Stereo Widener Effect On", false);
        g.addChoice ("wd_fxtype", "Stereo Widener Effect Type", widenerFxChoices, 0);
        g.addFloat ("wd_mix", "Stereo Widener Effect Mix", linearRange (0.0f, 100.0f, 0.1f), 100.0f, shows (percentText));
        // The range has no step, so the default 10.27 is kept exactly. With skew 0.3 it sits at
        // 0.1027^0.3, about 0.505, close to the middle of the knob.
        g.addFloat ("wd_shift", "Stereo Widener Pitch Shift Amount", skewRange (0.0f, 100.0f, 0.3f), 10.27f, shows (centsText));
        g.addFloat ("wd_tight", "Stereo Widener Pitch Shift Tightness", skewRange (100.0f, 1500.0f, 0.8f), 1000.0f, shows (ms0Text));
        // Negative and positive times share one parameter. The step of 0.01 is needed for the
        // default: steps of 0.1 from -40 could not reach 25.95.
        g.addFloat ("wd_delay", "Stereo Widener Delay Time", linearRange (-40.0f, 40.0f, 0.01f), 25.95f, shows (ms1Text));
        g.addFloat ("wd_size", "Stereo Widener Expander Size Amount", skewRange (10.0f, 100.0f, 0.25f), 10.0f, shows (numberText1));
        g.addBool ("wd_warm", "Stereo Widener Expander Warm Mode", true);
        g.addFloat ("wd_rot", "Stereo Widener Stereo Rotation", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (panText));
        g.addFloat ("wd_pan", "Stereo Widener Output Pan", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (panText));
        g.addBool ("wd_bass", "Stereo Widener Bass Bypass On", false);
        // Skew 0.25 spreads the low frequencies out: the half-way position gives 50 + 7950 *
        // 0.5^4, about 547 Hz, where a linear range would give 4025 Hz.
        g.addFloat ("wd_bassf", "Stereo Widener Bass Bypass Frequency", skewRange (50.0f, 8000.0f, 0.25f), 150.0f, shows (freqKhz2Text));
        g.addFloat ("wd_bassg", "Stereo Widener Bass Bypass Gain", linearRange (-24.0f, 15.5f, 0.1f), 0.0f,
                    shows (signedDbAbove04Text, numberValue));
        g.addFloat ("wd_level", "Stereo Widener Output Level", linearRange (-24.0f, 13.9f, 0.1f), 0.0f,
                    shows (gainDb2Text, numberValue));
        g.addChoice ("wd_mode", "Stereo Widener Global or Bands Mode", globalOrBandsChoices, 0);
    }

    void addGlobalGroup8 (layout::ParamList& list)
    {
        Scope::globals (list).addChoice ("ph_mode", "Phase Module Mode", globalOrBandsChoices, 0);
    }

    void addGlobalGroup9 (layout::ParamList& list)
    {
        auto g = Scope::globals (list);
        // Default index 1 is "Medium".
        g.addChoice ("lin_res", "Linear Phase Resolution", { "Low", "Medium", "High", "Very high", "Maximum" }, 1);
        g.addBool ("rack_zero", "Rack Zero Delay", false);
    }

    //==============================================================================
    // Band blocks, each one loop over the 100 bands

    void addBandBlock1 (layout::ParamList& list)
    {
        // The choice lists are built once, ahead of the loop, and reused for all 100 bands.
        const juce::StringArray shapes { "Bell", "Low shelf", "High shelf", "Low cut", "High cut",
                                         "Notch", "Band pass", "Tilt shelf", "Flat tilt", "All pass" };
        // Not sorted by steepness: a band stores the index, so the order is part of saved songs.
        const juce::StringArray slopes { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct",
                                         "48 dB/oct", "72 dB/oct", "96 dB/oct", "30 dB/oct", "42 dB/oct",
                                         "60 dB/oct", "84 dB/oct", "3 dB/oct", "9 dB/oct", "15 dB/oct",
                                         "21 dB/oct", "27 dB/oct", "Brickwall" };
        const juce::StringArray placements { "Left", "Right", "Stereo", "Mid", "Side" };

        // Each pass appends 22 parameters, 2200 in all. As this block is created first, "b2_freq"
        // has list index 22 and "out_gain", the first global, has index 2200.
        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band);
            b.addFloat ("freq", "Frequency", logRange (10.0f, 30000.0f, 0.1f), defaultBandFrequency (band),
                        shows (freqHzKhzText, freqValue));
            b.addFloat ("gain", "Gain", linearRange (-25.0f, 25.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
            // 1.0 is the geometric centre of 0.025 and 40, since 0.025 * 40 = 1, so the default Q
            // sits exactly at half travel.
            b.addFloat ("q", "Q", logRange (0.025f, 40.0f, 0.001f), 1.0f, shows (numberText3));
            b.addChoice ("type", "Shape", shapes, 0);
            // Index 3 is "24 dB/oct". The host sees index / (count - 1), here 3 / 17, so even
            // adding a slope at the end moves the normalised value of the existing ones, though
            // not their index.
            b.addChoice ("slope", "Cut slope", slopes, 3);
            b.addChoice ("place", "Placement", placements, 2);
            b.addBool ("on", "On", true);
            // Separate from "on": by default a band is switched on yet not marked as created, so
            // code that wants the bands in use cannot go by "on" alone.
            b.addBool ("used", "Created", false);
            b.addBool ("dyn", "Dynamic", false);
            // Signed, so one parameter covers movement in both directions; the default is -6.
            b.addFloat ("dyn_range", "Dynamic Range", linearRange (-30.0f, 30.0f, 0.1f), -6.0f,
                        shows (gainDb2Text, numberValue));
            b.addFloat ("dyn_thr", "Dynamic Threshold", linearRange (-90.0f, 0.0f, 0.1f), -24.0f,
                        shows (dbText, numberValue));
            b.addFloat ("dyn_att", "Dynamic Attack", logRange (0.5f, 200.0f, 0.1f), 10.0f, shows (msText, numberValue));
            b.addFloat ("dyn_rel", "Dynamic Release", logRange (5.0f, 2000.0f, 1.0f), 120.0f, shows (ms0Text, numberValue));
            b.addBool ("dyn_auto", "Dynamic Auto Threshold", false);
            b.addBool ("sc_ext", "External Side Chain", false);
            b.addBool ("sc_free", "Side Chain Free Filter", false);
            b.addFloat ("sc_lo", "Side Chain Low", logRange (10.0f, 20000.0f, 0.1f), 10.0f, shows (freqKhz2Text));
            b.addFloat ("sc_hi", "Side Chain High", logRange (10.0f, 20000.0f, 0.1f), 20000.0f, shows (freqKhz2Text));
            b.addBool ("solo", "Solo", false);
            b.addBool ("spec", "Spectral", false);
            // The text and the parser are a matching pair here; changing one without the other
            // would make displayed text read back as a different value.
            b.addFloat ("spec_den", "Spectral Density", linearRange (0.0f, 100.0f, 0.1f), 50.0f,
                        shows (partsText, partsValue));
            b.addBool ("spec_tilt", "Spectral Tilt", false);
        });
    }

    void addBandBlock2 (layout::ParamList& list)
    {
        const juce::StringArray targets { "Frequency", "Gain", "Q" };
        const juce::StringArray shapes { "Sine", "Triangle", "Saw up", "Saw down", "Square", "Random" };
        const juce::StringArray notes { "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars" };

        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band);
            b.addBool ("lfo", "Automation", false);
            b.addChoice ("lfo_target", "Automation Target", targets, 0);
            b.addChoice ("lfo_shape", "Automation Shape", shapes, 0);
            b.addBool ("lfo_sync", "Automation Sync", true);
            // Index 5 is "1 bar". The note and the free rate in Hz are both always present,
            // whatever "lfo_sync" says, because the layout is fixed once created.
            b.addChoice ("lfo_div", "Automation Note", notes, 5);
            b.addFloat ("lfo_rate", "Automation Rate", logRange (0.02f, 20.0f, 0.001f), 1.0f, shows (rateHzText));
            b.addFloat ("lfo_depth", "Automation Depth", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
        });
    }

    void addBandBlock3 (layout::ParamList& list)
    {
        // "Global" takes index 0 and is the default, which pushes "Zero latency" to index 1 while
        // "phase_mode" has it at 0. Converting between the two lists needs that offset of one.
        const juce::StringArray modes { "Global", "Zero latency", "Natural phase", "Linear phase" };
        forEachBand ([&] (int band) { Scope::band (list, band).addChoice ("bphase", "Phase Mode", modes, 0); });
    }

    void addBandBlock4 (layout::ParamList& list)
    {
        // Names and counts come from the shared model tables, so a model added there also
        // lengthens the choice list here, for all bands.
        const auto models = choicesFrom (creativeFilterName, creativeModelCount);
        const auto clipShapes = choicesFrom (creativeClipShapeName, creativeClipShapeCount);
        const auto xpanderModes = choicesFrom (xpanderModeName, xpanderModeCount);

        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band);
            b.addChoice ("adv", "Advanced Type", models, 0);
            b.addFloat ("adv_slope", "Advanced Slope", logRange (2.0f, 2000.0f, 0.1f), 24.0f, shows (dbPerOctText));
            b.addFloat ("adv_width", "Q Width", linearRange (0.0f, 100.0f, 0.1f), 50.0f, shows (percentText));
            b.addFloat ("adv_qup", "Q-Up", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
            b.addFloat ("adv_qdown", "Q-Down", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
            b.addFloat ("adv_space", "Spacing", logRange (0.05f, 4.0f, 0.01f), 1.0f, shows (octText));
            b.addInt ("adv_rep", "Repeats", 1, 16, 4);
            // Stops at 99 on both sides, so a feedback of a full 100 percent cannot be set.
            b.addFloat ("adv_fb", "Feedback", linearRange (-99.0f, 99.0f, 0.1f), 0.0f, shows (percentText));
            b.addFloat ("adv_mix", "Filter Mix", linearRange (0.0f, 100.0f, 0.1f), 100.0f, shows (percentText));
            b.addFloat ("adv_drive", "Drive", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
            b.addChoice ("adv_dtype", "Drive Type", clipShapes, 0);
            b.addFloat ("adv_sym", "Symmetry", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (numberText0));
            b.addFloat ("adv_out", "Output", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (softHardText));
            b.addChoice ("adv_mode", "Xpander Mode", xpanderModes, 0);
            b.addFloat ("adv_thick", "Thickness", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
        });
    }

    void addBandBlock5 (layout::ParamList& list)
    {
        // A block of its own with one switch per band, closed to host automation.
        forEachBand ([&] (int band) { Scope::band (list, band).addBool ("cust", "Custom Filter", false, false); });
    }

    void addBandBlock6 (layout::ParamList& list)
    {
        const juce::StringArray sources { "All", "Transient", "Tonal" };
        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band);
            b.addChoice ("tt_mode", "Split Source", sources, 0);
            b.addFloat ("tt_t", "Transient Gain", linearRange (-24.0f, 24.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
            b.addFloat ("tt_n", "Tonal Gain", linearRange (-24.0f, 24.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
        });
    }

    void addBandBlock7 (layout::ParamList& list)
    {
        const juce::StringArray models { "Hygge I", "Purple", "Dark Iron", "Hot Iron", "Hygge II",
                                         "Boutique", "Vintage", "GE32", "Pure 2nd", "Pure 3rd" };
        forEachBand ([&] (int band)
        {
            // The trailing space separates the group from the words, giving names such as "Band 1
            // Saturation Mix".
            auto b = Scope::band (list, band, "Saturation ");
            b.addBool ("sat_on", "On", false);
            // Index 2 is "Dark Iron", not the first entry of the list.
            b.addChoice ("sat_model", "Model", models, 2);
            b.addFloat ("sat_drive", "Drive", linearRange (-40.0f, 40.0f, 0.1f), 10.0f, shows (gainDb2Text, numberValue));
            b.addFloat ("sat_mix", "Mix", linearRange (0.0f, 100.0f, 0.1f), 100.0f, shows (percentText));
            b.addFloat ("sat_out", "Output", linearRange (-24.0f, 24.0f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
        });
    }

    void addBandBlock8 (layout::ParamList& list)
    {
        forEachBand ([&] (int band)
        {
            // Calls the helper directly because the name starts with "Stereo Widener Band", which
            // Scope would turn into "Band <N> ...". The ID still follows the usual pattern, for
            // example "b1_width".
            layout::addFloat (list, bandParamId (band, "width"), "Stereo Widener Band " + juce::String (band + 1) + " Width",
                              linearRange (0.0f, 300.0f, 0.1f), 100.0f, shows (percentText));
        });
    }

    void addBandBlock9 (layout::ParamList& list)
    {
        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band, "Widener ");
            // This block repeats ranges and defaults of the global "wd_" parameters. They are
            // written out separately, so a change to one, such as the -24..13.9 level range, has
            // to be made in both places to keep them equal.
            b.addFloat ("wrot", "Rotation", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (panText));
            b.addFloat ("wpan", "Pan", linearRange (-100.0f, 100.0f, 0.1f), 0.0f, shows (panText));
            b.addFloat ("wlevel", "Level", linearRange (-24.0f, 13.9f, 0.1f), 0.0f, shows (gainDb2Text, numberValue));
            b.addBool ("wfx", "FX", false);
            b.addChoice ("wfxtype", "FX Type", widenerFxChoices, 0);
            b.addFloat ("wmix", "FX Mix", linearRange (0.0f, 100.0f, 0.1f), 100.0f, shows (percentText));
            b.addFloat ("wshift", "Shift", skewRange (0.0f, 100.0f, 0.3f), 10.27f, shows (centsText));
            b.addFloat ("wtight", "Shift Tightness", skewRange (100.0f, 1500.0f, 0.8f), 1000.0f, shows (ms0Text));
            b.addFloat ("wdelay", "Delay", linearRange (-40.0f, 40.0f, 0.01f), 25.95f, shows (ms1Text));
            b.addFloat ("wsize", "Expander Size", skewRange (10.0f, 100.0f, 0.25f), 10.0f, shows (numberText1));
            b.addBool ("wwarm", "Expander Warm", true);
        });
    }

    void addBandBlock10 (layout::ParamList& list)
    {
        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band, "Phase ");
            // Takes signedNumberValue as parser, as the range runs through zero from -180 to 180.
            b.addFloat ("prot", "Rotate", linearRange (-180.0f, 180.0f, 0.1f), 0.0f, shows (degreesText, signedNumberValue));
            b.addBool ("pinv", "Invert", false);
        });
    }

    void addBandBlock11 (layout::ParamList& list)
    {
        forEachBand ([&] (int band)
        {
            Scope::band (list, band).addFloat ("sdepth", "Depth", linearRange (0.0f, 100.0f, 0.1f), 0.0f, shows (percentText));
        });
    }

    void addBandBlock12 (layout::ParamList& list)
    {
        // An integer parameter with the four values 0, 1, 2 and 3, both ends included.
        forEachBand ([&] (int band) { Scope::band (list, band).addInt ("bview", "View", 0, 3, 0); });
    }

    void addBandBlock13 (layout::ParamList& list)
    {
        forEachBand ([&] (int band)
        {
            auto b = Scope::band (list, band, "Spectral ");
            // These three ranges start at 0 and read typed text through unsignedNumberValue. They
            // belong with the "spec" parameters of the first block but are appended here, near the
            // end, so they do not move the earlier ones.
            b.addFloat ("spec_amt", "Amount", linearRange (0.0f, 24.0f, 0.1f), 6.0f,
                        shows (reductionDbText, unsignedNumberValue));
            b.addFloat ("spec_sens", "Sensitivity", linearRange (0.0f, 100.0f, 0.1f), 50.0f,
                        shows (percentText, unsignedNumberValue));
            b.addFloat ("spec_speed", "Speed", linearRange (0.0f, 100.0f, 0.1f), 50.0f,
                        shows (percentText, unsignedNumberValue));
        });
    }

    // The call order below fixes each parameter's position in the list. A call inserted in the
    // middle, or a parameter added to an early block, moves all that follow; one new band
    // parameter moves them by 100 places.
    layout::ParamList buildParameterList (int edition)
    {
        layout::ParamList list;
        // Saves the vector from growing repeatedly and is no limit. With edition 1 the band blocks
        // give 73 * 100 = 7300 entries, the global groups 61 and the bay module groups 426 * 8 =
        // 3408, plus the first bay group.
        list.reserve (11300);

        addBandBlock1 (list);
        addGlobalGroup1 (list);
        addBandBlock2 (list);
        addGlobalGroup2 (list);
        addBandBlock3 (list);
        addBandBlock4 (list);
        addGlobalGroup3 (list);
        addBandBlock5 (list);
        addGlobalGroup4 (list);
        addBandBlock6 (list);
        addGlobalGroup5 (list);

        addBayFirstGroup (list);
        addBayModuleGroups (list);

        addGlobalGroup6 (list);
        addBandBlock7 (list);
        addGlobalGroup7 (list);
        addBandBlock8 (list);
        addBandBlock9 (list);
        addGlobalGroup8 (list);
        addBandBlock10 (list);

        // Stereo depth and the per-band analyser view belong to the equaliser product only.
        if (edition == 1)
            addBandBlock11 (list);
        // The two conditional blocks hold 100 parameters each, so in other editions block 13 and
        // global group 9 sit 200 places earlier. Their IDs are the same in both cases, but the IDs
        // ending in "_sdepth" and "_bview" do not exist there, and a lookup must allow for that.
        if (edition == 1)
            addBandBlock12 (list);

        addBandBlock13 (list);
        addGlobalGroup9 (list);
        return list;
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Takes the edition from getEdition; the overload below lets a caller build the layout for a
    // given edition instead.
    return createParameterLayout (getEdition());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int edition)
{
    auto list = buildParameterList (edition);
    juce::AudioProcessorValueTreeState::ParameterLayout result;
    // Moves the parameters out, since unique pointers cannot be copied. The list keeps only null
    // pointers afterwards and must not be read again, while the layout owns the parameters in
    // unchanged order.
    result.add (list.begin(), list.end());
    return result;
}
