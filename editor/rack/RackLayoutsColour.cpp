// The faceplates of the splitter, colour unit, tape machines, voice separator and the two
// tube saturators.

#include "editor/rack/RackFaceplateLayouts.h"
#include "editor/rack/RackModule.h"

namespace faceplate
{
    namespace
    {
        using R = juce::Rectangle<float>;

        /** A big tube knob of the top row: "0", "5", "10" at 0, 50 and 100 per cent. */
        ControlRow bigTube (const char* caption, const char* suffix, float x, juce::uint32 body)
        {
            // The printed figures are a tenth of the plain values: "5" stands at 50. Each setter
            // returns a changed copy and touches its own field, so their order in the chain makes
            // no difference.
            return knob (caption, suffix, x, 76, 30, 0).scale (texts ({ "0", "5", "10" })).at ({ 0, 50, 100 }).lift (4).colour (body);
        }

        /** A knob centred on 0: its ends printed as whole numbers, low with its sign and high
            after a "+". */
        ControlRow bipolar (const char* caption, const char* suffix, float x, float y, float diameter, float low, float high)
        {
            juce::StringArray labels;
            // The cast drops any fraction, so the ends should be whole: a low of -4.5 would print
            // "-4" while its tick stayed at -4.5.
            labels.add (juce::String ((int) low));
            labels.add ("0");
            // The plus is added without looking at the sign, so high must be positive; -9 and 9
            // give "-9", "0" and "+9".
            labels.add ("+" + juce::String ((int) high));
            return knob (caption, suffix, x, y, diameter, 1).colour (0xff2b2d30u).scale (labels).at ({ low, 0.0f, high });
        }

        // The two SOLO levers share an upper label and differ in the lower one, N or S, and in
        // their parameter. Each writes its own, so the table does not stop both from being on.
        KindLayout sx1()
        {
            KindLayout l;
            l.display = R (12, 47, 12, 12);
            l.rows = { knob ("BRIGHT", "w_bright", 22, 100, 22, knobstyle::silverSkirt),
                       knob ("LOUD", "w_loud", 60, 100, 22, knobstyle::silverSkirt),
                       knob ("NOISE", "w_noise", 100, 100, 22, knobstyle::silverSkirt),
                       knob ("WINDOW", "w_window", 138, 100, 22, knobstyle::knurledWidePointer),
                       knob ("XFADE", "w_xfade", 22, 158, 20, knobstyle::knurledWidePointer),
                       knob ("S-MAX", "w_smax", 60, 158, 20, knobstyle::knurledWidePointer),
                       knob ("S-MIN", "w_smin", 100, 158, 20, knobstyle::knurledWidePointer),
                       lever ("RANGE", "OFF", "w_srange", 138, 158),
                       knob ("NON-S", "w_lvln", 22, 222, 26, knobstyle::colouredKnurled).colour (0xff4a4a4au),
                       knob ("S", "w_lvls", 60, 222, 26, knobstyle::colouredKnurled).colour (0xff6a6a6au),
                       lever ("SOLO", "N", "w_solon", 100, 222),
                       lever ("SOLO", "S", "w_solos", 138, 222) };
            return l;
        }

        // The rows are made in three parts: a table, a loop for the effect switches, and three
        // small knobs at the bottom. The last two append, because assigning l.rows again would
        // drop what is already there.
        KindLayout dl88()
        {
            KindLayout l;
            l.display = R (12, 47, 12, 12);
            l.model = R (50, 45, 60, 14);
            l.rows = { lever ("MONO", "ST", "y_mono", 140, 52),
                       knob ("INPUT", "y_in", 24, 104, 28, knobstyle::colouredKnurled).colour (0xff5c5c5cu),
                       knob ("IR", "y_ir", 62, 104, 20, knobstyle::silverSkirt),
                       knob ("IR BLEND", "y_blend", 100, 104, 20, knobstyle::silverSkirt),
                       knob ("OUTPUT", "y_out", 138, 104, 28, knobstyle::colouredKnurled).colour (0xff5c5c5cu),
                       knob ("HARMONICS", "y_harm", 24, 156, 20, knobstyle::silverSkirt),
                       knob ("LF TILT", "y_lf", 62, 156, 20, knobstyle::silverSkirt),
                       knob ("HF TILT", "y_hf", 100, 156, 20, knobstyle::silverSkirt),
                       knob ("DIRT", "y_dirtlv", 138, 156, 20, knobstyle::silverSkirt) };
            // The six effect switches, 25.2 px apart.
            static const char* const upper[] { "SAT", "DIRT", "DEGR", "LIMIT", "HUM", "HISS" };
            // Matched with upper by index, so a new switch needs an entry in both arrays, a higher
            // loop bound and a new spacing.
            static const char* const suffix[] { "y_sat", "y_dirt", "y_deg", "y_lim", "y_hum", "y_hiss" };
            // SAT lands at x 17 and HISS at 17 + 5 * 25.2 = 143.
            for (int j = 0; j < 6; ++j)
                l.rows.push_back (lever (upper[j], "OFF", suffix[j], 17.0f + 25.2f * (float) j, 204));
            // The HUM switch writes y_hum, whereas HUM LVL is bound to y_humv; the trailing v
            // tells the knob's parameter from the switch's, and likewise for HISS.
            for (const auto& r : { knob ("HUM LVL", "y_humv", 30, 248, 16, knobstyle::knurledWidePointer),
                                   knob ("HISS LVL", "y_hissv", 80, 248, 16, knobstyle::knurledWidePointer),
                                   knob ("MIX", "y_mix", 130, 248, 16, knobstyle::knurledWidePointer) })
                l.rows.push_back (r);
            // The readout already names the chosen response: no repaint on the first frame.
            l.finish = [] (RackModule& m) { m.lastModel = (int) m.paramValue ("y_ir"); };
            return l;
        }

        // The four switches are pushed first, so they come before the knobs in creation order. The
        // selectors hold an index instead of the printed figure: SPEED at 2 reads "15" and CAL at
        // 2 reads "+7.5".
        KindLayout ax102()
        {
            KindLayout l;
            l.display = R (12, 47, 12, 12);
            static const char* const upper[] { "W&F", "XTALK", "HISS", "XFMR" };
            static const char* const suffix[] { "l_wf", "l_xtalk", "l_hiss", "l_xfmr" };
            for (int k = 0; k < 4; ++k)
                l.rows.push_back (lever (upper[k], "OFF", suffix[k], 52.0f + 30.0f * (float) k, 64));   // labels clear of the category
            // A selector's labels stand at its snaps, one for one, so the range given to steps and
            // the number of texts must change together: WIDTH has steps (0, 2), which is 0, 1 and
            // 2, and three texts.
            for (const auto& r : { knob ("REC", "l_rec", 34, 108, 28, knobstyle::colouredKnurled).colour (0xff2b2d31u),
                                   knob ("MIX", "l_mix", 80, 112, 14, knobstyle::knurledWidePointer),
                                   knob ("REPRO", "l_repro", 126, 108, 28, knobstyle::colouredKnurled).colour (0xff2b2d31u),
                                   knob ("SPEED", "l_ips", 24, 172, 15, knobstyle::pointer)
                                       .snap (steps (0, 3))
                                       .scale (texts ({ "3.75", "7.5", "15", "30" }))
                                       .lift (8),
                                   knob ("TAPE", "l_tape", 62, 172, 15, knobstyle::pointer)
                                       .snap (steps (0, 3))
                                       .scale (texts ({ "250", "456", "900", "GP9" }))
                                       .lift (8),
                                   knob ("CAL", "l_cal", 100, 172, 15, knobstyle::pointer)
                                       .snap (steps (0, 3))
                                       .scale (texts ({ "+3", "+6", "+7.5", "+9" }))
                                       .lift (8),
                                   knob ("WIDTH", "l_width", 138, 172, 15, knobstyle::pointer)
                                       .snap (steps (0, 2))
                                       .scale (texts ({ "1/4", "1/2", "1" }))
                                       .lift (8),
                                   knob ("PATH", "l_path", 34, 234, 16, knobstyle::pointer)
                                       .snap (steps (0, 3))
                                       .scale (texts ({ "SYNC", "REPRO", "INPUT", "THRU" }))
                                       .lift (8),
                                   lever ("CCIR", "NAB", "l_emph", 90, 234), lever ("AUTO", "OFF", "l_autogain", 132, 234) })
                l.rows.push_back (r);
            return l;
        }

        // INPUT, OUTPUT and MIX sit on the centre line at x 40, the levers in pairs at 22 and 58.
        // A lever's first label is its on state, stored as 1: the 15 / 7.5 lever writes 1 or 0 to
        // ox_ips, not the printed speed.
        KindLayout ox15()
        {
            KindLayout l;
            l.display = R (22, 52, 14, 14);
            // INPUT is continuous and so has no snaps to carry its labels; at gives their plain
            // values, -12 to 24 in equal steps of 12.
            l.rows = { knob ("INPUT", "ox_in", 40, 96, 30, knobstyle::knurled)
                           .colour (0xff6b5f50u)
                           .scale (texts ({ "-12", "0", "+12", "+24" }))
                           .at ({ -12, 0, 12, 24 })
                           .lift (4),
                       knob ("OUTPUT", "ox_out", 40, 146, 18, knobstyle::colouredKnurled),
                       // The lower rows closer together, so that MIX's caption stays above EDIT.
                       lever ("REPRO", "INPUT", "ox_path", 22, 186), lever ("15", "7.5", "ox_ips", 58, 186),
                       lever ("CCIR", "NAB", "ox_eq", 22, 226), lever ("NR", "HISS", "ox_nr", 58, 226),
                       knob ("MIX", "ox_mix", 40, 254, 12, knobstyle::knurledWidePointer) };
            return l;
        }

        // The scales print figures that differ from the plain values beneath them: on VOICE, "OFF"
        // stands at 0, "0" at 0.5 and "+12" at 1. AMBIENCE and REVERB carry a single mark, "0" at
        // the plain value 0.5.
        KindLayout cx3()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 30);
            l.rows = { knob ("VOICE", "cx_voice", 40, 104, 24, knobstyle::silverSkirt)
                           .scale (texts ({ "OFF", "0", "+12" }))
                           .at ({ 0.0f, 0.5f, 1.0f }),
                       knob ("AMBIENCE", "cx_amb", 22, 152, 18, knobstyle::silverSkirt).scale (texts ({ "0" })).at ({ 0.5f }),
                       knob ("REVERB", "cx_rev", 58, 152, 18, knobstyle::silverSkirt).scale (texts ({ "0" })).at ({ 0.5f }) };
            // The three mode selectors under the painted "MODE:" legend.
            static const char* const caption[] { "AMB", "VOX", "REV" };
            // The suffixes pair with the captions by index. The m at the end matters: cx_voicem is
            // the VOX selector, while cx_voice is the large VOICE knob above.
            static const char* const suffix[] { "cx_ambm", "cx_voicem", "cx_revm" };
            for (int i = 0; i < 3; ++i)
                l.rows.push_back (knob (caption[i], suffix[i], 16.0f + 24.0f * (float) i, 198, 11, 2).snap (steps (0, 3)).lift (4));
            l.rows.push_back (lever ("STEREO", "MONO", "cx_stereo", 22, 244));
            l.rows.push_back (knob ("OUTPUT", "cx_out", 58, 242, 14, knobstyle::silverSkirt));
            return l;
        }

        // No display, readout or lamp area is set, so build hands the module empty rectangles for
        // them. The bipolar knobs differ in span: 12 either way for SENS, 9 for the two tone knobs
        // and 18 for OUT. The lower label OUT on the XFMR lever is its off state, unrelated to the
        // OUT knob.
        KindLayout bt2()
        {
            KindLayout l;
            l.rows = { bigTube ("BEAUTY", "bt_beauty", 40, 0xff3a2a24u),
                       bigTube ("BEAST", "bt_beast", 120, 0xff3a2a24u),
                       bipolar ("SENS", "bt_sens", 22, 138, 20, -12, 12),
                       knob ("BASS RELIEF", "bt_relief", 62, 138, 20, knobstyle::silverSkirt),
                       bipolar ("TONE PRE", "bt_pre", 102, 138, 20, -9, 9),
                       bipolar ("TONE POST", "bt_post", 142, 138, 20, -9, 9),
                       bipolar ("OUT", "bt_out", 22, 196, 16, -18, 18),
                       knob ("MIX", "bt_mix", 62, 196, 14, knobstyle::knurledWidePointer),
                       knob ("BEAST TYPE", "bt_type", 102, 196, 14, knobstyle::pointer)
                           .snap (steps (0, 1))
                           .scale (texts ({ "A", "B" }))
                           .lift (7),
                       lever ("XFMR", "OUT", "bt_xfmr", 142, 198) };
            return l;
        }

        // DENSITY writes its scale out instead of using bipolar, which would print "-100" and
        // "+100" where this plate shows bare signs. Two levers have knobs of similar name, told
        // apart by the ending of the suffix: hg_sat is SATURATION and hg_satin the SAT lever, and
        // hg_air and hg_airin follow the same pattern.
        KindLayout hg2()
        {
            KindLayout l;
            l.rows = { bigTube ("PENTODE", "hg_pent", 40, 0xff2c2f34u),
                       bigTube ("TRIODE", "hg_tri", 120, 0xff2c2f34u),
                       knob ("SATURATION", "hg_sat", 22, 138, 20, knobstyle::silverSkirt),
                       knob ("AIR", "hg_air", 62, 138, 20, knobstyle::silverSkirt),
                       knob ("DENSITY", "hg_dens", 102, 138, 20, knobstyle::silverSkirt)
                           .colour (0xff2b2d30u)
                           .scale (texts ({ "-", "0", "+" }))
                           .at ({ -100, 0, 100 }),
                       knob ("INPUT", "hg_in", 142, 138, 20, knobstyle::silverSkirt)
                           .colour (0xff2b2d30u)
                           .scale (texts ({ "-12", "0", "+12" }))
                           .at ({ -12, 0, 12 }),
                       knob ("OUTPUT", "hg_out", 22, 196, 16, knobstyle::silverSkirt),
                       knob ("MIX", "hg_mix", 62, 196, 14, knobstyle::knurledWidePointer),
                       knob ("SAT FREQ", "hg_satf", 102, 196, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "LOW", "FLAT", "HIGH" }))
                           .lift (7),
                       knob ("CAL", "hg_cal", 142, 196, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "DARK", "NORM", "BRT" }))
                           .lift (7),
                       lever ("SAT", "OUT", "hg_satin", 30, 246),
                       lever ("ALT", "OUT", "hg_alt", 74, 246),
                       lever ("AIR", "OUT", "hg_airin", 118, 246) };
            return l;
        }
    }

    // Fills the entries of this family's kinds in a vector that must already reach past the
    // highest of them, since the index is not checked. A kind that no family lists keeps defined
    // false, and build then leaves its faceplate without controls.
    void addColourLayouts (std::vector<KindLayout>& v)
    {
        // The order is free, because the entry is chosen by the kind's number. In each pair
        // ModuleKind:: names the enumerator and the bare name the layout function.
        const std::pair<ModuleKind, KindLayout (*)()> kinds[] { { ModuleKind::sx1, sx1 },     { ModuleKind::dl88, dl88 },
                                                                { ModuleKind::ax102, ax102 }, { ModuleKind::ox15, ox15 },
                                                                { ModuleKind::cx3, cx3 },     { ModuleKind::bt2, bt2 },
                                                                { ModuleKind::hg2, hg2 } };
        for (const auto& [kind, make] : kinds)
        {
            v[(size_t) kind] = make();
            // Comes after the assignment, which brings in a false flag from the fresh layout; with
            // the two lines swapped, build would skip the kind.
            v[(size_t) kind].defined = true;
        }
    }
}
